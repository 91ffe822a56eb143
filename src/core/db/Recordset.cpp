/*
 * Keeps a query's row keys in a compact in-memory list and walks a cursor over them, reading full
 * rows from the database only a page at a time. open() stores the Db pointer and plan, then
 * requery() streams the keys through queryColumn into KeyList and resets the row cache. current()
 * fills a bounded, least-recently-filled cache of rows by position via fetchPage. update, addNew
 * and remove write through the same Db: with Lock::Pessimistic a transaction opened by
 * lockCurrent() stays open until a write commits it or unlock() rolls it back.
 */
#include "core/db/Recordset.h"

#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cstring>

namespace db {

namespace {
// Added as the last column of every page query so each returned row can be matched back to its
// key's position; fetchPage strips it again before caching.
const QString kKeyAlias = QStringLiteral("zv_rskey");

// Wraps a column name in double quotes, doubling any inner quote: a"b becomes "a""b". Only
// caller-given column names pass through here; the plan's table, key column, where and order text
// are spliced in as written.
QString quoted(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Text form of a key, used to match keys read at different times; Null gives an empty string.
QString keyText(const Value& v) { return v.isNull() ? QString() : v.toString(); }

// Copies the value's bytes in host layout; readRaw copies them back with memcpy because an entry's
// offset in the buffer need not be aligned.
template <class T>
void appendRaw(std::string& out, const T& v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}
template <class T>
T readRaw(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
}  // namespace

// Swapping with empty temporaries frees the capacity, which clear() on the containers would keep.
void Recordset::KeyList::clear() {
    // Released, not only emptied: a closed cursor keeps no memory of a large selection.
    std::string().swap(m_bytes);
    std::vector<std::size_t>().swap(m_at);
}

// Each entry records its start offset in m_at, then one type byte, then 8 bytes for Integer or
// Real, or an 8-byte length followed by the bytes for Text and Bytes. Example: text "ab" at offset
// 0 takes 1+8+2 = 11 bytes, so the next entry starts at 11. A view with non-null data is stored
// directly as Text without building a Value; LocalDb::queryColumn passes that for text columns and
// a null view with a Value otherwise.
void Recordset::KeyList::append(QByteArrayView text, const Value& value) {
    m_at.push_back(m_bytes.size());
    if (text.data()) {
        m_bytes.push_back(static_cast<char>(Value::Type::Text));
        appendRaw(m_bytes, static_cast<qint64>(text.size()));
        m_bytes.append(text.data(), static_cast<std::size_t>(text.size()));
        return;
    }
    m_bytes.push_back(static_cast<char>(value.type()));
    switch (value.type()) {
    case Value::Type::Null: break;
    case Value::Type::Integer: appendRaw(m_bytes, value.toLongLong()); break;
    case Value::Type::Real: appendRaw(m_bytes, value.toDouble()); break;
    case Value::Type::Text:
    case Value::Type::Bytes: {
        const QByteArray b = value.toBytes();
        appendRaw(m_bytes, static_cast<qint64>(b.size()));
        m_bytes.append(b.constData(), static_cast<std::size_t>(b.size()));
        break;
    }
    }
}

// Reads the type byte at entry i's offset, then its payload; i is not checked here, so callers
// keep 0 <= i < count().
Value Recordset::KeyList::at(int i) const {
    const char* p = m_bytes.data() + m_at[static_cast<std::size_t>(i)];
    const auto type = static_cast<Value::Type>(*p++);
    switch (type) {
    case Value::Type::Null: return {};
    case Value::Type::Integer: return readRaw<qint64>(p);
    case Value::Type::Real: return readRaw<double>(p);
    case Value::Type::Text: return QString::fromUtf8(p + sizeof(qint64), readRaw<qint64>(p));
    case Value::Type::Bytes: return QByteArray(p + sizeof(qint64), readRaw<qint64>(p));
    }
    return {};
}

Recordset::~Recordset() { close(); }

// Keeps only a pointer to db, so the Db must outlive the open recordset. On a failed requery m_db
// is cleared and later calls refuse to work.
bool Recordset::open(Db& db, RecordsetQuery plan, Lock lock) {
    close();
    m_db = &db;
    m_plan = std::move(plan);
    m_lock = lock;
    if (!requery()) {
        m_db = nullptr;
        return false;
    }
    return true;
}

// unlock() runs first because it needs m_db to roll back a held lock.
void Recordset::close() {
    unlock();
    m_db = nullptr;
    m_keys.clear();
    m_cache.clear();
    m_lru.clear();
    m_pos = -1;
}

// Builds SELECT key FROM table [WHERE ...] [ORDER BY ...]; only values go through params.
// Positions change with every read, so the row cache is emptied too.
bool Recordset::requery() {
    if (!m_db) return false;
    QString sql = QStringLiteral("SELECT ") + m_plan.keyColumn + QStringLiteral(" FROM ") + m_plan.table;
    if (!m_plan.where.trimmed().isEmpty()) sql += QStringLiteral(" WHERE ") + m_plan.where;
    if (!m_plan.orderBy.trimmed().isEmpty()) sql += QStringLiteral(" ORDER BY ") + m_plan.orderBy;
    m_keys.clear();
    if (!m_db->queryColumn(sql, m_plan.params,
                           [this](QByteArrayView text, Value&& key) { m_keys.append(text, key); })) {
        m_error = m_db->lastError();
        m_keys.clear();
        return false;
    }
    // A uniform shuffle from the system's random source, new for every read of the keys.
    if (m_plan.shuffled) m_keys.shuffle(*QRandomGenerator::global());
    m_cache.clear();
    m_lru.clear();
    // The cursor lands on the first row, or -1 when the query gave no keys.
    m_pos = m_keys.empty() ? -1 : 0;
    m_error.clear();
    return true;
}

// Out-of-range positions clamp to -1 (before the first) or count() (after the last) and return
// false. Example with 10 keys: moveTo(12) leaves m_pos at 10. With no keys any non-negative
// position gives 0, which equals count().
bool Recordset::moveTo(int position) {
    if (m_keys.empty()) {
        m_pos = position < 0 ? -1 : 0;
        return false;
    }
    if (position < 0) {
        m_pos = -1;
        return false;
    }
    if (position >= count()) {
        m_pos = count();
        return false;
    }
    m_pos = position;
    return true;
}

Value Recordset::key() const {
    if (m_pos < 0 || m_pos >= count()) return {};
    return m_keys.at(m_pos);
}

// For n = 3: SELECT columns, key AS zv_rskey FROM table WHERE key IN (?,?,?).
QString Recordset::selectByKeys(int n) const {
    QString marks;
    for (int i = 0; i < n; ++i) marks += (i ? QStringLiteral(",?") : QStringLiteral("?"));
    return QStringLiteral("SELECT ") + m_plan.columns + QStringLiteral(", ") + m_plan.keyColumn +
           QStringLiteral(" AS ") + kKeyAlias + QStringLiteral(" FROM ") + m_plan.table + QStringLiteral(" WHERE ") +
           m_plan.keyColumn + QStringLiteral(" IN (") + marks + QLatin1Char(')');
}

// The window starts a quarter page before the asked row, clamped to the key list. With a page of
// 100 rows and 1,000 keys, position 500 reads 475 to 574, position 990 reads 900 to 999, and
// position 10 reads 0 to 99.
bool Recordset::fetchPage(int position) {
    // A page starts a little before the row asked for, so that stepping back also hits the cache.
    const int first = std::max(0, std::min(position - kPageSize / 4, count() - kPageSize));
    const int last = std::min(count(), first + kPageSize);
    Params keys;
    QHash<QString, int> wanted;
    for (int p = first; p < last; ++p) {
        // Rows already cached are not read again, but the asked position always is.
        if (m_cache.contains(p) && p != position) continue;
        keys.push_back(m_keys.at(p));
        // Keys with the same text collapse to the last position that has it.
        wanted.insert(keyText(keys.back()), p);
    }
    Rows r = m_db->query(selectByKeys(static_cast<int>(keys.size())), keys);
    if (!r.ok()) {
        m_error = r.error();
        return false;
    }
    ++m_fetches;
    // The rows without the key alias that was added to map them back.
    QStringList names = r.columns()->names();
    // The alias is the last selected column, so dropping the last name removes it.
    names.removeLast();
    auto cols = std::make_shared<const Columns>(names);
    for (Row& row : r.rows()) {
        // A returned key not in the wanted set is ignored.
        auto it = wanted.constFind(keyText(row.at(row.size() - 1)));
        if (it == wanted.constEnd()) continue;
        // The values move into the cache: the result is not used again.
        std::vector<Value>& values = row.values();
        values.pop_back();
        m_cache.insert(it.value(), Row(cols, std::move(values)));
        m_lru.push_back(it.value());
    }
    // Evicts the oldest filled positions until the cache is within kCacheRows; the asked row is
    // never removed, even when its list entry is taken.
    while (static_cast<int>(m_cache.size()) > kCacheRows && !m_lru.empty()) {
        const int old = m_lru.front();
        m_lru.pop_front();
        if (old != position) m_cache.remove(old);
    }
    return true;
}

// The next current() on this position reads the row from the database again.
void Recordset::forget(int position) {
    m_cache.remove(position);
    m_lru.remove(position);
}

// The returned reference points into the cache or m_empty; a later fetch can evict or move the
// cached row, so callers copy what they keep.
const Row& Recordset::current() {
    if (!m_db || m_pos < 0 || m_pos >= count()) return m_empty;
    auto it = m_cache.constFind(m_pos);
    if (it == m_cache.constEnd()) {
        if (!fetchPage(m_pos)) return m_empty;
        it = m_cache.constFind(m_pos);
        // A row deleted by someone else since the keys were read reads as empty.
        if (it == m_cache.constEnd()) return m_empty;
    }
    return it.value();
}

// Asks the database which keys within the plan's filter have column equal to value, using the Db's
// null-safe comparison, then scans the key list from the cursor so the match follows the
// recordset's order; the current row itself is included. The column is checked against a row
// already read; with nothing cached the check fails. No match leaves the cursor at count() going
// forward or -1 going backward.
bool Recordset::find(const QString& column, const Value& value, bool forward) {
    if (!m_db) return false;
    const Row& row = current();
    const Row& probe = row.empty() ? (m_cache.isEmpty() ? m_empty : m_cache.constBegin().value()) : row;
    if (probe.indexOf(column) < 0) {
        m_error = QStringLiteral("no such column: ") + column;
        return false;
    }
    QString sql = QStringLiteral("SELECT ") + m_plan.keyColumn + QStringLiteral(" FROM ") + m_plan.table +
                  QStringLiteral(" WHERE ");
    if (!m_plan.where.trimmed().isEmpty()) sql += QLatin1Char('(') + m_plan.where + QStringLiteral(") AND ");
    sql += quoted(column) + m_db->nullSafeEquals() + QLatin1Char('?');
    Params params = m_plan.params;
    params.push_back(value);
    Rows r = m_db->query(sql, params);
    if (!r.ok()) {
        m_error = r.error();
        return false;
    }
    QSet<QString> hits;
    for (const Row& k : r) hits.insert(keyText(k.at(0)));
    // A cursor at -1 starts at 0; one at count() starts at the last row.
    const int start = std::clamp(m_pos, 0, std::max(0, count() - 1));
    if (forward) {
        for (int p = start; p < count(); ++p)
            if (hits.contains(keyText(m_keys.at(p)))) return moveTo(p);
        m_pos = count();
    } else {
        for (int p = start; p >= 0; --p)
            if (hits.contains(keyText(m_keys.at(p)))) return moveTo(p);
        m_pos = -1;
    }
    return false;
}

// begin() opens the transaction; on PostgreSQL SELECT ... FOR UPDATE also locks the row and
// confirms it still exists. The transaction stays open until update or remove commits it or unlock
// rolls it back.
bool Recordset::lockCurrent() {
    if (!m_db || m_lock != Lock::Pessimistic || m_pos < 0 || m_pos >= count()) return false;
    if (m_locked) return true;
    if (!m_db->begin()) {
        m_error = m_db->lastError();
        return false;
    }
    if (m_db->dialect() == Db::Dialect::PostgreSQL) {
        Rows r = m_db->query(QStringLiteral("SELECT ") + m_plan.keyColumn + QStringLiteral(" FROM ") + m_plan.table +
                                 QStringLiteral(" WHERE ") + m_plan.keyColumn + QStringLiteral(" = ? FOR UPDATE"),
                             {key()});
        if (!r.ok() || r.empty()) {
            m_error = r.ok() ? QStringLiteral("the row no longer exists") : r.error();
            m_db->rollback();
            return false;
        }
    }
    m_locked = true;
    forget(m_pos);  // read it again under the lock
    return true;
}

// Rolling back discards anything written since lockCurrent that was not committed.
void Recordset::unlock() {
    if (m_locked && m_db) m_db->rollback();
    m_locked = false;
}

// Optimistic check: the WHERE clause requires the key and every column value read to be unchanged,
// and only exactly one changed row counts as success. Example: changes {score: 5} on a row read as
// (name "a", score 3) binds 5, the key, "a", 3.
bool Recordset::update(const QHash<QString, Value>& changes) {
    if (!m_db || m_lock == Lock::ReadOnly) {
        m_error = QStringLiteral("the recordset is read-only");
        return false;
    }
    if (m_lock == Lock::Pessimistic && !m_locked && !lockCurrent()) return false;
    const Row original = current();
    if (original.empty()) {
        m_error = QStringLiteral("no current row");
        unlock();
        return false;
    }
    // With no changes the lock is released and nothing is written.
    if (changes.isEmpty()) {
        unlock();
        return true;
    }
    QString sql = QStringLiteral("UPDATE ") + m_plan.table + QStringLiteral(" SET ");
    Params params;
    bool first = true;
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it) {
        if (original.indexOf(it.key()) < 0) {
            m_error = QStringLiteral("no such column: ") + it.key();
            unlock();
            return false;
        }
        sql += (first ? QString() : QStringLiteral(", ")) + quoted(it.key()) + QStringLiteral(" = ?");
        params.push_back(it.value());
        first = false;
    }
    sql += QStringLiteral(" WHERE ") + m_plan.keyColumn + QStringLiteral(" = ?");
    params.push_back(key());
    // The row must still hold every value that was read: otherwise someone changed it.
    const QStringList& names = original.columns()->names();
    for (int i = 0; i < names.size(); ++i) {
        sql += QStringLiteral(" AND ") + quoted(names[i]) + m_db->nullSafeEquals() + QLatin1Char('?');
        params.push_back(original.at(i));
    }
    const qint64 n = m_db->exec(sql, params);
    // 0 means the WHERE clause matched nothing: the row was changed or deleted since it was read.
    if (n != 1) {
        m_error = n < 0 ? m_db->lastError()
                        : QStringLiteral("the row was changed or deleted by another user since it was read");
        if (m_locked) {
            m_db->rollback();
            m_locked = false;
        }
        return false;
    }
    if (m_locked) {
        m_locked = false;
        if (!m_db->commit()) {
            m_error = m_db->lastError();
            forget(m_pos);
            return false;
        }
    }
    // Dropped from the cache so the next current() shows the values as stored.
    forget(m_pos);
    return true;
}

// The key comes from values when a column there matches the key column case-insensitively;
// otherwise it is read back with RETURNING on PostgreSQL, or by rowid elsewhere. The new key is
// appended at the end whatever the plan's order or filter, and the cursor moves onto it.
bool Recordset::addNew(const QHash<QString, Value>& values) {
    if (!m_db || m_lock == Lock::ReadOnly) {
        m_error = QStringLiteral("the recordset is read-only");
        return false;
    }
    QString cols, marks;
    Params params;
    Value newKey;
    bool keyGiven = false;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        cols += (cols.isEmpty() ? QString() : QStringLiteral(", ")) + quoted(it.key());
        marks += (marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?"));
        params.push_back(it.value());
        if (it.key().compare(m_plan.keyColumn, Qt::CaseInsensitive) == 0) {
            newKey = it.value();
            keyGiven = true;
        }
    }
    QString sql =
        QStringLiteral("INSERT INTO ") + m_plan.table +
        (cols.isEmpty() ? QStringLiteral(" DEFAULT VALUES")
                        : QStringLiteral(" (") + cols + QStringLiteral(") VALUES (") + marks + QLatin1Char(')'));
    if (m_db->dialect() == Db::Dialect::PostgreSQL && !keyGiven) {
        Rows r = m_db->query(sql + QStringLiteral(" RETURNING ") + m_plan.keyColumn, params);
        if (!r.ok() || r.empty()) {
            m_error = r.ok() ? QStringLiteral("no key returned") : r.error();
            return false;
        }
        newKey = r.scalar();
    } else {
        if (m_db->exec(sql, params) != 1) {
            m_error = m_db->lastError();
            return false;
        }
        if (!keyGiven) {
            // last_insert_rowid() belongs to the connection, so this reads the row this exec just
            // inserted.
            Rows r = m_db->query(QStringLiteral("SELECT ") + m_plan.keyColumn + QStringLiteral(" FROM ") +
                                 m_plan.table + QStringLiteral(" WHERE rowid = last_insert_rowid()"));
            newKey = r.scalar();
        }
    }
    m_keys.append(QByteArrayView(), newKey);
    m_pos = count() - 1;
    forget(m_pos);
    return true;
}

// Deletes the current row by key; a held lock's transaction is committed, or rolled back on
// failure. The cursor keeps its index, which now shows the following row.
bool Recordset::remove() {
    if (!m_db || m_lock == Lock::ReadOnly) {
        m_error = QStringLiteral("the recordset is read-only");
        return false;
    }
    if (m_pos < 0 || m_pos >= count()) {
        m_error = QStringLiteral("no current row");
        return false;
    }
    const qint64 n = m_db->exec(QStringLiteral("DELETE FROM ") + m_plan.table + QStringLiteral(" WHERE ") +
                                    m_plan.keyColumn + QStringLiteral(" = ?"),
                                {key()});
    if (m_locked) {
        m_locked = false;
        if (n < 0 || !m_db->commit()) {
            m_db->rollback();
            m_error = m_db->lastError();
            return false;
        }
    }
    if (n < 0) {
        m_error = m_db->lastError();
        return false;
    }
    m_keys.remove(m_pos);
    // Positions after the removed row shift by one: the cache is rebuilt as rows are visited.
    m_cache.clear();
    m_lru.clear();
    // Example: 5 keys, removing position 4 leaves 4 keys and the cursor at 4, after the last row.
    if (m_pos >= count()) m_pos = count();
    return true;
}

}  // namespace db
