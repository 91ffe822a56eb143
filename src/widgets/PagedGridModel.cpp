#include "widgets/PagedGridModel.h"

#include "core/Background.h"
#include "core/db/PagedRows.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace {
constexpr int kPageRows = 200;   // rows read in one call
constexpr int kKeptRows = 2000;  // rows kept at most: the far end of the run goes first
}  // namespace

void PagedGridModel::dropSource() {
    m_pages.reset();
    const quint64 run = m_cache.run;
    m_cache = Cache();
    // A page on its way for the source before is not placed, nor a count taken in (their works
    // end by themselves).
    m_cache.run = run + 1;
    m_page.answer = QFuture<db::Rows>();
    m_page.onItsWay = false;
    m_count.answer = QFuture<CountAnswer>();
    m_count.onItsWay = false;
    ++m_count.run;
    forgetEdits();
}

void PagedGridModel::clear() {
    beginResetModel();
    dropSource();
    endResetModel();
}

void PagedGridModel::setPages(std::shared_ptr<db::PagedRows> pages, qint64 total) {
    beginResetModel();
    dropSource();
    m_pages = std::move(pages);
    m_cache.total = m_pages ? std::clamp<qint64>(total, 0, std::numeric_limits<int>::max()) : 0;
    endResetModel();
}

bool PagedGridModel::setPages(std::shared_ptr<db::PagedRows> pages, QString* error) {
    // The first page is read before the rows shown so far go (nothing is painted meanwhile).
    db::Rows first = pages ? pages->page(nullptr, false, 0, kPageRows) : db::Rows();
    beginResetModel();
    dropSource();
    if (first.ok() && pages) {
        m_pages = std::move(pages);
        for (db::Row& r : first.rows()) m_cache.rows.push_back(std::move(r));
        m_cache.total = static_cast<qint64>(m_cache.rows.size());
        // A full page: more rows may follow, counted while the grid shows these.
        if (m_cache.rows.size() == static_cast<std::size_t>(kPageRows)) startCount();
    } else if (!first.ok() && error) {
        *error = first.error();
    }
    endResetModel();
    return first.ok();
}

void PagedGridModel::startCount() {
    std::shared_ptr<db::PagedRows> pages = m_pages;
    m_count.answer = Background::InBackground([pages] {
        CountAnswer answer;
        answer.total = pages->count(&answer.error);
        return answer;
    });
    m_count.onItsWay = true;
    const quint64 run = ++m_count.run;
    Background::WhenDone(this, m_count.answer, [this, run](const CountAnswer&) {
        // Taken in here unless a read of the window's own has taken it meanwhile.
        if (run == m_count.run && m_count.onItsWay) awaitRows();
    });
}

void PagedGridModel::awaitRows() const {
    if (!m_count.onItsWay) return;
    m_count.onItsWay = false;
    const CountAnswer got = m_count.answer.result();
    m_count.answer = QFuture<CountAnswer>();
    if (got.total < 0) {
        // The rows at hand stay; nothing past them is shown.
        sayReadFailed(got.error);
        emit const_cast<PagedGridModel*>(this)->counted(-1);
        return;
    }
    settleTotal(got.total);
}

void PagedGridModel::settleTotal(qint64 total) const {
    auto* self = const_cast<PagedGridModel*>(this);
    Cache& c = m_cache;
    const qint64 now = std::clamp<qint64>(total, 0, std::numeric_limits<int>::max());
    if (now > c.total) {
        self->beginInsertRows({}, static_cast<int>(c.total), static_cast<int>(now - 1));
        c.total = now;
        self->endInsertRows();
    } else if (now < c.total) {
        // Rows went since the first page was read: those past the count go.
        awaitPageOnItsWay();
        self->beginRemoveRows({}, static_cast<int>(now), static_cast<int>(c.total - 1));
        ++c.run;
        while (!c.rows.empty() && c.end() > now) c.rows.pop_back();
        if (c.rows.empty()) c.first = 0;
        c.pinned.erase(c.pinned.lower_bound(now), c.pinned.end());
        c.total = now;
        self->endRemoveRows();
    }
    emit self->counted(now);
}

int PagedGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_cache.total);
}

db::Value PagedGridModel::value(int row, int position) const {
    const db::Row* r = rowRead(row);
    return r ? r->value(columns()[position].field) : db::Value();
}

db::Value PagedGridModel::paintedValue(int row, int position) const {
    // Painting never waits for the server: a row not at hand shows empty until its page comes.
    const db::Row* r = rowAtHand(row);
    return r ? r->value(columns()[position].field) : db::Value();
}

const db::Row* PagedGridModel::rowRead(int row) const {
    Cache& c = m_cache;
    if (row < 0 || row >= c.total) return nullptr;
    if (!c.holds(row)) awaitPageOnItsWay();
    if (!c.holds(row)) {
        // An edited row stands as it was read, wherever the source orders it now.
        if (const auto pin = c.pinned.find(row); pin != c.pinned.end()) return &pin->second;
        if (c.stopped) return nullptr;
        const PageAsk ask = pageAskFor(row);
        const db::Row* from = ask.kind == PageAsk::After ? &c.rows.back()
                              : ask.kind == PageAsk::Before ? &c.rows.front()
                                                            : nullptr;
        placePage(ask, readPage(*m_pages, ask, from, c.total));
        if (!c.holds(row)) {
            // Fewer rows than counted (some went meanwhile): nothing more is read until a re-read.
            c.stopped = true;
            return nullptr;
        }
    }
    return &c.rows[static_cast<std::size_t>(row - c.first)];
}

const db::Row* PagedGridModel::rowAtHand(int row) const {
    const Cache& c = m_cache;
    if (row < 0 || row >= c.total) return nullptr;
    if (c.holds(row)) return &c.rows[static_cast<std::size_t>(row - c.first)];
    if (const auto pin = c.pinned.find(row); pin != c.pinned.end()) return &pin->second;
    // One page on its way at a time; the rows painted after it came ask again.
    if (c.stopped || m_page.onItsWay) return nullptr;
    const PageAsk ask = pageAskFor(row);
    m_page.ask = ask;
    m_page.run = c.run;
    std::shared_ptr<db::PagedRows> pages = m_pages;
    // The row a page goes on from is copied: the rows at hand may change while it is read.
    std::optional<db::Row> from;
    if (ask.kind == PageAsk::After) from = c.rows.back();
    if (ask.kind == PageAsk::Before) from = c.rows.front();
    const qint64 total = c.total;
    m_page.onItsWay = true;
    m_page.answer = Background::InBackground(
        [pages, ask, from, total] { return readPage(*pages, ask, from ? &*from : nullptr, total); });
    const quint64 run = c.run;
    Background::WhenDone(const_cast<PagedGridModel*>(this), m_page.answer, [this, run](const db::Rows&) {
        // Placed here unless a read of the window's own has taken it meanwhile.
        if (run == m_page.run && m_page.onItsWay) awaitPageOnItsWay();
    });
    return nullptr;
}

void PagedGridModel::awaitPageOnItsWay() const {
    if (!m_page.onItsWay) return;
    m_page.onItsWay = false;
    QFuture<db::Rows> page = m_page.answer;
    m_page.answer = QFuture<db::Rows>();
    db::Rows got = page.result();
    // Rows that changed since it was asked for (a new source, rows read or removed) keep their
    // state; the rows it was for ask again when they are painted.
    Cache& c = m_cache;
    if (m_page.run != c.run) return;
    const qint64 before = c.first, beforeEnd = c.end();
    placePage(m_page.ask, std::move(got));
    if (c.end() <= c.first || (c.first == before && c.end() == beforeEnd)) return;
    // The rows that came are painted.
    auto* self = const_cast<PagedGridModel*>(this);
    emit self->dataChanged(index(static_cast<int>(c.first), 0),
                           index(static_cast<int>(c.end() - 1), std::max(0, columnCount() - 1)));
}

PagedGridModel::PageAsk PagedGridModel::pageAskFor(int row) const {
    const Cache& c = m_cache;
    PageAsk ask;
    if (!c.rows.empty() && row >= c.end() && row < c.end() + kPageRows) {
        // Scrolling on: the page after the last row read.
        ask.kind = PageAsk::After;
    } else if (!c.rows.empty() && row < c.first && row >= c.first - kPageRows) {
        // Scrolling back: the page before the first row read, nearest first.
        ask.kind = PageAsk::Before;
    } else {
        // A jump: the page around the row, counted from the nearer end of the order.
        ask.kind = PageAsk::Around;
        ask.first = std::max<qint64>(0, row - kPageRows / 2);
        ask.last = std::min<qint64>(c.total, ask.first + kPageRows);
        ask.first = std::max<qint64>(0, ask.last - kPageRows);
        ask.fromEnd = c.total - ask.last < ask.first;
        // The edited rows, each with its values as written: where the source orders them now.
        const QVector<GridColumn>& cols = columns();
        for (const auto& [at, read] : c.pinned) {
            Pin pin{at, read};
            for (int col = 0; col < cols.size(); ++col) {
                const auto e = editedCells().constFind({static_cast<int>(at), col});
                const int i = pin.now.indexOf(cols[col].field);
                if (e != editedCells().cend() && i >= 0) pin.now.values()[static_cast<std::size_t>(i)] = *e;
            }
            ask.pins.push_back(std::move(pin));
        }
    }
    return ask;
}

db::Rows PagedGridModel::readPage(db::PagedRows& pages, const PageAsk& ask, const db::Row* from, qint64 total) {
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

void PagedGridModel::placePage(const PageAsk& ask, db::Rows got) const {
    Cache& c = m_cache;
    ++c.run;
    if (!got.ok()) {
        c.stopped = true;
        sayReadFailed(got.error());
        return;
    }
    // The source's rows of the edited ones are left out: those stand at their own places.
    std::vector<db::Row>& rows = got.rows();
    if (!c.pinned.empty())
        rows.erase(std::remove_if(rows.begin(), rows.end(), [this](const db::Row& r) { return isPinned(r); }),
                   rows.end());
    auto next = rows.begin();
    // Fills the places from `at` one way up to `end`: an edited row at its own place, the
    // source's next row at any other; until neither is left.
    const auto fill = [&](qint64 at, qint64 step, qint64 end, const auto& put) {
        for (; at != end; at += step) {
            if (const auto pin = c.pinned.find(at); pin != c.pinned.end())
                put(db::Row(pin->second));
            else if (next != rows.end())
                put(std::move(*next++));
            else
                break;
        }
    };
    const auto atBack = [&c](db::Row&& r) { c.rows.push_back(std::move(r)); };
    const auto atFront = [&c](db::Row&& r) {
        c.rows.push_front(std::move(r));
        --c.first;
    };
    switch (ask.kind) {
    case PageAsk::After:
        fill(c.end(), 1, c.total, atBack);
        while (c.rows.size() > static_cast<std::size_t>(kKeptRows)) {
            c.rows.pop_front();
            ++c.first;
        }
        break;
    case PageAsk::Before:
        fill(c.first - 1, -1, -1, atFront);
        while (c.rows.size() > static_cast<std::size_t>(kKeptRows)) c.rows.pop_back();
        break;
    case PageAsk::Around:
        c.rows.clear();
        if (ask.fromEnd) {
            c.first = ask.last;
            fill(ask.last - 1, -1, ask.first - 1, atFront);
        } else {
            c.first = ask.first;
            fill(ask.first, 1, ask.last, atBack);
        }
        break;
    }
}

bool PagedGridModel::isPinned(const db::Row& row) const {
    return std::any_of(m_cache.pinned.cbegin(), m_cache.pinned.cend(),
                       [&](const auto& pin) { return m_pages->sameRow(row, pin.second); });
}

void PagedGridModel::sayReadFailed(const QString& reason) const {
    // Said after the painting that asked for the row, not in the middle of it.
    auto* self = const_cast<PagedGridModel*>(this);
    QMetaObject::invokeMethod(
        self, [self, reason] { emit self->readFailed(reason); }, Qt::QueuedConnection);
}

void PagedGridModel::dropRow(int row) {
    Cache& c = m_cache;
    awaitPageOnItsWay();
    ++c.run;
    if (c.holds(row))
        c.rows.erase(c.rows.begin() + (row - c.first));
    else if (row < c.first)
        --c.first;
    --c.total;
    std::map<qint64, db::Row> pinned;
    for (auto& [at, r] : c.pinned)
        if (at != row) pinned.emplace(at < row ? at : at - 1, std::move(r));
    c.pinned = std::move(pinned);
    // A count on its way may have been read before the row went: the rows are counted again.
    if (m_count.onItsWay) startCount();
}

bool PagedGridModel::keepRow(int row) {
    if (!m_pages || m_cache.pinned.count(row)) return false;
    // As it was read: the pages next to it are read on from these values, not the edited ones.
    const db::Row* r = rowRead(row);
    if (!r) return false;
    m_cache.pinned.emplace(row, *r);
    // A page on its way was asked without it.
    ++m_cache.run;
    return true;
}
