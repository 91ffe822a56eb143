#include "core/KvoStudyRange.h"

#include "core/BackgroundRead.h"
#include "core/KvoBiaoZhun.h"
#include "core/KvoLocal.h"
#include "core/KvoPaperStore.h"
#include "core/KvoQuestionStore.h"
#include "core/db/Clause.h"

#include <QRandomGenerator>
#include <QSet>

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

namespace KvoStudyRange {

bool CountRange(db::Db& db, const db::Clause& filter, Counts& out, bool withPapers) {
    const db::Clause pictures = db::AndCondition(filter, KvoLocal::PictureCondition());
    Counts c;
    c.papers = withPapers ? KvoPaperStore::Count(db, filter) : 0;
    c.questions = KvoQuestionStore::Count(db, filter);
    c.pictures = KvoQuestionStore::Count(db, pictures);
    if (c.papers < 0 || c.questions < 0 || c.pictures < 0) return false;
    out = c;
    return true;
}

static bool sameRange(const db::Clause& a, const db::Clause& b) { return a.text == b.text && a.params == b.params; }

RangeCount::RangeCount(bool withPapers)
    : m_withPapers(withPapers), m_read(std::make_unique<Background::Read<RangeAnswer>>()) {}

RangeCount::~RangeCount() = default;

void RangeCount::whenCounted(QObject* context, std::function<void(const RangeAnswer&)> done) {
    m_read->whenReady(context, [this, done](const RangeAnswer& answer) {
        land(answer);
        done(answer);
    });
    // A count that came before anyone asked for it waits in the read.
    if (!m_read->pending())
        if (const std::optional<RangeAnswer> kept = m_read->take()) {
            land(*kept);
            done(*kept);
        }
}

void RangeCount::count(const db::Clause& filter) {
    const bool ahead = std::exchange(m_ahead, false);
    if (sameRange(filter, m_range) && (m_read->pending() || ahead)) return;
    start(filter);
}

void RangeCount::countAhead(const db::Clause& filter) {
    count(filter);
    m_ahead = true;
}

void RangeCount::start(const db::Clause& filter) {
    m_range = filter;
    // The counts given of another range are no longer the window's.
    if (m_counted && !sameRange(*m_counted, filter)) drop();
    const bool withPapers = m_withPapers;
    m_read->start(
        [filter, withPapers](db::LocalDb& db) {
            RangeAnswer a;
            a.ok = CountRange(db, filter, a.counts, withPapers);
            return a;
        },
        [](const QString&) { return RangeAnswer(); });
}

void RangeCount::land(const RangeAnswer& answer) {
    if (!answer.ok) return;
    m_counted = m_range;
    m_questions = answer.counts.questions;
}

void RangeCount::stop() {
    m_ahead = false;
    m_read->drop();
}

void RangeCount::drop() {
    stop();
    m_counted.reset();
    m_questions.reset();
}

bool RangeCount::pending() const { return m_read->pending(); }

bool RangeCount::counted(const db::Clause& filter) const {
    return m_counted && sameRange(*m_counted, filter);
}

std::optional<int> RangeCount::questions(const db::Clause& filter) const {
    return counted(filter) ? m_questions : std::nullopt;
}

PaperChooser::PaperChooser() : m_read(std::make_unique<Background::Read<KvoLocal::PaperListTable>>()) {}

PaperChooser::~PaperChooser() = default;

void PaperChooser::read(QObject* context, std::function<void(const KvoLocal::PaperListTable&)> done) {
    m_read->whenReady(context, std::move(done));
    m_read->start([](db::LocalDb& db) { return KvoLocal::PaperListOf(KvoPaperStore::ChoiceRows(db)); },
                  [](const QString& why) { return KvoLocal::PaperListOf(db::Rows::failure(why)); });
}

void PaperChooser::drop() { m_read->drop(); }

bool PaperChooser::pending() const { return m_read->pending(); }

QStringList PaperChoices(const KvoLocal::PaperListTable& list) {
    QStringList rows{QStringLiteral(" -").repeated(20)};
    for (int i = 1; i <= list.count; ++i)
        rows << QStringLiteral("%1道 - ").arg(list.总题数.value(i), 3, 10, QLatin1Char('0')) + list.名称.value(i);
    return rows;
}

// ---------------------------------------------------------------------------------------------
// The study cursor

namespace {

const QString kRowidAlias = QStringLiteral("zv_rowid");

// Row ids looked up by one statement of the random order (the engine binds at most 999 values).
constexpr int kIdsPerLookup = 400;

// A strong 64-bit mix (the finaliser of SplitMix64): the permutation's round function.
quint64 mix(quint64 x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

QString whereOf(const db::Clause& filter) {
    return filter.isEmpty() ? QString() : QStringLiteral(" WHERE (") + filter.text + QLatin1Char(')');
}

// "term comes after v" in a scan where greater values come later (NULL is the smallest value);
// empty when nothing can come after v.
QString beyond(const QString& term, const db::Value& v, bool greater, db::Params& params) {
    if (v.isNull()) return greater ? term + QStringLiteral(" IS NOT NULL") : QString();
    params.push_back(v);
    return greater ? term + QStringLiteral(" > ?")
                   : QStringLiteral("(") + term + QStringLiteral(" < ? OR ") + term + QStringLiteral(" IS NULL)");
}

// SQLite's order of two values: NULL, then numbers by value, then texts by their UTF-8 bytes
// (the BINARY collation), then blobs.
int compareValues(const db::Value& a, const db::Value& b) {
    using T = db::Value::Type;
    auto rank = [](const db::Value& v) {
        switch (v.type()) {
        case T::Null: return 0;
        case T::Integer:
        case T::Real: return 1;
        case T::Text: return 2;
        case T::Bytes: return 3;
        }
        return 0;
    };
    const int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    switch (ra) {
    case 1: {
        if (a.type() == T::Integer && b.type() == T::Integer) {
            const qint64 x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        auto wide = [](const db::Value& v) {
            return v.type() == T::Integer ? static_cast<long double>(v.toLongLong())
                                          : static_cast<long double>(v.toDouble());
        };
        const long double x = wide(a), y = wide(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 2: return a.toString().toUtf8().compare(b.toString().toUtf8());
    case 3: return a.toBytes().compare(b.toBytes());
    default: return 0;
    }
}

}  // namespace

int Cursor::compare(const Tuple& a, const Tuple& b) const {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int c = compareValues(a[i], b[i]);
        if (c != 0) return m_desc[i] ? -c : c;
    }
    return 0;
}

Cursor::Permutation::Permutation(quint64 n, const std::array<quint64, 6>& keys) : m_n(n), m_keys(keys) {
    int bits = 2;
    while (bits < 64 && (quint64(1) << bits) < n) bits += 2;
    m_half = bits / 2;
    m_mask = (quint64(1) << m_half) - 1;
}

quint64 Cursor::Permutation::at(quint64 i) const {
    quint64 x = i;
    do {
        quint64 left = x >> m_half, right = x & m_mask;
        for (const quint64 key : m_keys) {
            const quint64 next = left ^ (mix(right ^ key) & m_mask);
            left = right;
            right = next;
        }
        x = (left << m_half) | right;
    } while (x >= m_n);
    return x;
}

void Cursor::keepPlaceOfCurrent() {
    // The random order does not depend on what an answer writes.
    if (m_shuffled) return;
    if (!m_db.isOpen() || m_pos < 0 || m_pos >= m_count || !reach(m_pos)) return;
    const Entry& e = m_window[static_cast<std::size_t>(m_pos - m_base)];
    // Only the first reading counts: a row kept already was read before any write.
    if (!m_kept.contains(e.key())) m_kept.insert(e.key(), e);
}

Cursor::~Cursor() { close(); }

bool Cursor::open(const Plan& plan) {
    close();
    m_plan = plan;
    m_error.clear();
    m_keyQueries = 0;
    // An order left to chance reads differently each time: the cursor gives it its own.
    m_shuffled = m_plan.shuffled || m_plan.orderBy.contains(QStringLiteral("random("), Qt::CaseInsensitive);
    m_terms.clear();
    m_desc.clear();
    const QString order = m_shuffled ? QString() : m_plan.orderBy;
    for (const QString& item : order.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList words = item.simplified().split(QLatin1Char(' '));
        const bool desc = words.size() == 2 && words[1].compare(QStringLiteral("DESC"), Qt::CaseInsensitive) == 0;
        const bool asc = words.size() == 2 && words[1].compare(QStringLiteral("ASC"), Qt::CaseInsensitive) == 0;
        if ((words.size() != 1 && !desc && !asc) || !KvoBiaoZhun::IsKnownColumn(words[0])) {
            m_error = QStringLiteral("unknown order: ") + item;
            return false;
        }
        m_terms << words[0];
        m_desc.push_back(desc);
    }
    m_terms << QStringLiteral("rowid");
    m_desc.push_back(false);

    m_db = KvoBiaoZhun::OpenLocal();
    if (!m_db.isOpen()) {
        m_error = m_db.lastError();
        m_db.close();
        return false;
    }
    m_count = m_plan.count;
    if (m_count < 0) {
        const db::Rows r = m_db.query(KvoQuestionStore::CountSelect(whereOf(m_plan.filter)), m_plan.filter.params);
        if (!r.ok() || r.size() != 1) {
            m_error = r.ok() ? QStringLiteral("no count") : r.error();
            m_db.close();
            return false;
        }
        m_count = static_cast<int>(r.scalar().toLongLong());
    }
    m_pos = m_count > 0 ? 0 : -1;
    if (m_count <= 0) {
        m_count = 0;
        return true;
    }
    m_parts = {};
    if (m_shuffled && !prepareShuffle()) {
        close();
        return false;
    }
    if (m_count <= 0) {
        m_count = 0;
        m_pos = -1;
        return true;
    }
    if (!reach(0) && !m_error.isEmpty()) {
        close();
        return false;
    }
    return true;
}

bool Cursor::prepareShuffle() {
    QRandomGenerator& random = *QRandomGenerator::global();
    const db::Rows bounds = m_db.query(KvoQuestionStore::RowIdBounds());
    if (!bounds.ok() || bounds.size() != 1) {
        m_error = bounds.ok() ? QStringLiteral("no row ids") : bounds.error();
        return false;
    }
    const qint64 lo = bounds[0].at(0).toLongLong(), hi = bounds[0].at(1).toLongLong();
    const qint64 span = bounds[0].at(0).isNull() ? 0 : hi - lo + 1;
    if (m_count > kDealtKeys && span > 0 && span / kSparsest <= m_count) {
        std::array<quint64, 6> keys;
        for (quint64& k : keys) k = random.generate64();
        m_lo = lo;
        m_permutation = Permutation(static_cast<quint64>(span), keys);
        // The whole table without a gap in its ids: every id is a question, none to look up.
        m_everyId = m_plan.filter.isEmpty() && span == m_count;
        return true;
    }
    // Small or thinly spread: the range's ids, read through the filter's index and shuffled.
    m_dealt.clear();
    const db::Rows ids = m_db.query(KvoQuestionStore::RowIdsSelect(whereOf(m_plan.filter)), m_plan.filter.params);
    if (!ids.ok()) {
        m_error = ids.error();
        return false;
    }
    m_dealt.reserve(ids.size());
    for (const db::Row& r : ids) m_dealt.push_back(r.at(0).toLongLong());
    std::shuffle(m_dealt.begin(), m_dealt.end(), random);
    m_count = static_cast<int>(m_dealt.size());
    return true;
}

bool Cursor::shuffledKeys(const Entry* from, bool forward, int n, std::vector<Entry>& out) {
    const bool dealt = m_permutation.size() == 0;
    const qint64 size = dealt ? static_cast<qint64>(m_dealt.size()) : static_cast<qint64>(m_permutation.size());
    const qint64 step = forward ? 1 : -1;
    qint64 next = from ? from->values.front().toLongLong() + step : (forward ? 0 : size - 1);
    if (dealt) {
        for (; n > 0 && next >= 0 && next < size; next += step, --n)
            out.push_back(Entry{{next, m_dealt[static_cast<std::size_t>(next)]}, 0});
        return true;
    }
    // The permutation's places in turn, their ids looked up a batch at a time: the ids the
    // range selects are its keys, in the permutation's order.
    const QString range = m_plan.filter.isEmpty() ? QString() : QStringLiteral(" AND (") + m_plan.filter.text + QLatin1Char(')');
    int found = 0;
    while (found < n && next >= 0 && next < size) {
        // At the share found so far, about the ids still needed and a quarter more.
        const double share = std::max(1.0 / kSparsest, double(m_count) / double(size));
        const int batch = std::clamp(static_cast<int>((n - found) / share * 1.25) + 8, 16, kIdsPerLookup);
        std::vector<std::pair<qint64, qint64>> places;  // place, id
        db::Params params;
        for (; static_cast<int>(places.size()) < batch && next >= 0 && next < size; next += step) {
            const qint64 id = m_lo + static_cast<qint64>(m_permutation.at(static_cast<quint64>(next)));
            places.emplace_back(next, id);
            params.push_back(id);
        }
        if (m_everyId) {
            for (const auto& [place, id] : places) {
                if (found >= n) break;
                out.push_back(Entry{{place, id}, 0});
                ++found;
            }
            if (found >= n) next = out.back().values.front().toLongLong() + step;
            continue;
        }
        params.insert(params.end(), m_plan.filter.params.begin(), m_plan.filter.params.end());
        ++m_keyQueries;
        const db::Rows r = m_db.query(
            KvoQuestionStore::RowIdsSelect(QStringLiteral(" WHERE rowid IN (") +
                                           QStringList(static_cast<int>(places.size()), QStringLiteral("?"))
                                               .join(QLatin1Char(',')) +
                                           QLatin1Char(')') + range),
            params);
        if (!r.ok()) {
            m_error = r.error();
            return false;
        }
        QSet<qint64> selected;
        for (const db::Row& row : r) selected.insert(row.at(0).toLongLong());
        for (const auto& [place, id] : places) {
            if (found >= n || !selected.contains(id)) continue;
            out.push_back(Entry{{place, id}, 0});
            ++found;
        }
        // The places beyond the last one taken are looked up again by the next call.
        if (found >= n) next = out.back().values.front().toLongLong() + step;
    }
    return true;
}

void Cursor::close() {
    m_db.close();
    m_window.clear();
    m_dealt.clear();
    m_dealt.shrink_to_fit();
    m_permutation = Permutation();
    m_lo = 0;
    m_everyId = false;
    m_kept.clear();
    m_cache.clear();
    m_lru.clear();
    m_count = 0;
    m_pos = -1;
    m_base = 0;
}

bool Cursor::readKeys(int part, const std::optional<Tuple>& from, bool forward, int n, std::vector<Entry>& out) {
    const Part& p = m_parts[static_cast<std::size_t>(part)];
    // The end the scan starts from is sought through the index, one query for each length of
    // the equal prefix; the other end of the part is a filter.
    const std::optional<Tuple>& seek = from ? from : (forward ? p.after : p.before);
    const std::optional<Tuple>& limit = forward ? p.before : p.after;
    const int terms = static_cast<int>(m_terms.size());

    QStringList select, orderBy;
    for (int i = 0; i < terms; ++i) {
        select << m_terms[i];
        orderBy << m_terms[i] + (forward != m_desc[static_cast<std::size_t>(i)] ? QStringLiteral(" ASC")
                                                                                : QStringLiteral(" DESC"));
    }
    // The far end as one condition: the keys on this side of it.
    QString limitText;
    db::Params limitParams;
    if (limit) {
        QStringList any;
        for (int j = 0; j < terms; ++j) {
            QStringList all;
            for (int i = 0; i < j; ++i) {
                all << m_terms[i] + QStringLiteral(" IS ?");
                limitParams.push_back((*limit)[static_cast<std::size_t>(i)]);
            }
            const QString b = beyond(m_terms[j], (*limit)[static_cast<std::size_t>(j)],
                                     forward == m_desc[static_cast<std::size_t>(j)], limitParams);
            if (b.isEmpty()) {
                limitParams.resize(limitParams.size() - static_cast<std::size_t>(j));
                continue;
            }
            all << b;
            any << QStringLiteral("(") + all.join(QStringLiteral(" AND ")) + QLatin1Char(')');
        }
        limitText = any.isEmpty() ? QStringLiteral("0") : any.join(QStringLiteral(" OR "));
    }

    // The rows as the database orders them now, without the rows whose place is kept.
    std::vector<Entry> got;
    auto run = [&](const QString& seekText, const db::Params& seekParams, int want) {
        QStringList where;
        db::Params params;
        if (!m_plan.filter.isEmpty()) {
            where << QStringLiteral("(") + m_plan.filter.text + QLatin1Char(')');
            params = m_plan.filter.params;
        }
        if (!seekText.isEmpty()) {
            where << seekText;
            params.insert(params.end(), seekParams.begin(), seekParams.end());
        }
        if (!limitText.isEmpty()) {
            where << QStringLiteral("(") + limitText + QLatin1Char(')');
            params.insert(params.end(), limitParams.begin(), limitParams.end());
        }
        // As many more as rows kept could be dropped from the page.
        params.push_back(want + static_cast<int>(m_kept.size()));
        ++m_keyQueries;
        const db::Rows r = m_db.query(
            KvoQuestionStore::KeysSelect(
                select.join(QStringLiteral(", ")),
                where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")),
                orderBy.join(QStringLiteral(", "))) +
                QStringLiteral(" LIMIT ?"),
            params);
        if (!r.ok()) {
            m_error = r.error();
            return false;
        }
        for (const db::Row& row : r) {
            Entry e{row.values(), part};
            if (!m_kept.contains(e.key())) got.push_back(std::move(e));
        }
        return true;
    };

    const std::size_t target = static_cast<std::size_t>(n);
    if (!seek) {
        if (!run({}, {}, n)) return false;
    }
    // After the key: the same values up to term j, then beyond it at term j; the longest
    // prefix first, since its keys come first.
    for (int j = terms - 1; seek && j >= 0 && got.size() < target; --j) {
        db::Params params;
        QStringList all;
        for (int i = 0; i < j; ++i) {
            all << m_terms[i] + QStringLiteral(" IS ?");
            params.push_back((*seek)[static_cast<std::size_t>(i)]);
        }
        const db::Value& v = (*seek)[static_cast<std::size_t>(j)];
        const QString& term = m_terms[j];
        // Each a condition the index can seek: "below v or empty" as one would scan the index
        // down to v, so the empty values, which come last going down, are a query of their own.
        std::vector<std::pair<QString, bool>> steps;  // the condition, whether it takes v
        if (forward != m_desc[static_cast<std::size_t>(j)])
            steps.push_back(v.isNull() ? std::pair{term + QStringLiteral(" IS NOT NULL"), false}
                                       : std::pair{term + QStringLiteral(" > ?"), true});
        else if (!v.isNull())
            steps = {{term + QStringLiteral(" < ?"), true}, {term + QStringLiteral(" IS NULL"), false}};
        for (const auto& [condition, takesValue] : steps) {
            if (got.size() >= target) break;
            db::Params stepParams = params;
            if (takesValue) stepParams.push_back(v);
            const QStringList stepAll = QStringList(all) << condition;
            if (!run(stepAll.join(QStringLiteral(" AND ")), stepParams, static_cast<int>(target - got.size())))
                return false;
        }
    }

    // The kept rows of this stretch beyond the start of the scan, merged in by their kept values.
    std::vector<Entry> kept;
    for (const Entry& e : std::as_const(m_kept)) {
        if (e.part != part || (p.after && compare(e.values, *p.after) <= 0) ||
            (p.before && compare(e.values, *p.before) >= 0))
            continue;
        if (from && (forward ? compare(e.values, *from) <= 0 : compare(e.values, *from) >= 0)) continue;
        kept.push_back(e);
    }
    auto inScan = [&](const Entry& a, const Entry& b) {
        const int c = compare(a.values, b.values);
        return forward ? c < 0 : c > 0;
    };
    std::sort(kept.begin(), kept.end(), inScan);
    std::vector<Entry> merged;
    merged.reserve(got.size() + kept.size());
    std::merge(std::make_move_iterator(got.begin()), std::make_move_iterator(got.end()),
               std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()), std::back_inserter(merged),
               inScan);
    if (merged.size() > target) merged.resize(target);
    for (Entry& e : merged) out.push_back(std::move(e));
    return true;
}

bool Cursor::stepKeys(const Entry* from, bool forward, int n, std::vector<Entry>& out) {
    if (m_shuffled) return shuffledKeys(from, forward, n, out);
    int part = from ? from->part : (forward ? 0 : parts() - 1);
    std::optional<Tuple> at;
    if (from) at = from->values;
    const std::size_t target = out.size() + static_cast<std::size_t>(n);
    while (out.size() < target) {
        if (!readKeys(part, at, forward, static_cast<int>(target - out.size()), out)) return false;
        part += forward ? 1 : -1;
        if (part < 0 || part >= parts()) break;
        at.reset();
    }
    return true;
}

bool Cursor::reach(int position) {
    const int front = m_base, back = m_base + static_cast<int>(m_window.size()) - 1;
    if (!m_window.empty() && position >= front && position <= back) return true;
    // The nearest place whose key is known: the window's ends, the start or the end.
    int distance = position + 1;
    bool forward = true;
    std::optional<Entry> from;
    if (m_count - position < distance) {
        distance = m_count - position;
        forward = false;
    }
    if (!m_window.empty() && position > back && position - back <= distance) {
        distance = position - back;
        forward = true;
        from = m_window.back();
    } else if (!m_window.empty() && position < front && front - position <= distance) {
        distance = front - position;
        forward = false;
        from = m_window.front();
    }
    if (!from) {
        m_window.clear();
        m_base = forward ? 0 : m_count;
    }
    while (distance > 0) {
        const int n = std::min(kJumpKeys, std::max(kPageKeys, distance));
        std::vector<Entry> got;
        if (!stepKeys(from ? &*from : nullptr, forward, n, got)) return false;
        if (got.empty()) return false;  // fewer rows than were counted
        for (Entry& e : got) {
            if (forward) {
                m_window.push_back(std::move(e));
                if (static_cast<int>(m_window.size()) > kWindowKeys) {
                    m_window.pop_front();
                    ++m_base;
                }
            } else {
                m_window.push_front(std::move(e));
                --m_base;
                if (static_cast<int>(m_window.size()) > kWindowKeys) m_window.pop_back();
            }
        }
        if (static_cast<int>(got.size()) < std::min(n, distance)) return false;
        distance -= static_cast<int>(got.size());
        from = forward ? m_window.back() : m_window.front();
    }
    return position >= m_base && position < m_base + static_cast<int>(m_window.size());
}

qint64 Cursor::keyAt(int position) {
    if (!reach(position)) return 0;
    return m_window[static_cast<std::size_t>(position - m_base)].key();
}

bool Cursor::moveTo(int position) {
    if (m_count == 0) {
        m_pos = position < 0 ? -1 : 0;
        return false;
    }
    if (position < 0) {
        m_pos = -1;
        return false;
    }
    if (position >= m_count) {
        m_pos = m_count;
        return false;
    }
    m_pos = position;
    return true;
}

bool Cursor::fetchAround(int position) {
    // The row asked for and the next few (a few before it too) whose keys are held already.
    QHash<qint64, QList<int>> wanted;
    db::Params keys;
    auto want = [&](int p, bool mustRead) {
        if (p < 0 || p >= m_count || (p != position && m_cache.contains(p))) return;
        qint64 key = 0;
        if (mustRead) {
            key = keyAt(p);
        } else {
            if (p < m_base || p >= m_base + static_cast<int>(m_window.size())) return;
            key = m_window[static_cast<std::size_t>(p - m_base)].key();
        }
        if (key == 0) return;
        if (!wanted.contains(key)) keys.push_back(key);
        wanted[key].push_back(p);
    };
    want(position, true);
    if (keys.empty()) return m_error.isEmpty();
    // The first question shown after opening is read alone: on a large bank each row read
    // ahead is a read of its own pages, and the learner waits for the first one only.
    if (!m_cache.isEmpty()) {
        for (int p = position + 1; p < position + kPageRows; ++p) want(p, false);
        for (int p = position - 1; p >= position - kPageRows / 4; --p) want(p, false);
    }
    db::Rows r =
        m_db.query(KvoQuestionStore::RowsWithIds(m_plan.columns, kRowidAlias, static_cast<int>(keys.size())), keys);
    if (!r.ok()) {
        m_error = r.error();
        return false;
    }
    QStringList names = r.columns()->names();
    names.removeLast();
    auto cols = std::make_shared<const db::Columns>(names);
    for (db::Row& row : r.rows()) {
        const auto it = wanted.constFind(row.at(row.size() - 1).toLongLong());
        if (it == wanted.constEnd()) continue;
        std::vector<db::Value> values = std::move(row.values());
        values.pop_back();
        for (const int p : it.value()) {
            m_cache.insert(p, db::Row(cols, values));
            m_lru.push_back(p);
        }
    }
    while (m_cache.size() > kCacheRows && !m_lru.empty()) {
        const int old = m_lru.front();
        m_lru.pop_front();
        if (old != position) m_cache.remove(old);
    }
    return true;
}

const db::Row& Cursor::current() {
    if (!m_db.isOpen() || m_pos < 0 || m_pos >= m_count) return m_empty;
    auto it = m_cache.constFind(m_pos);
    if (it == m_cache.constEnd()) {
        if (!fetchAround(m_pos)) return m_empty;
        it = m_cache.constFind(m_pos);
        // A row deleted since the keys were read reads as empty.
        if (it == m_cache.constEnd()) return m_empty;
    }
    return it.value();
}

}  // namespace KvoStudyRange
