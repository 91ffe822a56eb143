#include "widgets/DataGrid.h"

#include <algorithm>

#include "core/Twips.h"
#include "core/db/Recordset.h"

#include <QEvent>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>

#include <memory>

void DataGridModel::setColumns(QVector<GridColumn> columns) {
    beginResetModel();
    columns_ = std::move(columns);
    endResetModel();
}

void DataGridModel::setRows(db::Rows rows) {
    beginResetModel();
    rows_ = std::move(rows);
    recordset_ = nullptr;
    edited_.clear();
    endResetModel();
}

void DataGridModel::setRecordset(db::Recordset* recordset) {
    beginResetModel();
    rows_ = db::Rows();
    recordset_ = recordset;
    edited_.clear();
    endResetModel();
}

void DataGridModel::clear() { setRows(db::Rows()); }

void DataGridModel::setLocked(int position, bool locked) {
    if (position < 0 || position >= columns_.size()) return;
    columns_[position].locked = locked;
}

int DataGridModel::appendRow(db::Row row) {
    if (recordset_) return -1;
    const int at = static_cast<int>(rows_.size());
    beginInsertRows({}, at, at);
    rows_.rows().push_back(std::move(row));
    endInsertRows();
    return at;
}

void DataGridModel::removeRow(int row) {
    if (recordset_ || row < 0 || row >= static_cast<int>(rows_.size())) return;
    beginRemoveRows({}, row, row);
    rows_.rows().erase(rows_.rows().begin() + row);
    QHash<QPair<int, int>, QString> kept;
    for (auto e = edited_.cbegin(); e != edited_.cend(); ++e) {
        if (e.key().first < row) kept.insert(e.key(), e.value());
        else if (e.key().first > row) kept.insert({e.key().first - 1, e.key().second}, e.value());
    }
    edited_ = std::move(kept);
    endRemoveRows();
}

int DataGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    if (recordset_) return recordset_->isOpen() ? recordset_->count() : 0;
    return static_cast<int>(rows_.size());
}

int DataGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_.size(); }

db::Value DataGridModel::value(int row, const QString& field) const {
    if (row < 0 || row >= rowCount()) return {};
    if (recordset_) {
        if (!recordset_->moveTo(row)) return {};
        return recordset_->value(field);
    }
    return rows_[static_cast<std::size_t>(row)].value(field);
}

QString DataGridModel::text(int row, int position) const {
    if (position < 0 || position >= columns_.size() || row < 0 || row >= rowCount()) return {};
    const auto e = edited_.find({row, position});
    if (e != edited_.end()) return *e;
    QString t = value(row, columns_[position].field).toString();
    // A date without a time shows as the date alone.
    if (t.size() == 19 && t.endsWith(QStringLiteral(" 00:00:00")) && t.at(4) == QLatin1Char('-')) t.chop(9);
    return t;
}

QVariant DataGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) return text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(columns_[index.column()].alignment | Qt::AlignVCenter);
    return {};
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return section < columns_.size() ? columns_[section].caption : QVariant();
    return {};
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (!columns_[index.column()].locked && writer_) f |= Qt::ItemIsEditable;
    return f;
}

bool DataGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable)) return false;
    const QString typed = value.toString();
    if (typed == text(index.row(), index.column())) return true;
    writeError_.clear();
    if (!writer_(index.row(), columns_[index.column()].field, typed, &writeError_)) {
        emit writeFailed(writeError_);
        return false;
    }
    edited_.insert({index.row(), index.column()}, typed);
    emit dataChanged(index, index);
    return true;
}

DataGrid::DataGrid(QWidget* parent) : QTableView(parent), model_(new DataGridModel(this)) {
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    verticalHeader()->setDefaultSectionSize(20);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now, const QModelIndex&) { emit currentRowChanged(now.isValid() ? now.row() : -1); });
    connect(model_, &DataGridModel::writeFailed, this, &DataGrid::writeFailed);
}

void DataGrid::setColumns(const QVector<GridColumn>& columns) {
    model_->setColumns(columns);
    applyColumns();
}

void DataGrid::applyColumns() {
    const auto& cols = model_->columns();
    for (int i = 0; i < cols.size(); ++i) {
        setColumnHidden(i, !cols[i].visible);
        // The design width, or wider where the header's font needs more for the whole caption.
        setColumnWidth(i, std::max(Twips::TwipsToPixels(cols[i].widthTwips), captionWidth(i)));
    }
}

void DataGrid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    // A new font or style measures the captions anew.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) applyColumns();
}

int DataGrid::captionWidth(int position) const {
    // As the header measures a section for its contents (in bold, as it may draw the caption).
    const QHeaderView* header = horizontalHeader();
    QFont font = header->font();
    font.setBold(true);
    QStyleOptionHeader opt;
    opt.initFrom(header);
    opt.fontMetrics = QFontMetrics(font);
    opt.section = position;
    opt.orientation = Qt::Horizontal;
    opt.text = model_->headerData(position, Qt::Horizontal, Qt::DisplayRole).toString();
    return header->style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), header).width();
}

void DataGrid::setRows(db::Rows rows) {
    model_->setRows(std::move(rows));
    applyColumns();
    setCurrentRow(rowCount() > 0 ? 0 : -1);
}

void DataGrid::setRecordset(db::Recordset* recordset) {
    model_->setRecordset(recordset);
    applyColumns();
    setCurrentRow(rowCount() > 0 ? 0 : -1);
}

void DataGrid::clear() {
    model_->clear();
    emit currentRowChanged(-1);
}

int DataGrid::currentRow() const {
    const QModelIndex i = currentIndex();
    return i.isValid() && i.row() < rowCount() ? i.row() : -1;
}

void DataGrid::setCurrentRow(int row) {
    if (row < 0 || row >= rowCount()) {
        setCurrentIndex(QModelIndex());
        return;
    }
    int column = 0;
    while (column < model_->columnCount() - 1 && isColumnHidden(column)) ++column;
    setCurrentIndex(model_->index(row, column));
}

QString DataGrid::cellText(int position) const { return model_->text(currentRow(), position); }

void DataGrid::setColumnLocked(int position, bool locked) { model_->setLocked(position, locked); }

int DataGrid::appendEmptyRow() {
    QStringList fields;
    for (const GridColumn& c : model_->columns()) fields << c.field;
    const int row = model_->appendRow(
        db::Row(std::make_shared<const db::Columns>(fields), std::vector<db::Value>(static_cast<std::size_t>(fields.size()))));
    if (row >= 0) setCurrentRow(row);
    return row;
}

void DataGrid::removeRow(int row) {
    model_->removeRow(row);
    setCurrentRow(qMin(row, rowCount() - 1));
    emit currentRowChanged(currentRow());
}

bool DataGrid::commitEdit() {
    if (state() != QAbstractItemView::EditingState) return true;
    QWidget* editor = indexWidget(currentIndex());
    if (!editor) return true;
    bool refused = false;
    const auto watch = connect(model_, &DataGridModel::writeFailed, this, [&refused] { refused = true; });
    commitData(editor);
    disconnect(watch);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return !refused;
}

bool DataGrid::isColumnLocked(int position) const {
    const auto& cols = model_->columns();
    return position < 0 || position >= cols.size() || cols[position].locked;
}
