// For test fixtures: a connection of the test's own to arrange rows and to read back what
// an operation wrote. A failed statement fails the test that ran it.
#pragma once

#include "core/db/LocalDb.h"

#include <QStringList>
#include <gtest/gtest.h>

// How a TestRows::failOn trigger fails: for the rows "when" holds, "BEFORE" or "AFTER" the row
// is written; raise "ABORT" fails the statement, "ROLLBACK" ends the whole transaction.
struct TestFailure {
    QString when = QStringLiteral("1");
    QString timing = QStringLiteral("BEFORE");
    QString raise = QStringLiteral("ABORT");
    QString message = QStringLiteral("失败");
};

class TestRows {
protected:
    void run(const QString& sql, const db::Params& params = {}) {
        ASSERT_GE(m_db.exec(sql, params), 0) << sql.toStdString() << ": " << m_db.lastError().toStdString();
    }
    db::Rows rows(const QString& sql, const db::Params& params = {}) {
        const db::Rows r = m_db.query(sql, params);
        EXPECT_TRUE(r.ok()) << sql.toStdString() << ": " << r.error().toStdString();
        return r;
    }
    db::Value scalar(const QString& sql, const db::Params& params = {}) { return rows(sql, params).scalar(); }
    // One column of every row, as texts (Null as "<null>").
    QStringList column(const QString& sql, const db::Params& params = {}) {
        QStringList out;
        for (const db::Row& r : rows(sql, params))
            out << (r.at(0).isNull() ? QStringLiteral("<null>") : r.at(0).toString());
        return out;
    }

    // A trigger that makes every matching change ("UPDATE", "UPDATE OF 排序", ...) of the table
    // fail with the message, standing for a database error.
    void failOn(const QString& event, const QString& table, const TestFailure& how = {}) {
        static int n = 0;
        run(QStringLiteral("CREATE TRIGGER 失败%1 %2 %3 ON %4 WHEN %5 BEGIN SELECT RAISE(%6, '%7'); END")
                .arg(++n)
                .arg(how.timing, event, table, how.when, how.raise, how.message));
    }
    // Removes the triggers that failOn made.
    void dropFailures() {
        for (const QString& t :
             column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE '失败%'")))
            run(QStringLiteral("DROP TRIGGER \"") + t + QLatin1Char('"'));
    }

    db::LocalDb m_db;
};
