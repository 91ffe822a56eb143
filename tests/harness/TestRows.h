// For test fixtures: a connection of the test's own to arrange rows and to read back what
// an operation wrote. A failed statement fails the test that ran it.
#pragma once

#include "core/db/LocalDb.h"

#include <QStringList>
#include <gtest/gtest.h>

class TestRows {
protected:
    void run(const QString& sql, const db::Params& params = {}) {
        ASSERT_GE(db_.exec(sql, params), 0) << sql.toStdString() << ": " << db_.lastError().toStdString();
    }
    db::Rows rows(const QString& sql, const db::Params& params = {}) {
        const db::Rows r = db_.query(sql, params);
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

    db::LocalDb db_;
};
