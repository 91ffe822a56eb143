#include "widgets/DataGrid.h"

#include <algorithm>

#include "core/Twips.h"
#include "core/db/Recordset.h"
#include "widgets/GridPainting.h"
#include "widgets/PagedGridModel.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>

#include <memory>

void DataGridModel::dropSource() {
    m_rows = db::Rows();
    m_recordset = nullptr;
    m_table = db::RemoteTable();
    m_tableSource = false;
    m_tableRows.clear();
    m_tableRowsRemoved = false;
    forgetEdits();
}

void DataGridModel::setRows(db::Rows rows) {
    beginResetModel();
    dropSource();
    m_rows = std::move(rows);
    endResetModel();
}

void DataGridModel::setTable(db::RemoteTable table) {
    beginResetModel();
    dropSource();
    m_table = std::move(table);
    m_tableSource = true;
    mapTableColumns();
    endResetModel();
}

void DataGridModel::mapTableColumns() {
    m_tableColumn.assign(static_cast<std::size_t>(columns().size()), -1);
    if (!m_table.columns()) return;
    for (int i = 0; i < columns().size(); ++i)
        m_tableColumn[static_cast<std::size_t>(i)] = m_table.columns()->indexOf(columns()[i].field);
}

void DataGridModel::setRecordset(db::Recordset* recordset) {
    beginResetModel();
    dropSource();
    m_recordset = recordset;
    endResetModel();
}

void DataGridModel::clear() { setRows(db::Rows()); }

int DataGridModel::appendRow(db::Row row) {
    if (m_recordset || m_tableSource) return -1;
    const int at = static_cast<int>(m_rows.size());
    beginInsertRows({}, at, at);
    m_rows.rows().push_back(std::move(row));
    endInsertRows();
    return at;
}

void DataGridModel::dropRow(int row) {
    if (m_tableSource) {
        if (!m_tableRowsRemoved) {
            m_tableRows.resize(static_cast<std::size_t>(m_table.rowCount()));
            for (std::size_t i = 0; i < m_tableRows.size(); ++i) m_tableRows[i] = static_cast<int>(i);
            m_tableRowsRemoved = true;
        }
        m_tableRows.erase(m_tableRows.begin() + row);
    } else {
        m_rows.rows().erase(m_rows.rows().begin() + row);
    }
}

int DataGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    if (m_recordset) return m_recordset->isOpen() ? m_recordset->count() : 0;
    if (m_tableSource) return m_tableRowsRemoved ? static_cast<int>(m_tableRows.size()) : m_table.rowCount();
    return static_cast<int>(m_rows.size());
}

db::Value DataGridModel::value(int row, int position) const {
    if (row < 0 || row >= rowCount()) return {};
    const QString& field = columns()[position].field;
    if (m_recordset) {
        if (!m_recordset->moveTo(row)) return {};
        return m_recordset->value(field);
    }
    if (m_tableSource)
        return m_table.value(m_tableRowsRemoved ? m_tableRows[static_cast<std::size_t>(row)] : row,
                             m_tableColumn[static_cast<std::size_t>(position)]);
    return m_rows[static_cast<std::size_t>(row)].value(field);
}

namespace {

// A header that measures a caption once: the header asks a section's size from its contents on
// every change of its sections (each new data source, each column hidden), for every section
// it counts (the first and last hundred rows of a long list too), and a caption's measure
// shapes its text. A measure is kept by the caption while everything else it reads stays as it
// was (the font, the style, the sort indicator, the state); a section with a size, font or
// icon of its own from the model is measured as the header measures it.
class GridHeader final : public QHeaderView {
public:
    GridHeader(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent) {}

    // A section's size for its contents, as the header itself measures it.
    QSize sizeFromContents(int logicalIndex) const { return sectionSizeFromContents(logicalIndex); }

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override {
        QAbstractItemModel* m = model();
        const Qt::Orientation o = orientation();
        if (!m || m->headerData(logicalIndex, o, Qt::SizeHintRole).isValid() ||
            m->headerData(logicalIndex, o, Qt::FontRole).isValid() ||
            m->headerData(logicalIndex, o, Qt::DecorationRole).isValid())
            return QHeaderView::sectionSizeFromContents(logicalIndex);
        const Context now{font(), style(), isSortIndicatorShown(), isEnabled(), layoutDirection()};
        if (!(now == m_context)) {
            m_context = now;
            m_sizes.clear();
            m_nullSize = QSize();
        }
        // A caption that is no text at all is measured without the margin before the text.
        const QString text = m->headerData(logicalIndex, o, Qt::DisplayRole).toString();
        QSize& kept = text.isNull() ? m_nullSize : m_sizes[text];
        if (!kept.isValid()) kept = QHeaderView::sectionSizeFromContents(logicalIndex);
        return kept;
    }

private:
    struct Context {
        QFont font;
        const QStyle* style = nullptr;
        bool sortIndicator = false;
        bool enabled = false;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        bool operator==(const Context& o) const {
            return style == o.style && sortIndicator == o.sortIndicator && enabled == o.enabled &&
                   direction == o.direction && font == o.font;
        }
    };
    mutable Context m_context;
    mutable QHash<QString, QSize> m_sizes;
    mutable QSize m_nullSize;
};

// Gives the table a header of its own with what the table gives its own header.
void UseGridHeader(QTableView* table, Qt::Orientation orientation) {
    auto* header = new GridHeader(orientation, table);
    header->setSectionsClickable(true);
    header->setHighlightSections(true);
    if (orientation == Qt::Horizontal)
        table->setHorizontalHeader(header);
    else
        table->setVerticalHeader(header);
}

}  // namespace

DataGrid::DataGrid(QWidget* parent)
    : QTableView(parent), m_rows(new DataGridModel(this)), m_paged(new PagedGridModel(this)), m_model(nullptr) {
    UseGridHeader(this, Qt::Horizontal);
    UseGridHeader(this, Qt::Vertical);
    setItemDelegate(new GridPainting::CellPainter(this));
    if (QStyle* bars = GridPainting::ScrollBarStyle()) {
        verticalScrollBar()->setStyle(bars);
        horizontalScrollBar()->setStyle(bars);
    }
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    verticalHeader()->setDefaultSectionSize(20);
    for (GridModel* model : {static_cast<GridModel*>(m_rows), static_cast<GridModel*>(m_paged)})
        connect(model, &GridModel::writeFailed, this, &DataGrid::writeFailed);
    connect(m_paged, &PagedGridModel::readFailed, this, &DataGrid::readFailed);
    showModel(m_rows);
}

void DataGrid::showModel(GridModel* model) {
    if (model == m_model) return;
    // A source not shown is not kept (a Recordset may go; a page or count on its way is dropped).
    if (m_model) m_model->clear();
    QItemSelectionModel* before = selectionModel();
    m_model = model;
    setModel(model);
    delete before;
    connect(
        selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& now, const QModelIndex&) { emit currentRowChanged(now.isValid() ? now.row() : -1); });
}

void DataGrid::setColumns(const QVector<GridColumn>& columns) {
    m_rows->setColumns(columns);
    m_paged->setColumns(columns);
    measureColumns();
    applyColumns();
}

void DataGrid::measureColumns() {
    const auto& cols = m_model->columns();
    m_widths.resize(static_cast<std::size_t>(cols.size()));
    // The design width, or wider where the header's font needs more for the whole caption.
    for (int i = 0; i < cols.size(); ++i)
        m_widths[static_cast<std::size_t>(i)] = std::max(Twips::TwipsToPixels(cols[i].widthTwips), captionWidth(i));
}

void DataGrid::applyColumns() {
    // A new data source resets the header's sections: the columns' states and widths go back.
    const auto& cols = m_model->columns();
    for (int i = 0; i < cols.size() && i < static_cast<int>(m_widths.size()); ++i) {
        setColumnHidden(i, !cols[i].visible);
        setColumnWidth(i, m_widths[static_cast<std::size_t>(i)]);
    }
}

void DataGrid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    // A new font or style measures the captions anew.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        measureColumns();
        applyColumns();
    }
}

int DataGrid::captionWidth(int position) const {
    // As the grid's header measures the section for its contents.
    return static_cast<const GridHeader*>(horizontalHeader())->sizeFromContents(position).width();
}

void DataGrid::setRows(db::Rows rows) {
    m_rows->setRows(std::move(rows));
    showModel(m_rows);
    applyColumns();
    setCurrentRow(rowCount() > 0 ? 0 : -1);
}

void DataGrid::setTable(db::RemoteTable table) {
    m_rows->setTable(std::move(table));
    showModel(m_rows);
    applyColumns();
    setCurrentRow(rowCount() > 0 ? 0 : -1);
}

void DataGrid::setRecordset(db::Recordset* recordset) {
    m_rows->setRecordset(recordset);
    showModel(m_rows);
    applyColumns();
    setCurrentRow(rowCount() > 0 ? 0 : -1);
}

void DataGrid::setPages(std::shared_ptr<db::PagedRows> pages, qint64 total) {
    m_paged->setPages(std::move(pages), total);
    showModel(m_paged);
    applyColumns();
    setCurrentRow(m_model->rowCount() > 0 ? 0 : -1);
}

bool DataGrid::setPages(std::shared_ptr<db::PagedRows> pages, QString* error) {
    const bool ok = m_paged->setPages(std::move(pages), error);
    showModel(m_paged);
    applyColumns();
    setCurrentRow(m_model->rowCount() > 0 ? 0 : -1);
    return ok;
}

void DataGrid::clear() {
    m_rows->clear();
    showModel(m_rows);
    emit currentRowChanged(-1);
}

int DataGrid::rowCount() const {
    m_model->awaitRows();
    return m_model->rowCount();
}

int DataGrid::currentRow() const {
    const QModelIndex i = currentIndex();
    return i.isValid() && i.row() < m_model->rowCount() ? i.row() : -1;
}

void DataGrid::setCurrentRow(int row) {
    if (row >= m_model->rowCount()) m_model->awaitRows();
    if (row < 0 || row >= m_model->rowCount()) {
        setCurrentIndex(QModelIndex());
        return;
    }
    int column = 0;
    while (column < m_model->columnCount() - 1 && isColumnHidden(column)) ++column;
    // The current row is read when it becomes current (a paged source reads its page now): the
    // windows' buttons act on its cells as they were then.
    m_model->text(row, column);
    setCurrentIndex(m_model->index(row, column));
}

QString DataGrid::cellText(int position) const { return m_model->text(currentRow(), position); }

void DataGrid::setColumnLocked(int position, bool locked) {
    m_rows->setLocked(position, locked);
    m_paged->setLocked(position, locked);
}

void DataGrid::setWriter(const GridModel::Writer& writer) {
    m_rows->setWriter(writer);
    m_paged->setWriter(writer);
}

int DataGrid::appendEmptyRow() {
    QStringList fields;
    for (const GridColumn& c : m_model->columns()) fields << c.field;
    const int row = m_model->appendRow(db::Row(std::make_shared<const db::Columns>(fields),
                                               std::vector<db::Value>(static_cast<std::size_t>(fields.size()))));
    if (row >= 0) setCurrentRow(row);
    return row;
}

void DataGrid::removeRow(int row) {
    m_model->removeRow(row);
    setCurrentRow(qMin(row, m_model->rowCount() - 1));
    emit currentRowChanged(currentRow());
}

bool DataGrid::commitEdit() {
    if (state() != QAbstractItemView::EditingState) return true;
    QWidget* editor = indexWidget(currentIndex());
    if (!editor) return true;
    bool refused = false;
    const auto watch = connect(m_model, &GridModel::writeFailed, this, [&refused] { refused = true; });
    commitData(editor);
    disconnect(watch);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return !refused;
}

bool DataGrid::isColumnLocked(int position) const {
    const auto& cols = m_model->columns();
    return position < 0 || position >= cols.size() || cols[position].locked;
}
