#include "core/KvoStudyRange.h"

#include "core/KvoBiaoZhun.h"
#include "core/KvoLocal.h"
#include "core/KvoPaperStore.h"
#include "core/KvoQuestionStore.h"
#include "core/db/Clause.h"

#include <QRandomGenerator>

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace KvoStudyRange {

bool CountRange(const db::Clause& filter, Counts& out, bool withPapers) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    return db.isOpen() && CountRange(db, filter, out, withPapers);
}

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

QStringList PaperChoices() {
    KvoLocal::LoadPaperList();
    const KvoLocal::PaperListTable& list = KvoLocal::PaperList;
    QStringList rows{QStringLiteral(" -").repeated(20)};
    for (int i = 1; i <= list.count; ++i)
        rows << QStringLiteral("%1道 - ").arg(list.总题数.value(i), 3, 10, QLatin1Char('0')) + list.名称.value(i);
    return rows;
}

// ---------------------------------------------------------------------------------------------
// The study cursor

namespace {

const QString kRowidAlias = QStringLiteral("zv_rowid");

// The hold of the tests (HoldBackgroundReading) and its wake-up.
std::mutex holdMutex;
std::condition_variable holdChanged;
bool backgroundHeld = false;

quint64 mix(quint64 x) {
    // splitmix64's finaliser: every bit of the input moves every bit of the output.
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

QString whereOf(const db::Clause& filter) {
    return filter.isEmpty() ? QString() : QStringLiteral(" WHERE (") + filter.text + QLatin1Char(')');
}

bool bindRaw(sqlite3_stmt* st, const db::Params& params, std::vector<QByteArray>& keep) {
    if (sqlite3_bind_parameter_count(st) != static_cast<int>(params.size())) return false;
    for (int i = 0; i < static_cast<int>(params.size()); ++i) {
        const db::Value& v = params[static_cast<std::size_t>(i)];
        int rc = SQLITE_OK;
        switch (v.type()) {
        case db::Value::Type::Null: rc = sqlite3_bind_null(st, i + 1); break;
        case db::Value::Type::Integer: rc = sqlite3_bind_int64(st, i + 1, v.toLongLong()); break;
        case db::Value::Type::Real: rc = sqlite3_bind_double(st, i + 1, v.toDouble()); break;
        case db::Value::Type::Text: {
            const QByteArray& t = keep.emplace_back(v.toString().toUtf8());
            rc = sqlite3_bind_text(st, i + 1, t.constData(), static_cast<int>(t.size()), SQLITE_STATIC);
            break;
        }
        case db::Value::Type::Bytes: {
            const QByteArray& b = keep.emplace_back(v.toBytes());
            rc = sqlite3_bind_blob(st, i + 1, b.isEmpty() ? "" : b.constData(), static_cast<int>(b.size()),
                                   SQLITE_STATIC);
            break;
        }
        }
        if (rc != SQLITE_OK) return false;
    }
    return true;
}

}  // namespace

void Cursor::HoldBackgroundReading(bool hold) {
    {
        std::lock_guard<std::mutex> lock(holdMutex);
        backgroundHeld = hold;
    }
    holdChanged.notify_all();
}

Cursor::~Cursor() { close(); }

QString Cursor::selectKeys(bool backwards) const {
    // The random order maps its positions onto the narrowest index of the table; the other
    // orders end with the rowid so that the order of the keys is total.
    if (backwards)
        return KvoQuestionStore::KeysSelect(whereOf(m_plan.filter), QStringLiteral("随机数 DESC, rowid DESC"));
    QString order = m_plan.shuffled ? QStringLiteral("随机数, rowid")
                                    : (m_plan.orderBy.trimmed().isEmpty() ? QStringLiteral("rowid")
                                                                          : m_plan.orderBy + QStringLiteral(", rowid"));
    return KvoQuestionStore::KeysSelect(whereOf(m_plan.filter), order);
}

bool Cursor::open(const Plan& plan) {
    close();
    m_plan = plan;
    // An order left to chance reads differently each time: the cursor gives it its own.
    if (m_plan.orderBy.contains(QStringLiteral("random("), Qt::CaseInsensitive)) m_plan.shuffled = true;
    m_stop = false;
    m_released = false;
    m_done = false;
    m_loaded = 0;
    m_error.clear();
    m_workerError.clear();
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
        m_done = true;
        return true;
    }
    m_keys.assign(static_cast<std::size_t>(m_count), 0);
    if (m_plan.shuffled) {
        m_halfBits = 0;
        while ((quint64{1} << (2 * m_halfBits)) < static_cast<quint64>(m_count)) ++m_halfBits;
        m_domain = quint64{1} << (2 * m_halfBits);
        for (quint64& k : m_roundKeys) k = QRandomGenerator::system()->generate64();
        m_upFront = 0;
    } else {
        // The first keys of the order, so that the first questions show at once.
        db::Params params = m_plan.filter.params;
        params.push_back(kFirstKeys);
        const db::Rows r = m_db.query(selectKeys() + QStringLiteral(" LIMIT ?"), params);
        if (!r.ok()) {
            m_error = r.error();
            m_db.close();
            return false;
        }
        m_upFront = std::min(static_cast<int>(r.size()), m_count);
        for (int i = 0; i < m_upFront; ++i)
            m_keys[static_cast<std::size_t>(i)] = r[static_cast<std::size_t>(i)].at(0).toLongLong();
        m_loaded = m_upFront;
        if (m_upFront < kFirstKeys) {
            // All of the range: nothing left for a worker.
            m_done = true;
            return true;
        }
    }
    // The worker's connection is opened here, on the window's thread, and only used by the
    // worker until it is joined.
    m_worker = KvoBiaoZhun::OpenLocal();
    if (!m_worker.isOpen()) {
        m_error = m_worker.lastError();
        close();
        return false;
    }
    m_thread = std::thread(&Cursor::readInBackground, this);
    return true;
}

void Cursor::close() {
    m_stop = true;
    releaseHold();
    if (m_thread.joinable()) m_thread.join();
    m_worker.close();
    m_db.close();
    std::vector<qint64>().swap(m_keys);
    m_cache.clear();
    m_lru.clear();
    m_count = 0;
    m_pos = -1;
    m_upFront = 0;
    m_loaded = 0;
}

void Cursor::releaseHold() {
    {
        // Under the lock: the worker cannot miss it between its check and its wait.
        std::lock_guard<std::mutex> lock(holdMutex);
        m_released = true;
    }
    holdChanged.notify_all();
}

void Cursor::readInBackground() {
    {
        std::unique_lock<std::mutex> lock(holdMutex);
        holdChanged.wait(lock, [this] { return !backgroundHeld || m_released.load(); });
    }
    // One statement over the index (about a second for a million keys): it reads one snapshot
    // of the order; a write of the view meanwhile (an answer counted) waits for it within the
    // busy timeout.
    sqlite3* h = m_worker.handle();
    const QByteArray sql = selectKeys().toUtf8();
    sqlite3_stmt* st = nullptr;
    std::vector<QByteArray> keep;
    int rc = sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
    if (rc == SQLITE_OK && !bindRaw(st, m_plan.filter.params, keep)) rc = SQLITE_MISUSE;
    int n = 0;
    while (rc == SQLITE_OK && !m_stop.load(std::memory_order_relaxed)) {
        const int step = sqlite3_step(st);
        if (step == SQLITE_DONE) break;
        if (step != SQLITE_ROW) {
            rc = step;
            break;
        }
        // More rows than were counted: the range grew since; the count stays as shown.
        if (n >= m_count) break;
        if (n >= m_upFront) m_keys[static_cast<std::size_t>(n)] = sqlite3_column_int64(st, 0);
        ++n;
        if ((n & 1023) == 0) m_loaded.store(n, std::memory_order_release);
    }
    if (rc != SQLITE_OK) m_workerError = QString::fromUtf8(sqlite3_errmsg(h));
    sqlite3_finalize(st);
    m_loaded.store(std::max(n, m_upFront), std::memory_order_release);
    m_done.store(true, std::memory_order_release);
}

void Cursor::waitForKeys() {
    releaseHold();
    if (m_thread.joinable()) m_thread.join();
    if (!m_workerError.isEmpty()) m_error = m_workerError;
}

quint64 Cursor::permute(quint64 position) const {
    // A balanced Feistel network is a bijection of [0, domain); walking its cycle until the
    // value falls below count keeps it a bijection of [0, count).
    const quint64 mask = (quint64{1} << m_halfBits) - 1;
    quint64 x = position;
    do {
        quint64 left = x >> m_halfBits, right = x & mask;
        for (const quint64 k : m_roundKeys) {
            const quint64 next = left ^ (mix(right ^ k) & mask);
            left = right;
            right = next;
        }
        x = (left << m_halfBits) | right;
    } while (x >= static_cast<quint64>(m_count));
    return x;
}

qint64 Cursor::keyAt(int position) {
    const int index = m_plan.shuffled ? static_cast<int>(permute(static_cast<quint64>(position))) : position;
    if (index < m_loaded.load(std::memory_order_acquire)) return m_keys[static_cast<std::size_t>(index)];
    if (m_done.load(std::memory_order_acquire)) return 0;  // fewer rows than were counted
    if (!m_plan.shuffled) {
        // An order the view may change as it writes answers (难点) is read once, by the worker:
        // a jump past its progress waits for it.
        waitForKeys();
        return index < m_loaded.load() ? m_keys[static_cast<std::size_t>(index)] : 0;
    }
    // The index order of the random study is one the view never writes: the key alone, counted
    // from the nearer end of the index.
    db::Params params = m_plan.filter.params;
    const bool fromEnd = index >= m_count / 2;
    params.push_back(fromEnd ? m_count - 1 - index : index);
    const db::Rows r = m_db.query(selectKeys(fromEnd) + QStringLiteral(" LIMIT 1 OFFSET ?"), params);
    if (!r.ok()) m_error = r.error();
    return r.ok() && r.size() == 1 ? r.scalar().toLongLong() : 0;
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
    // The row asked for and the next few (a few before it too) whose keys are there already.
    QHash<qint64, QList<int>> wanted;
    db::Params keys;
    auto want = [&](int p, bool mustRead) {
        if (p < 0 || p >= m_count || (p != position && m_cache.contains(p))) return;
        qint64 key = 0;
        if (mustRead) {
            key = keyAt(p);
        } else {
            const int index = m_plan.shuffled ? static_cast<int>(permute(static_cast<quint64>(p))) : p;
            if (index >= m_loaded.load(std::memory_order_acquire)) return;
            key = m_keys[static_cast<std::size_t>(index)];
        }
        if (key == 0) return;
        if (!wanted.contains(key)) keys.push_back(key);
        wanted[key].push_back(p);
    };
    want(position, true);
    if (keys.empty()) return m_error.isEmpty();
    for (int p = position + 1; p < position + kPageRows; ++p) want(p, false);
    for (int p = position - 1; p >= position - kPageRows / 4; --p) want(p, false);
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
