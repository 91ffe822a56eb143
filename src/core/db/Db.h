// The interface both database engines offer: statements with bound parameters,
// results as rows, transactions. Errors are results, never exceptions.
#pragma once

#include "core/db/Value.h"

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
    // building rows: the keys a cursor holds. False on failure.
    virtual bool queryColumn(const QString& sql, const Params& params, const std::function<void(Value&&)>& sink) {
        Rows r = query(sql, params);
        if (!r.ok()) return false;
        for (Row& row : r.rows()) sink(std::move(row.values().at(0)));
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
    explicit Transaction(Db& db) : db_(&db), active_(db.begin()) {}
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction() {
        if (active_) db_->rollback();
    }
    bool active() const { return active_; }
    bool commit() {
        if (!active_) return false;
        active_ = false;
        if (db_->commit()) return true;
        // A refused commit (SQLite: a busy file) leaves the transaction open: end it here.
        if (db_->inTransaction()) db_->rollback();
        return false;
    }
    void rollback() {
        if (active_) db_->rollback();
        active_ = false;
    }

private:
    Db* db_;
    bool active_;
};

}  // namespace db
