#include "widgets/DataGrid.h"

#include <algorithm>
#include <cmath>

#include "core/Twips.h"
#include "core/db/Recordset.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <memory>

namespace {

// The Fusion style itself, as Qt draws it (not a style sheet's or a proxy's over it).
bool PlainFusion(const QStyle* style) { return qstrcmp(style->metaObject()->className(), "QFusionStyle") == 0; }

// Paints a cell as the Fusion style's item painter does, pixel for pixel (background, pen,
// wrapping, elision, alignment, clip, focus frame), but lays its text out once where the style
// lays it out three times (its size, its elision, its drawing); a text that must be elided is
// laid out once more. A cell with a check box or an icon, or under another style, is left to the
// style.
class CellPainter final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* widget = opt.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        if (!ours(opt, style)) return QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setClipRect(opt.rect, painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
        if (!opt.text.isEmpty()) {
            QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
            if (group == QPalette::Normal && !(opt.state & QStyle::State_Active)) group = QPalette::Inactive;
            painter->setPen(opt.palette.color(
                group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
            drawText(painter, opt, style);
        }
        if (opt.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(opt);
            focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            const QPalette::ColorGroup group =
                opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
            focus.backgroundColor =
                opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Window);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
        }
        painter->restore();
    }

private:
    // A cell whose text takes the whole cell (as in a table), with nothing beside the text, drawn
    // by the plain Fusion style (not a style sheet's or a proxy's).
    static bool ours(const QStyleOptionViewItem& opt, const QStyle* style) {
        using F = QStyleOptionViewItem;
        if (!PlainFusion(style)) return false;
        if (opt.features & (F::HasCheckIndicator | F::HasDecoration) || opt.state & QStyle::State_Editing) return false;
        if (!opt.showDecorationSelected || opt.decorationPosition != F::Left) return false;
        // A multi-length text is cut at its first variant that fits by the style's elision only.
        return !opt.text.contains(QChar(0x9c));
    }

    // Lays the text out in lines of the width; with a height, stops after the last line that
    // leaves room for one more and says which it is (-1: all lines laid out).
    static void layOut(QTextLayout& layout, int width, int maxHeight = -1, int* lastVisible = nullptr) {
        if (lastVisible) *lastVisible = -1;
        qreal height = 0;
        layout.beginLayout();
        for (int i = 0;; ++i) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width);
            line.setPosition(QPointF(0, height));
            height += line.height();
            if (maxHeight > 0 && lastVisible && height + line.height() > maxHeight) {
                *lastVisible = layout.createLine().isValid() ? i : -1;
                break;
            }
        }
        layout.endLayout();
    }

    // The text in the cell less the style's margins: the lines that show, the last one elided when
    // the next does not fit or a line is too wide, placed as the style places them.
    static void drawText(QPainter* painter, const QStyleOptionViewItem& opt, const QStyle* style) {
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
        const QRect rect = opt.rect.adjusted(margin, 0, -margin, 0);
        QTextOption textOption;
        textOption.setWrapMode(opt.features & QStyleOptionViewItem::WrapText ? QTextOption::WordWrap
                                                                             : QTextOption::ManualWrap);
        textOption.setTextDirection(opt.direction);
        textOption.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
        QTextLayout layout(opt.text, opt.font);
        layout.setTextOption(textOption);
        int lastVisible = -1;
        layOut(layout, rect.width(), opt.displayAlignment & Qt::AlignVCenter ? rect.height() : -1, &lastVisible);
        const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, opt.displayAlignment,
                                                 layout.boundingRect().size().toSize(), rect);
        QPointF at(rect.x(), placed.top());
        QString shown;
        qreal height = 0;
        const int lines = layout.lineCount();
        for (int i = 0; i < lines; ++i) {
            const QTextLine line = layout.lineAt(i);
            height += line.height();
            if (height + placed.top() <= rect.top()) {  // above the cell
                at.ry() += line.height();
                continue;
            }
            const bool tooWide = line.naturalTextWidth() > rect.width();
            bool lastShown = lastVisible == i;
            // Elided when less than half of the next line would show.
            if (!tooWide && i + 1 < lines &&
                static_cast<int>(height + layout.lineAt(i + 1).height() / 2) + placed.top() >
                    rect.height() + rect.top())
                lastShown = true;
            QString text = layout.text().mid(line.textStart(), line.textLength());
            if (tooWide || lastShown) {
                if (lastShown) {
                    if (text.endsWith(QChar::LineSeparator)) text.chop(1);
                    text += QChar(0x2026);
                }
                shown += QFontMetrics(opt.font).elidedText(text, opt.textElideMode, rect.width());
                if (i < lines - 1 && !shown.endsWith(QChar::LineSeparator)) shown += QChar::LineSeparator;
            } else {
                shown += text;
            }
            if (height + placed.top() >= rect.bottom() || (lastVisible >= 0 && lastVisible == i)) break;
        }
        // Shown whole: the layout made is the one to draw.
        if (shown == opt.text) return layout.draw(painter, at);
        QTextLayout cut(shown, opt.font);
        cut.setTextOption(textOption);
        layOut(cut, rect.width());
        cut.draw(painter, at);
    }
};

// Keeps the Fusion style's drawing of a scroll bar and lays it down again while nothing it shows
// has changed (the next window with the same bar, a repaint). Qt's raster engine hands a fill of
// more than 95 spans (a cosmetic line gives one a pixel) to the shared thread pool in parts and
// waits for them: drawing a grid's bars costs a few times what the rest of a bar does. The bar is
// drawn whole into a transparent image; its first fill is its opaque groove over the whole bar,
// so the image laid down gives the pixels of drawing the bar in place.
class KeptScrollBars final : public QProxyStyle {
public:
    KeptScrollBars() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar || !keepable(*bar, painter, widget))
            return QProxyStyle::drawComplexControl(control, option, painter, widget);
        const qreal ratio = painter->device()->devicePixelRatioF();
        const QString key = keyOf(*bar, ratio, widget);
        QPixmap drawn;
        if (!QPixmapCache::find(key, &drawn)) {
            QImage image(bar->rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHints(painter->renderHints());
            p.setFont(painter->font());
            p.setPen(painter->pen());
            p.setBrush(painter->brush());
            p.translate(-bar->rect.topLeft());
            QProxyStyle::drawComplexControl(control, option, &p, widget);
            p.end();
            drawn = QPixmap::fromImage(std::move(image));
            QPixmapCache::insert(key, drawn);
        }
        painter->drawPixmap(bar->rect.topLeft(), drawn);
    }

private:
    // A bar with an opaque groove that is not a fading one, drawn whole pixels to whole pixels
    // with nothing in the painter that the image would change.
    bool keepable(const QStyleOptionSlider& bar, const QPainter* painter, const QWidget* widget) const {
        if (bar.rect.isEmpty() || bar.palette.button().color().alpha() != 255 ||
            styleHint(SH_ScrollBar_Transient, &bar, widget))
            return false;
        const qreal ratio = painter->device()->devicePixelRatioF();
        return ratio == std::floor(ratio) && painter->transform().type() <= QTransform::TxTranslate &&
               painter->opacity() == 1.0 && painter->compositionMode() == QPainter::CompositionMode_SourceOver;
    }

    // Everything the style's drawing of the bar reads: its size and range, the slider, the state
    // and the parts under the mouse or pressed, the colours, and the background of its view.
    static QString keyOf(const QStyleOptionSlider& bar, qreal ratio, const QWidget* widget) {
        const QWidget* view = widget && widget->parentWidget() ? widget->parentWidget()->parentWidget() : nullptr;
        const QList<qint64> parts = {bar.rect.width(),
                                     bar.rect.height(),
                                     bar.orientation,
                                     bar.minimum,
                                     bar.maximum,
                                     bar.sliderPosition,
                                     bar.sliderValue,
                                     bar.pageStep,
                                     bar.singleStep,
                                     bar.upsideDown,
                                     bar.direction,
                                     static_cast<qint64>(bar.state.toInt()),
                                     static_cast<qint64>(bar.subControls.toInt()),
                                     static_cast<qint64>(bar.activeSubControls.toInt()),
                                     static_cast<qint64>(bar.palette.cacheKey()),
                                     view ? static_cast<qint64>(view->palette().color(QPalette::Base).rgba()) : -1,
                                     qRound(ratio * 100)};
        QString key = QStringLiteral("zorvik-scrollbar");
        for (const qint64 part : parts) key += QLatin1Char('-') + QString::number(part);
        return key;
    }
};

// The style of the grids' scroll bars while the program's style is Fusion without a style sheet;
// otherwise none (the bars keep the program's style).
QStyle* ScrollBarStyle() {
    if (!PlainFusion(QApplication::style()) || !qApp->styleSheet().isEmpty()) return nullptr;
    static QPointer<QStyle> style;
    if (!style) {
        style = new KeptScrollBars;
        style->setParent(qApp);  // kept as long as the application
    }
    return style;
}

}  // namespace

void DataGridModel::setColumns(QVector<GridColumn> columns) {
    beginResetModel();
    m_columns = std::move(columns);
    mapTableColumns();
    endResetModel();
}

void DataGridModel::dropSource() {
    m_rows = db::Rows();
    m_recordset = nullptr;
    m_table = db::RemoteTable();
    m_tableSource = false;
    m_tableRows.clear();
    m_tableRowsRemoved = false;
    m_edited.clear();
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
    m_tableColumn.assign(static_cast<std::size_t>(m_columns.size()), -1);
    if (!m_table.columns()) return;
    for (int i = 0; i < m_columns.size(); ++i)
        m_tableColumn[static_cast<std::size_t>(i)] = m_table.columns()->indexOf(m_columns[i].field);
}

void DataGridModel::setRecordset(db::Recordset* recordset) {
    beginResetModel();
    dropSource();
    m_recordset = recordset;
    endResetModel();
}

void DataGridModel::clear() { setRows(db::Rows()); }

void DataGridModel::setLocked(int position, bool locked) {
    if (position < 0 || position >= m_columns.size()) return;
    m_columns[position].locked = locked;
}

void DataGridModel::setCellText(int row, int position, const QString& text) {
    if (row < 0 || row >= rowCount() || position < 0 || position >= m_columns.size()) return;
    m_edited.insert({row, position}, text);
    emit dataChanged(index(row, position), index(row, position));
}

int DataGridModel::appendRow(db::Row row) {
    if (m_recordset || m_tableSource) return -1;
    const int at = static_cast<int>(m_rows.size());
    beginInsertRows({}, at, at);
    m_rows.rows().push_back(std::move(row));
    endInsertRows();
    return at;
}

void DataGridModel::removeRow(int row) {
    if (m_recordset || row < 0 || row >= rowCount()) return;
    beginRemoveRows({}, row, row);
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
    QHash<QPair<int, int>, QString> kept;
    for (auto e = m_edited.cbegin(); e != m_edited.cend(); ++e) {
        if (e.key().first < row)
            kept.insert(e.key(), e.value());
        else if (e.key().first > row)
            kept.insert({e.key().first - 1, e.key().second}, e.value());
    }
    m_edited = std::move(kept);
    endRemoveRows();
}

int DataGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    if (m_recordset) return m_recordset->isOpen() ? m_recordset->count() : 0;
    if (m_tableSource) return m_tableRowsRemoved ? static_cast<int>(m_tableRows.size()) : m_table.rowCount();
    return static_cast<int>(m_rows.size());
}

int DataGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_columns.size(); }

db::Value DataGridModel::value(int row, int position) const {
    if (row < 0 || row >= rowCount()) return {};
    const QString& field = m_columns[position].field;
    if (m_recordset) {
        if (!m_recordset->moveTo(row)) return {};
        return m_recordset->value(field);
    }
    if (m_tableSource)
        return m_table.value(m_tableRowsRemoved ? m_tableRows[static_cast<std::size_t>(row)] : row,
                             m_tableColumn[static_cast<std::size_t>(position)]);
    return m_rows[static_cast<std::size_t>(row)].value(field);
}

QString DataGridModel::text(int row, int position) const {
    if (position < 0 || position >= m_columns.size() || row < 0 || row >= rowCount()) return {};
    const auto e = m_edited.find({row, position});
    if (e != m_edited.end()) return *e;
    QString t = value(row, position).toString();
    // A date without a time shows as the date alone.
    if (t.size() == 19 && t.endsWith(QStringLiteral(" 00:00:00")) && t.at(4) == QLatin1Char('-')) t.chop(9);
    return t;
}

QVariant DataGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) return text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_columns[index.column()].alignment | Qt::AlignVCenter);
    return {};
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return section < m_columns.size() ? m_columns[section].caption : QVariant();
    return {};
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (!m_columns[index.column()].locked && m_writer) f |= Qt::ItemIsEditable;
    return f;
}

bool DataGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable)) return false;
    const QString typed = value.toString();
    if (typed == text(index.row(), index.column())) return true;
    m_writeError.clear();
    if (!m_writer(index.row(), m_columns[index.column()].field, typed, &m_writeError)) {
        emit writeFailed(m_writeError);
        return false;
    }
    m_edited.insert({index.row(), index.column()}, typed);
    emit dataChanged(index, index);
    return true;
}

DataGrid::DataGrid(QWidget* parent) : QTableView(parent), m_model(new DataGridModel(this)) {
    setModel(m_model);
    setItemDelegate(new CellPainter(this));
    if (QStyle* bars = ScrollBarStyle()) {
        verticalScrollBar()->setStyle(bars);
        horizontalScrollBar()->setStyle(bars);
    }
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    verticalHeader()->setDefaultSectionSize(20);
    connect(
        selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& now, const QModelIndex&) { emit currentRowChanged(now.isValid() ? now.row() : -1); });
    connect(m_model, &DataGridModel::writeFailed, this, &DataGrid::writeFailed);
}

void DataGrid::setColumns(const QVector<GridColumn>& columns) {
    m_model->setColumns(columns);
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
    // As the header measures a section for its contents (in bold, as it may draw the caption).
    const QHeaderView* header = horizontalHeader();
    QFont font = header->font();
    font.setBold(true);
    QStyleOptionHeader opt;
    opt.initFrom(header);
    opt.fontMetrics = QFontMetrics(font);
    opt.section = position;
    opt.orientation = Qt::Horizontal;
    opt.text = m_model->headerData(position, Qt::Horizontal, Qt::DisplayRole).toString();
    return header->style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), header).width();
}

void DataGrid::setRows(db::Rows rows) {
    m_model->setRows(std::move(rows));
    applyColumns();
    setCurrentRow(rowCount() > 0 ? 0 : -1);
}

void DataGrid::setTable(db::RemoteTable table) {
    m_model->setTable(std::move(table));
    applyColumns();
    setCurrentRow(rowCount() > 0 ? 0 : -1);
}

void DataGrid::setRecordset(db::Recordset* recordset) {
    m_model->setRecordset(recordset);
    applyColumns();
    setCurrentRow(rowCount() > 0 ? 0 : -1);
}

void DataGrid::clear() {
    m_model->clear();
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
    while (column < m_model->columnCount() - 1 && isColumnHidden(column)) ++column;
    setCurrentIndex(m_model->index(row, column));
}

QString DataGrid::cellText(int position) const { return m_model->text(currentRow(), position); }

void DataGrid::setColumnLocked(int position, bool locked) { m_model->setLocked(position, locked); }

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
    setCurrentRow(qMin(row, rowCount() - 1));
    emit currentRowChanged(currentRow());
}

bool DataGrid::commitEdit() {
    if (state() != QAbstractItemView::EditingState) return true;
    QWidget* editor = indexWidget(currentIndex());
    if (!editor) return true;
    bool refused = false;
    const auto watch = connect(m_model, &DataGridModel::writeFailed, this, [&refused] { refused = true; });
    commitData(editor);
    disconnect(watch);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return !refused;
}

bool DataGrid::isColumnLocked(int position) const {
    const auto& cols = m_model->columns();
    return position < 0 || position >= cols.size() || cols[position].locked;
}
