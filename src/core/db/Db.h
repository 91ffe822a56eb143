// The interface both database engines offer: statements with bound parameters,
// results as rows, transactions. Errors are results, never exceptions.
#pragma once

#include "core/db/Value.h"

#include <QByteArrayView>

#include <functional>

namespace db {

// A piece of SQL with its own parameters: a condition or a complete where clause that a
// caller builds and another operation joins into its statement. Only the text written by
// the program goes into text; every value goes into params.
struct Clause {
    QString text;
    Params params;

    bool isEmpty() const { return text.trimmed().isEmpty(); }
};

class Db {
public:
    enum class Dialect { SQLite, PostgreSQL };

    virtual ~Db() = default;
    virtual bool isOpen() const = 0;
    virtual Dialect dialect() const = 0;
    // Runs one statement; returns the rows it changed, or -1 on error.
    virtual qint64 exec(const QString& sql, const Params& params = {}) = 0;
    // Runs one query; the result says whether it succeeded.
    virtual Rows query(const QString& sql, const Params& params = {}) = 0;
    // Runs one query and hands the first column of each row to sink, in order, without
    // building rows: the keys a cursor holds. A text comes as its UTF-8 bytes (text.data() is
    // never null; value is Null), so that no string is made for each row; any other value
    // comes as value (text.data() null). False on failure.
    virtual bool queryColumn(const QString& sql, const Params& params,
                             const std::function<void(QByteArrayView text, Value&& value)>& sink) {
        Rows r = query(sql, params);
        if (!r.ok()) return false;
        for (Row& row : r.rows()) {
            Value& v = row.values().at(0);
            if (v.type() == Value::Type::Text) {
                const QByteArray utf8 = v.toString().toUtf8();
                sink(QByteArrayView(utf8.constData(), utf8.size()), Value());
            } else {
                sink(QByteArrayView(), std::move(v));
            }
        }
        return true;
    }
    virtual bool begin() = 0;
    virtual bool commit() = 0;
    virtual bool rollback() = 0;
    virtual bool inTransaction() const = 0;
    // The description of the last error, empty after a success.
    virtual QString lastError() const = 0;

    // Null-safe equality, for comparing a column with a parameter that may be Null.
    QString nullSafeEquals() const {
        return dialect() == Dialect::SQLite ? QStringLiteral(" IS ") : QStringLiteral(" IS NOT DISTINCT FROM ");
    }
};

// Holds a transaction open; rolls it back when dropped without commit().
class Transaction {
public:
    explicit Transaction(Db& db) : m_db(&db), m_active(db.begin()) {}
    Q_DISABLE_COPY(Transaction)
    ~Transaction() {
        if (m_active) m_db->rollback();
    }
    bool active() const { return m_active; }
    bool commit() {
        if (!m_active) return false;
        m_active = false;
        if (m_db->commit()) return true;
        // A refused commit (SQLite: a busy file) leaves the transaction open: end it here.
        if (m_db->inTransaction()) m_db->rollback();
        return false;
    }
    void rollback() {
        if (m_active) m_db->rollback();
        m_active = false;
    }

private:
    Db* m_db;
    bool m_active;
};

}  // namespace db
