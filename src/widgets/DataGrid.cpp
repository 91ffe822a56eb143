#include "widgets/DataGrid.h"

#include <algorithm>

#include "core/Background.h"
#include "core/Twips.h"
#include "core/db/PagedRows.h"
#include "core/db/Recordset.h"
#include "widgets/GridPainting.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>

#include <limits>
#include <optional>
#include <memory>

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
    m_pages.reset();
    m_pagedTotal = 0;
    m_read.clear();
    m_readFirst = 0;
    m_readStopped = false;
    m_pinned.clear();
    // A page on its way for the source before is not placed (its work ends by itself).
    m_onItsWay = QFuture<db::Rows>();
    m_pageOnItsWay = false;
    ++m_run;
    // Nor is a count on its way.
    m_count = QFuture<CountAnswer>();
    m_countOnItsWay = false;
    ++m_countRun;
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

void DataGridModel::setPages(std::shared_ptr<db::PagedRows> pages, qint64 total) {
    beginResetModel();
    dropSource();
    m_pages = std::move(pages);
    m_pagedTotal = m_pages ? std::clamp<qint64>(total, 0, std::numeric_limits<int>::max()) : 0;
    endResetModel();
}

namespace {
constexpr int kPageRows = 200;   // rows read in one call
constexpr int kKeptRows = 2000;  // rows kept at most: the far end of the run goes first
}  // namespace

bool DataGridModel::setPages(std::shared_ptr<db::PagedRows> pages, QString* error) {
    // The first page is read before the rows shown so far go (nothing is painted meanwhile).
    db::Rows first = pages ? pages->page(nullptr, false, 0, kPageRows) : db::Rows();
    beginResetModel();
    dropSource();
    if (first.ok() && pages) {
        m_pages = std::move(pages);
        for (db::Row& r : first.rows()) m_read.push_back(std::move(r));
        m_pagedTotal = static_cast<qint64>(m_read.size());
        // A full page: more rows may follow, counted while the grid shows these.
        if (m_read.size() == static_cast<std::size_t>(kPageRows)) startCount();
    } else if (!first.ok() && error) {
        *error = first.error();
    }
    endResetModel();
    return first.ok();
}

void DataGridModel::startCount() {
    std::shared_ptr<db::PagedRows> pages = m_pages;
    m_count = Background::InBackground([pages] {
        CountAnswer answer;
        answer.total = pages->count(&answer.error);
        return answer;
    });
    m_countOnItsWay = true;
    const quint64 run = ++m_countRun;
    Background::WhenDone(this, m_count, [this, run](const CountAnswer&) {
        // Taken in here unless a read of the window's own has taken it meanwhile.
        if (run == m_countRun && m_countOnItsWay) awaitCount();
    });
}

void DataGridModel::awaitCount() const {
    if (!m_countOnItsWay) return;
    m_countOnItsWay = false;
    const CountAnswer got = m_count.result();
    m_count = QFuture<CountAnswer>();
    if (got.total < 0) {
        // The rows at hand stay; nothing past them is shown.
        sayReadFailed(got.error);
        emit const_cast<DataGridModel*>(this)->counted(-1);
        return;
    }
    settleTotal(got.total);
}

void DataGridModel::settleTotal(qint64 total) const {
    auto* self = const_cast<DataGridModel*>(this);
    const qint64 now = std::clamp<qint64>(total, 0, std::numeric_limits<int>::max());
    if (now > m_pagedTotal) {
        self->beginInsertRows({}, static_cast<int>(m_pagedTotal), static_cast<int>(now - 1));
        m_pagedTotal = now;
        self->endInsertRows();
    } else if (now < m_pagedTotal) {
        // Rows went since the first page was read: those past the count go.
        awaitPageOnItsWay();
        self->beginRemoveRows({}, static_cast<int>(now), static_cast<int>(m_pagedTotal - 1));
        ++m_run;
        while (!m_read.empty() && m_readFirst + static_cast<qint64>(m_read.size()) > now) m_read.pop_back();
        if (m_read.empty()) m_readFirst = 0;
        m_pinned.erase(m_pinned.lower_bound(now), m_pinned.end());
        m_pagedTotal = now;
        self->endRemoveRows();
    }
    emit self->counted(now);
}

db::Row* DataGridModel::pagedRow(int row) const {
    if (row < 0 || row >= m_pagedTotal) return nullptr;
    const auto atHand = [&] { return row >= m_readFirst && row < m_readFirst + static_cast<qint64>(m_read.size()); };
    if (!atHand()) awaitPageOnItsWay();
    if (!atHand()) {
        // An edited row stands as it was read, wherever the source orders it now.
        if (const auto pin = m_pinned.find(row); pin != m_pinned.end()) return &pin->second;
        if (m_readStopped) return nullptr;
        readPageOf(row);
        if (!atHand()) {
            // Fewer rows than counted (some went meanwhile): nothing more is read until a re-read.
            m_readStopped = true;
            return nullptr;
        }
    }
    return &m_read[static_cast<std::size_t>(row - m_readFirst)];
}

const db::Row* DataGridModel::pagedRowAtHand(int row) const {
    if (row < 0 || row >= m_pagedTotal) return nullptr;
    if (row >= m_readFirst && row < m_readFirst + static_cast<qint64>(m_read.size()))
        return &m_read[static_cast<std::size_t>(row - m_readFirst)];
    if (const auto pin = m_pinned.find(row); pin != m_pinned.end()) return &pin->second;
    // One page on its way at a time; the rows painted after it came ask again.
    if (m_readStopped || m_pageOnItsWay) return nullptr;
    const PageAsk ask = pageAskFor(row);
    m_onItsWayAsk = ask;
    m_onItsWayRun = m_run;
    std::shared_ptr<db::PagedRows> pages = m_pages;
    // The row a page goes on from is copied: the rows at hand may change while it is read.
    std::optional<db::Row> from;
    if (ask.kind == PageAsk::After) from = m_read.back();
    if (ask.kind == PageAsk::Before) from = m_read.front();
    const qint64 total = m_pagedTotal;
    m_pageOnItsWay = true;
    m_onItsWay = Background::InBackground(
        [pages, ask, from, total] { return readPage(*pages, ask, from ? &*from : nullptr, total); });
    const quint64 run = m_run;
    Background::WhenDone(const_cast<DataGridModel*>(this), m_onItsWay, [this, run](const db::Rows&) {
        // Placed here unless a read of the window's own has taken it meanwhile.
        if (run == m_onItsWayRun && m_pageOnItsWay) awaitPageOnItsWay();
    });
    return nullptr;
}

void DataGridModel::awaitPageOnItsWay() const {
    if (!m_pageOnItsWay) return;
    m_pageOnItsWay = false;
    QFuture<db::Rows> page = m_onItsWay;
    m_onItsWay = QFuture<db::Rows>();
    db::Rows got = page.result();
    // Rows that changed since it was asked for (a new source, rows read or removed) keep their
    // state; the rows it was for ask again when they are painted.
    if (m_onItsWayRun != m_run) return;
    const qint64 before = m_readFirst, beforeEnd = m_readFirst + static_cast<qint64>(m_read.size());
    placePage(m_onItsWayAsk, std::move(got));
    const qint64 end = m_readFirst + static_cast<qint64>(m_read.size());
    if (end <= m_readFirst || (m_readFirst == before && end == beforeEnd)) return;
    // The rows that came are painted.
    auto* self = const_cast<DataGridModel*>(this);
    emit self->dataChanged(index(static_cast<int>(m_readFirst), 0),
                           index(static_cast<int>(end - 1), std::max(0, static_cast<int>(m_columns.size()) - 1)));
}

DataGridModel::PageAsk DataGridModel::pageAskFor(int row) const {
    PageAsk ask;
    const qint64 end = m_readFirst + static_cast<qint64>(m_read.size());
    if (!m_read.empty() && row >= end && row < end + kPageRows) {
        // Scrolling on: the page after the last row read.
        ask.kind = PageAsk::After;
    } else if (!m_read.empty() && row < m_readFirst && row >= m_readFirst - kPageRows) {
        // Scrolling back: the page before the first row read, nearest first.
        ask.kind = PageAsk::Before;
    } else {
        // A jump: the page around the row, counted from the nearer end of the order.
        ask.kind = PageAsk::Around;
        ask.first = std::max<qint64>(0, row - kPageRows / 2);
        ask.last = std::min<qint64>(m_pagedTotal, ask.first + kPageRows);
        ask.first = std::max<qint64>(0, ask.last - kPageRows);
        ask.fromEnd = m_pagedTotal - ask.last < ask.first;
        // The edited rows, each with its values as written: where the source orders them now.
        for (const auto& [at, read] : m_pinned) {
            Pin pin{at, read};
            for (int c = 0; c < m_columns.size(); ++c) {
                const auto e = m_edited.constFind({static_cast<int>(at), c});
                const int i = pin.now.indexOf(m_columns[c].field);
                if (e != m_edited.cend() && i >= 0) pin.now.values()[static_cast<std::size_t>(i)] = *e;
            }
            ask.pins.push_back(std::move(pin));
        }
    }
    return ask;
}

db::Rows DataGridModel::readPage(db::PagedRows& pages, const PageAsk& ask, const db::Row* from, qint64 total) {
    if (ask.kind != PageAsk::Around) return pages.page(from, ask.kind == PageAsk::Before, 0, kPageRows);
    // Places counted from the end the run is read from (the first, or the last row).
    const auto near = [&](qint64 at) { return ask.fromEnd ? total - 1 - at : at; };
    const qint64 start = ask.fromEnd ? total - ask.last : ask.first;
    const qint64 places = ask.last - ask.first;
    // The rows not edited stand in the source's order; the edited ones stand at their places
    // here but where their values put them in the source. The run's first row not edited comes
    // after the rows not edited before it and the edited rows that the source puts among them.
    qint64 pinnedBefore = 0, pinnedIn = 0;
    for (const Pin& p : ask.pins) {
        const qint64 at = near(p.at);
        if (at < start)
            ++pinnedBefore;
        else if (at < start + places)
            ++pinnedIn;
    }
    const qint64 wanted = places - pinnedIn;
    if (wanted <= 0) return db::Rows();
    std::vector<qint64> moved;  // where the source holds the edited rows now, from the same end
    qint64 outside = 0;         // edited out of the source's order
    for (const Pin& p : ask.pins) {
        qint64 before = -1;
        QString error;
        if (!pages.position(p.now, before, &error)) return db::Rows::failure(error);
        if (before < 0)
            ++outside;
        else
            moved.push_back(before);
    }
    if (ask.fromEnd)
        for (qint64& q : moved) q = total - outside - 1 - q;
    std::sort(moved.begin(), moved.end());
    qint64 skip = start - pinnedBefore;
    qint64 among = 0;  // edited rows the page may hold: it reads as many more, which are left out
    for (const qint64 q : moved) {
        if (q <= skip)
            ++skip;
        else
            ++among;
    }
    const int limit = static_cast<int>(wanted + std::min<qint64>(among, kPageRows));
    return pages.page(nullptr, ask.fromEnd, skip, limit);
}

db::Rows DataGridModel::readPage(const PageAsk& ask) const {
    const db::Row* from = ask.kind == PageAsk::After ? &m_read.back()
                          : ask.kind == PageAsk::Before ? &m_read.front()
                                                        : nullptr;
    return readPage(*m_pages, ask, from, m_pagedTotal);
}

void DataGridModel::placePage(const PageAsk& ask, db::Rows got) const {
    ++m_run;
    if (!got.ok()) {
        m_readStopped = true;
        sayReadFailed(got.error());
        return;
    }
    // The source's rows of the edited ones are left out: those stand at their own places.
    std::vector<db::Row>& rows = got.rows();
    if (!m_pinned.empty())
        rows.erase(std::remove_if(rows.begin(), rows.end(), [this](const db::Row& r) { return isPinned(r); }),
                   rows.end());
    auto next = rows.begin();
    // Fills the places from `at` one way up to `end`: an edited row at its own place, the
    // source's next row at any other; until neither is left.
    const auto fill = [&](qint64 at, qint64 step, qint64 end, const auto& put) {
        for (; at != end; at += step) {
            if (const auto pin = m_pinned.find(at); pin != m_pinned.end())
                put(db::Row(pin->second));
            else if (next != rows.end())
                put(std::move(*next++));
            else
                break;
        }
    };
    const auto atBack = [this](db::Row&& r) { m_read.push_back(std::move(r)); };
    const auto atFront = [this](db::Row&& r) {
        m_read.push_front(std::move(r));
        --m_readFirst;
    };
    switch (ask.kind) {
    case PageAsk::After:
        fill(m_readFirst + static_cast<qint64>(m_read.size()), 1, m_pagedTotal, atBack);
        while (m_read.size() > static_cast<std::size_t>(kKeptRows)) {
            m_read.pop_front();
            ++m_readFirst;
        }
        break;
    case PageAsk::Before:
        fill(m_readFirst - 1, -1, -1, atFront);
        while (m_read.size() > static_cast<std::size_t>(kKeptRows)) m_read.pop_back();
        break;
    case PageAsk::Around:
        m_read.clear();
        if (ask.fromEnd) {
            m_readFirst = ask.last;
            fill(ask.last - 1, -1, ask.first - 1, atFront);
        } else {
            m_readFirst = ask.first;
            fill(ask.first, 1, ask.last, atBack);
        }
        break;
    }
}

bool DataGridModel::isPinned(const db::Row& row) const {
    return std::any_of(m_pinned.cbegin(), m_pinned.cend(),
                       [&](const auto& pin) { return m_pages->sameRow(row, pin.second); });
}

void DataGridModel::sayReadFailed(const QString& reason) const {
    // Said after the painting that asked for the row, not in the middle of it.
    QMetaObject::invokeMethod(
        const_cast<DataGridModel*>(this), [this, reason] { emit const_cast<DataGridModel*>(this)->readFailed(reason); },
        Qt::QueuedConnection);
}

void DataGridModel::readPageOf(int row) const {
    const PageAsk ask = pageAskFor(row);
    placePage(ask, readPage(ask));
}

void DataGridModel::clear() { setRows(db::Rows()); }

void DataGridModel::setLocked(int position, bool locked) {
    if (position < 0 || position >= m_columns.size()) return;
    m_columns[position].locked = locked;
}

void DataGridModel::setCellText(int row, int position, const QString& text) {
    if (row < 0 || row >= rowCount() || position < 0 || position >= m_columns.size()) return;
    pinPagedRow(row);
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
    if (m_pages) {
        awaitPageOnItsWay();
        ++m_run;
        if (row >= m_readFirst && row < m_readFirst + static_cast<qint64>(m_read.size()))
            m_read.erase(m_read.begin() + (row - m_readFirst));
        else if (row < m_readFirst)
            --m_readFirst;
        --m_pagedTotal;
        std::map<qint64, db::Row> pinned;
        for (auto& [at, r] : m_pinned)
            if (at != row) pinned.emplace(at < row ? at : at - 1, std::move(r));
        m_pinned = std::move(pinned);
        // A count on its way may have been read before the row went: the rows are counted again.
        if (m_countOnItsWay) startCount();
    } else if (m_tableSource) {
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

bool DataGridModel::pinPagedRow(int row) {
    if (!m_pages || m_pinned.count(row)) return false;
    // As it was read: the pages next to it are read on from these values, not the edited ones.
    const db::Row* r = pagedRow(row);
    if (!r) return false;
    m_pinned.emplace(row, *r);
    // A page on its way was asked without it.
    ++m_run;
    return true;
}

int DataGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    if (m_recordset) return m_recordset->isOpen() ? m_recordset->count() : 0;
    if (m_pages) return static_cast<int>(m_pagedTotal);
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
    if (m_pages) {
        const db::Row* r = pagedRow(row);
        return r ? r->value(field) : db::Value();
    }
    if (m_tableSource)
        return m_table.value(m_tableRowsRemoved ? m_tableRows[static_cast<std::size_t>(row)] : row,
                             m_tableColumn[static_cast<std::size_t>(position)]);
    return m_rows[static_cast<std::size_t>(row)].value(field);
}

QString DataGridModel::text(int row, int position) const {
    // A row past those at hand so far is there once the count on its way says so.
    if (row >= rowCount()) awaitCount();
    if (position < 0 || position >= m_columns.size() || row < 0 || row >= rowCount()) return {};
    const auto e = m_edited.find({row, position});
    if (e != m_edited.end()) return *e;
    return shownText(value(row, position));
}

QString DataGridModel::shownText(const db::Value& value) {
    QString t = value.toString();
    // A date without a time shows as the date alone.
    if (t.size() == 19 && t.endsWith(QStringLiteral(" 00:00:00")) && t.at(4) == QLatin1Char('-')) t.chop(9);
    return t;
}

QVariant DataGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole && m_pages && !m_edited.contains({index.row(), index.column()})) {
        // Painting never waits for the server: a row not at hand shows empty until its page comes.
        const db::Row* r = pagedRowAtHand(index.row());
        return r ? shownText(r->value(m_columns[index.column()].field)) : QString();
    }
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
    // Kept as it was read before the source holds the edit.
    const bool pinned = pinPagedRow(index.row());
    if (!m_writer(index.row(), m_columns[index.column()].field, typed, &m_writeError)) {
        if (pinned) m_pinned.erase(index.row());
        emit writeFailed(m_writeError);
        return false;
    }
    m_edited.insert({index.row(), index.column()}, typed);
    emit dataChanged(index, index);
    return true;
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

DataGrid::DataGrid(QWidget* parent) : QTableView(parent), m_model(new DataGridModel(this)) {
    UseGridHeader(this, Qt::Horizontal);
    UseGridHeader(this, Qt::Vertical);
    setModel(m_model);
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
    connect(
        selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& now, const QModelIndex&) { emit currentRowChanged(now.isValid() ? now.row() : -1); });
    connect(m_model, &DataGridModel::writeFailed, this, &DataGrid::writeFailed);
    connect(m_model, &DataGridModel::readFailed, this, &DataGrid::readFailed);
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
    // As the grid's header measures the section for its contents.
    return static_cast<const GridHeader*>(horizontalHeader())->sizeFromContents(position).width();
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

void DataGrid::setPages(std::shared_ptr<db::PagedRows> pages, qint64 total) {
    m_model->setPages(std::move(pages), total);
    applyColumns();
    setCurrentRow(m_model->rowCount() > 0 ? 0 : -1);
}

bool DataGrid::setPages(std::shared_ptr<db::PagedRows> pages, QString* error) {
    const bool ok = m_model->setPages(std::move(pages), error);
    applyColumns();
    setCurrentRow(m_model->rowCount() > 0 ? 0 : -1);
    return ok;
}

void DataGrid::clear() {
    m_model->clear();
    emit currentRowChanged(-1);
}

int DataGrid::rowCount() const {
    m_model->awaitCount();
    return m_model->rowCount();
}

int DataGrid::currentRow() const {
    const QModelIndex i = currentIndex();
    return i.isValid() && i.row() < m_model->rowCount() ? i.row() : -1;
}

void DataGrid::setCurrentRow(int row) {
    if (row >= m_model->rowCount()) m_model->awaitCount();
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
    setCurrentRow(qMin(row, m_model->rowCount() - 1));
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
