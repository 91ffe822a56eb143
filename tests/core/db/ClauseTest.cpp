// Joining and wrapping conditions, and the IN list of a column, run on a real database so that
// the clause is checked by what it selects, not only by its text.
#include "TempProgramFolder.h"

#include "core/db/Clause.h"
#include "core/db/LocalDb.h"

#include <gtest/gtest.h>

TEST(Clause, WhereTextAndBareConditionAcceptAClauseWithOrWithoutWhere) {
    struct Case {
        QString text;
        QString where;
        QString bare;
    };
    const Case cases[] = {
        {"", "", ""},
        {"   ", "", ""},
        {"a = ?", " WHERE (a = ?)", "a = ?"},
        {" WHERE a = ?", " WHERE a = ?", "a = ?"},
        {"where(a = ?)", " where(a = ?)", "(a = ?)"},
        {"WHEREVER = ?", " WHERE (WHEREVER = ?)", "WHEREVER = ?"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(db::WhereText({c.text, {}}), c.where) << c.text.toStdString();
        EXPECT_EQ(db::BareCondition({c.text, {1}}).text, c.bare) << c.text.toStdString();
        EXPECT_EQ(db::BareCondition({c.text, {1}}).params, db::Params{1}) << c.text.toStdString();
    }
}

TEST(Clause, InSelectsExactlyTheGivenValuesAsBoundParameters) {
    TempProgramFolder folder;
    db::LocalDb db(folder.databaseFile(), TempProgramFolder::key());
    ASSERT_TRUE(db.isOpen());
    ASSERT_GE(db.exec("CREATE TABLE t (k TEXT)"), 0);
    for (const char* k : {"1", "2", "3", "1' OR '1'='1", "%"}) ASSERT_EQ(db.exec("INSERT INTO t VALUES (?)", {k}), 1);
    struct Case {
        QStringList values;
        int rows;
    };
    const Case cases[] = {
        {{}, 0},                                                  // no values: nothing, not a syntax error
        {{"2"}, 1}, {{"1", "3", "9"}, 2}, {{"1' OR '1'='1"}, 1},  // a value is never part of the text
        {{"_"}, 0},                                               // nor a pattern
    };
    for (const Case& c : cases) {
        const db::Clause in = db::In("k", c.values);
        EXPECT_EQ(in.params.size(), static_cast<std::size_t>(c.values.size()));
        const db::Rows r = db.query("SELECT count(*) FROM t" + db::WhereText(in), in.params);
        ASSERT_TRUE(r.ok()) << in.text.toStdString() << " " << r.error().toStdString();
        EXPECT_EQ(r.scalar().toInt(), c.rows) << in.text.toStdString();
    }
    // Joined with another condition, the values of both sides keep their order.
    const db::Clause both = db::AndCondition(db::In("k", {"1", "2"}), {"k <> ?", {"1"}});
    const db::Rows r = db.query("SELECT k FROM t" + db::WhereText(both), both.params);
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r.scalar().toString(), "2");
}

TEST(Value, ParseStoredDateReadsIsoDatesAndRefusesTheRest) {
    struct Case {
        db::Value v;
        QDateTime expected;  // invalid: nothing
    };
    const Case cases[] = {
        {db::Value(), {}},
        {db::Value("2024-02-29"), QDateTime(QDate(2024, 2, 29), QTime(0, 0))},
        {db::Value(" 2024-3-5 7:08"), QDateTime(QDate(2024, 3, 5), QTime(7, 8))},
        {db::Value("2024-03-05T23:59:58"), QDateTime(QDate(2024, 3, 5), QTime(23, 59, 58))},
        {db::Value("2023-02-29"), {}},
        {db::Value("2024-03-05 25:00"), {}},
        {db::Value("05/03/2024"), {}},
        // What follows a full date or time is not read; a time cut short leaves the day at midnight.
        {db::Value("\t2024-1-2 07:08:09.123456"), QDateTime(QDate(2024, 1, 2), QTime(7, 8, 9))},
        {db::Value("2024-03-05 12:30:"), QDateTime(QDate(2024, 3, 5), QTime(12, 30))},
        {db::Value("2024-03-05 12"), QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {db::Value("2024-03-051"), QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {db::Value("20240-03-05"), {}},
        {db::Value("2024-03"), {}},
        {db::Value(""), {}},
    };
    for (const Case& c : cases) {
        const auto got = db::ParseStoredDate(c.v);
        EXPECT_EQ(got.has_value(), c.expected.isValid()) << c.v.toString().toStdString();
        if (got && c.expected.isValid()) {
            EXPECT_EQ(*got, c.expected) << c.v.toString().toStdString();
        }
    }
}
