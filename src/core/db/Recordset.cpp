#include "core/db/Recordset.h"

#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cstring>

namespace db {

namespace {
const QString kKeyAlias = QStringLiteral("zv_rskey");

QString quoted(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString keyText(const Value& v) { return v.isNull() ? QString() : v.toString(); }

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

void Recordset::KeyList::clear() {
    // Released, not only emptied: a closed cursor keeps no memory of a large selection.
    std::string().swap(bytes_);
    std::vector<std::size_t>().swap(at_);
}

void Recordset::KeyList::append(QByteArrayView text, const Value& value) {
    at_.push_back(bytes_.size());
    if (text.data()) {
        bytes_.push_back(static_cast<char>(Value::Type::Text));
        appendRaw(bytes_, static_cast<qint64>(text.size()));
        bytes_.append(text.data(), static_cast<std::size_t>(text.size()));
        return;
    }
    bytes_.push_back(static_cast<char>(value.type()));
    switch (value.type()) {
    case Value::Type::Null: break;
    case Value::Type::Integer: appendRaw(bytes_, value.toLongLong()); break;
    case Value::Type::Real: appendRaw(bytes_, value.toDouble()); break;
    case Value::Type::Text:
    case Value::Type::Bytes: {
        const QByteArray b = value.toBytes();
        appendRaw(bytes_, static_cast<qint64>(b.size()));
        bytes_.append(b.constData(), static_cast<std::size_t>(b.size()));
        break;
    }
    }
}

Value Recordset::KeyList::at(int i) const {
    const char* p = bytes_.data() + at_[static_cast<std::size_t>(i)];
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

bool Recordset::open(Db& db, RecordsetQuery plan, Lock lock) {
    close();
    db_ = &db;
    plan_ = std::move(plan);
    lock_ = lock;
    if (!requery()) {
        db_ = nullptr;
        return false;
    }
    return true;
}

void Recordset::close() {
    unlock();
    db_ = nullptr;
    keys_.clear();
    cache_.clear();
    lru_.clear();
    pos_ = -1;
}

bool Recordset::requery() {
    if (!db_) return false;
    QString sql = QStringLiteral("SELECT ") + plan_.keyColumn + QStringLiteral(" FROM ") + plan_.table;
    if (!plan_.where.trimmed().isEmpty()) sql += QStringLiteral(" WHERE ") + plan_.where;
    if (!plan_.orderBy.trimmed().isEmpty()) sql += QStringLiteral(" ORDER BY ") + plan_.orderBy;
    keys_.clear();
    if (!db_->queryColumn(sql, plan_.params,
                          [this](QByteArrayView text, Value&& key) { keys_.append(text, key); })) {
        error_ = db_->lastError();
        keys_.clear();
        return false;
    }
    // A uniform shuffle from the system's random source, new for every read of the keys.
    if (plan_.shuffled) keys_.shuffle(*QRandomGenerator::global());
    cache_.clear();
    lru_.clear();
    pos_ = keys_.empty() ? -1 : 0;
    error_.clear();
    return true;
}

bool Recordset::moveTo(int position) {
    if (keys_.empty()) {
        pos_ = position < 0 ? -1 : 0;
        return false;
    }
    if (position < 0) {
        pos_ = -1;
        return false;
    }
    if (position >= count()) {
        pos_ = count();
        return false;
    }
    pos_ = position;
    return true;
}

Value Recordset::key() const {
    if (pos_ < 0 || pos_ >= count()) return {};
    return keys_.at(pos_);
}

QString Recordset::selectByKeys(int n) const {
    QString marks;
    for (int i = 0; i < n; ++i) marks += (i ? QStringLiteral(",?") : QStringLiteral("?"));
    return QStringLiteral("SELECT ") + plan_.columns + QStringLiteral(", ") + plan_.keyColumn + QStringLiteral(" AS ") +
           kKeyAlias + QStringLiteral(" FROM ") + plan_.table + QStringLiteral(" WHERE ") + plan_.keyColumn +
           QStringLiteral(" IN (") + marks + QLatin1Char(')');
}

bool Recordset::fetchPage(int position) {
    // A page starts a little before the row asked for, so that stepping back also hits the cache.
    const int first = std::max(0, std::min(position - kPageSize / 4, count() - kPageSize));
    const int last = std::min(count(), first + kPageSize);
    Params keys;
    QHash<QString, int> wanted;
    for (int p = first; p < last; ++p) {
        if (cache_.contains(p) && p != position) continue;
        keys.push_back(keys_.at(p));
        wanted.insert(keyText(keys.back()), p);
    }
    Rows r = db_->query(selectByKeys(static_cast<int>(keys.size())), keys);
    if (!r.ok()) {
        error_ = r.error();
        return false;
    }
    ++fetches_;
    // The rows without the key alias that was added to map them back.
    QStringList names = r.columns()->names();
    names.removeLast();
    auto cols = std::make_shared<const Columns>(names);
    for (Row& row : r.rows()) {
        auto it = wanted.constFind(keyText(row.at(row.size() - 1)));
        if (it == wanted.constEnd()) continue;
        // The values move into the cache: the result is not used again.
        std::vector<Value>& values = row.values();
        values.pop_back();
        cache_.insert(it.value(), Row(cols, std::move(values)));
        lru_.push_back(it.value());
    }
    while (static_cast<int>(cache_.size()) > kCacheRows && !lru_.empty()) {
        const int old = lru_.front();
        lru_.pop_front();
        if (old != position) cache_.remove(old);
    }
    return true;
}

void Recordset::forget(int position) {
    cache_.remove(position);
    lru_.remove(position);
}

const Row& Recordset::current() {
    if (!db_ || pos_ < 0 || pos_ >= count()) return empty_;
    auto it = cache_.constFind(pos_);
    if (it == cache_.constEnd()) {
        if (!fetchPage(pos_)) return empty_;
        it = cache_.constFind(pos_);
        // A row deleted by someone else since the keys were read reads as empty.
        if (it == cache_.constEnd()) return empty_;
    }
    return it.value();
}

bool Recordset::find(const QString& column, const Value& value, bool forward) {
    if (!db_) return false;
    const Row& row = current();
    const Row& probe = row.empty() ? (cache_.isEmpty() ? empty_ : cache_.constBegin().value()) : row;
    if (probe.indexOf(column) < 0) {
        error_ = QStringLiteral("no such column: ") + column;
        return false;
    }
    QString sql = QStringLiteral("SELECT ") + plan_.keyColumn + QStringLiteral(" FROM ") + plan_.table +
                  QStringLiteral(" WHERE ");
    if (!plan_.where.trimmed().isEmpty()) sql += QLatin1Char('(') + plan_.where + QStringLiteral(") AND ");
    sql += quoted(column) + db_->nullSafeEquals() + QLatin1Char('?');
    Params params = plan_.params;
    params.push_back(value);
    Rows r = db_->query(sql, params);
    if (!r.ok()) {
        error_ = r.error();
        return false;
    }
    QSet<QString> hits;
    for (const Row& k : r) hits.insert(keyText(k.at(0)));
    const int start = std::clamp(pos_, 0, std::max(0, count() - 1));
    if (forward) {
        for (int p = start; p < count(); ++p)
            if (hits.contains(keyText(keys_.at(p)))) return moveTo(p);
        pos_ = count();
    } else {
        for (int p = start; p >= 0; --p)
            if (hits.contains(keyText(keys_.at(p)))) return moveTo(p);
        pos_ = -1;
    }
    return false;
}

bool Recordset::lockCurrent() {
    if (!db_ || lock_ != Lock::Pessimistic || pos_ < 0 || pos_ >= count()) return false;
    if (locked_) return true;
    if (!db_->begin()) {
        error_ = db_->lastError();
        return false;
    }
    if (db_->dialect() == Db::Dialect::PostgreSQL) {
        Rows r = db_->query(QStringLiteral("SELECT ") + plan_.keyColumn + QStringLiteral(" FROM ") + plan_.table +
                                QStringLiteral(" WHERE ") + plan_.keyColumn + QStringLiteral(" = ? FOR UPDATE"),
                            {key()});
        if (!r.ok() || r.empty()) {
            error_ = r.ok() ? QStringLiteral("the row no longer exists") : r.error();
            db_->rollback();
            return false;
        }
    }
    locked_ = true;
    forget(pos_);  // read it again under the lock
    return true;
}

void Recordset::unlock() {
    if (locked_ && db_) db_->rollback();
    locked_ = false;
}

bool Recordset::update(const QHash<QString, Value>& changes) {
    if (!db_ || lock_ == Lock::ReadOnly) {
        error_ = QStringLiteral("the recordset is read-only");
        return false;
    }
    if (lock_ == Lock::Pessimistic && !locked_ && !lockCurrent()) return false;
    const Row original = current();
    if (original.empty()) {
        error_ = QStringLiteral("no current row");
        unlock();
        return false;
    }
    if (changes.isEmpty()) {
        unlock();
        return true;
    }
    QString sql = QStringLiteral("UPDATE ") + plan_.table + QStringLiteral(" SET ");
    Params params;
    bool first = true;
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it) {
        if (original.indexOf(it.key()) < 0) {
            error_ = QStringLiteral("no such column: ") + it.key();
            unlock();
            return false;
        }
        sql += (first ? QString() : QStringLiteral(", ")) + quoted(it.key()) + QStringLiteral(" = ?");
        params.push_back(it.value());
        first = false;
    }
    sql += QStringLiteral(" WHERE ") + plan_.keyColumn + QStringLiteral(" = ?");
    params.push_back(key());
    // The row must still hold every value that was read: otherwise someone changed it.
    const QStringList& names = original.columns()->names();
    for (int i = 0; i < names.size(); ++i) {
        sql += QStringLiteral(" AND ") + quoted(names[i]) + db_->nullSafeEquals() + QLatin1Char('?');
        params.push_back(original.at(i));
    }
    const qint64 n = db_->exec(sql, params);
    if (n != 1) {
        error_ = n < 0 ? db_->lastError()
                       : QStringLiteral("the row was changed or deleted by another user since it was read");
        if (locked_) {
            db_->rollback();
            locked_ = false;
        }
        return false;
    }
    if (locked_) {
        locked_ = false;
        if (!db_->commit()) {
            error_ = db_->lastError();
            forget(pos_);
            return false;
        }
    }
    forget(pos_);
    return true;
}

bool Recordset::addNew(const QHash<QString, Value>& values) {
    if (!db_ || lock_ == Lock::ReadOnly) {
        error_ = QStringLiteral("the recordset is read-only");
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
        if (it.key().compare(plan_.keyColumn, Qt::CaseInsensitive) == 0) {
            newKey = it.value();
            keyGiven = true;
        }
    }
    QString sql = QStringLiteral("INSERT INTO ") + plan_.table +
                  (cols.isEmpty() ? QStringLiteral(" DEFAULT VALUES")
                                  : QStringLiteral(" (") + cols + QStringLiteral(") VALUES (") + marks +
                                        QLatin1Char(')'));
    if (db_->dialect() == Db::Dialect::PostgreSQL && !keyGiven) {
        Rows r = db_->query(sql + QStringLiteral(" RETURNING ") + plan_.keyColumn, params);
        if (!r.ok() || r.empty()) {
            error_ = r.ok() ? QStringLiteral("no key returned") : r.error();
            return false;
        }
        newKey = r.scalar();
    } else {
        if (db_->exec(sql, params) != 1) {
            error_ = db_->lastError();
            return false;
        }
        if (!keyGiven) {
            Rows r = db_->query(QStringLiteral("SELECT ") + plan_.keyColumn + QStringLiteral(" FROM ") +
                                plan_.table + QStringLiteral(" WHERE rowid = last_insert_rowid()"));
            newKey = r.scalar();
        }
    }
    keys_.append(QByteArrayView(), newKey);
    pos_ = count() - 1;
    forget(pos_);
    return true;
}

bool Recordset::remove() {
    if (!db_ || lock_ == Lock::ReadOnly) {
        error_ = QStringLiteral("the recordset is read-only");
        return false;
    }
    if (pos_ < 0 || pos_ >= count()) {
        error_ = QStringLiteral("no current row");
        return false;
    }
    const qint64 n = db_->exec(QStringLiteral("DELETE FROM ") + plan_.table + QStringLiteral(" WHERE ") +
                                   plan_.keyColumn + QStringLiteral(" = ?"),
                               {key()});
    if (locked_) {
        locked_ = false;
        if (n < 0 || !db_->commit()) {
            db_->rollback();
            error_ = db_->lastError();
            return false;
        }
    }
    if (n < 0) {
        error_ = db_->lastError();
        return false;
    }
    keys_.remove(pos_);
    // Positions after the removed row shift by one: the cache is rebuilt as rows are visited.
    cache_.clear();
    lru_.clear();
    if (pos_ >= count()) pos_ = count();
    return true;
}

}  // namespace db
