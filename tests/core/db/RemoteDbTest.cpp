#include "PgFixture.h"
#include "core/db/Recordset.h"
#include "core/db/RemoteDb.h"
#include "core/db/RemotePool.h"

#include <QDateTime>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

TEST(RemoteDb, PlaceholdersAreNumberedOutsideQuotesAndComments) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"SELECT ?", "SELECT $1"},
        {"UPDATE t SET a = ?, b = ? WHERE c = ?", "UPDATE t SET a = $1, b = $2 WHERE c = $3"},
        {"SELECT '?', ? FROM t", "SELECT '?', $1 FROM t"},
        {"SELECT 'it''s ?', ?", "SELECT 'it''s ?', $1"},
        {"SELECT \"a?b\" FROM t WHERE x = ?", "SELECT \"a?b\" FROM t WHERE x = $1"},
        {"SELECT 1 -- why?\nFROM t WHERE y = ?", "SELECT 1 -- why?\nFROM t WHERE y = $1"},
        {"SELECT 'unterminated ?", "SELECT 'unterminated ?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::RemoteDb::numberPlaceholders(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(RemoteDb, ProbeFunctionAnswersItsThreeValues) {
    ZV_REQUIRE_PG();
    db::RemoteDb db(PgFixture::conninfo());
    ASSERT_TRUE(db.isOpen()) << db.lastError().toStdString();
    const db::Rows r = db.query("SELECT \"verRq7\", \"verSql\", \"SqlNow\" FROM \"ReadRq7SqlVersion\"()");
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_GT(r[0]["verRq7"].toDouble(), 0.0);
    EXPECT_GT(r[0]["verSql"].toDouble(), 0.0);
    const QDateTime now = QDateTime::fromString(r[0]["SqlNow"].toString(), "yyyy-MM-dd HH:mm:ss");
    EXPECT_TRUE(now.isValid()) << r[0]["SqlNow"].toString().toStdString();
    EXPECT_LT(std::abs(now.secsTo(QDateTime::currentDateTime())), 300);
}

TEST(RemoteDb, IdsCompareWithoutLetterCase) {
    ZV_REQUIRE_PG();
    ASSERT_TRUE(PgFixture::adminExec("DELETE FROM 用户表; INSERT INTO 用户表 (用户号) VALUES ('ZhangSan')"));
    db::RemoteDb db(PgFixture::adminConninfo());
    EXPECT_EQ(db.query("SELECT count(*) FROM 用户表 WHERE 用户号 = ?", {"zhangsan"}).scalar().toInt(), 1);
    EXPECT_FALSE(PgFixture::adminExec("INSERT INTO 用户表 (用户号) VALUES ('ZHANGSAN')"));
}

TEST(RemoteDb, UnreachableServerFailsWithAClearResult) {
    db::RemoteDb db("host=127.0.0.1 port=1 dbname=PvnRiRe100 user=pvn password=secret-word", 2);
    EXPECT_FALSE(db.isOpen());
    EXPECT_FALSE(db.lastError().isEmpty());
    EXPECT_FALSE(db.lastError().contains("secret-word"));
    EXPECT_EQ(db.exec("SELECT 1"), -1);
    EXPECT_FALSE(db.query("SELECT 1").ok());
}

// A network text without TLS (nothing listens on port 1), the refusal of it without
// sslmode=verify-full, and PGSSLMODE put back as it was when the test ends.
struct SslModeFromOutside {
    const QString text = QStringLiteral("host=127.0.0.1 port=1 dbname=PvnRiRe100 user=pvn");
    const QString tlsRefusal = QStringLiteral("sslmode=verify-full");
    const QByteArray before = qgetenv("PGSSLMODE");
    const bool had = qEnvironmentVariableIsSet("PGSSLMODE");
    ~SslModeFromOutside() {
        if (had)
            qputenv("PGSSLMODE", before);
        else
            qunsetenv("PGSSLMODE");
    }
};

// A thread opens the same text over and over and reads it once; a setting from outside the text
// that the reading depends on (PGSSLMODE here) is followed when it changes, in both directions.
TEST(RemoteDb, SameTextIsReadAgainWhenTheSettingsItDependsOnChange) {
    const SslModeFromOutside s;
    const auto openError = [&] { return db::RemoteDb(s.text, 1).lastError(); };
    qunsetenv("PGSSLMODE");
    EXPECT_TRUE(openError().contains(s.tlsRefusal));
    qputenv("PGSSLMODE", "verify-full");
    const QString allowed = openError();
    EXPECT_FALSE(allowed.isEmpty());  // nothing listens on port 1
    EXPECT_FALSE(allowed.contains(s.tlsRefusal)) << allowed.toStdString();
    qunsetenv("PGSSLMODE");
    EXPECT_TRUE(openError().contains(s.tlsRefusal));
}

// A thread keeps a few texts read (one per timeout here): each of them follows the setting from
// outside it, not only the one opened last.
TEST(RemoteDb, EveryTextKeptReadFollowsTheSettingsItDependsOn) {
    const SslModeFromOutside s;
    const auto refused = [&](int seconds) { return db::RemoteDb(s.text, seconds).lastError().contains(s.tlsRefusal); };
    qunsetenv("PGSSLMODE");
    EXPECT_TRUE(refused(1));
    EXPECT_TRUE(refused(2));
    qputenv("PGSSLMODE", "verify-full");
    EXPECT_FALSE(refused(1));
    EXPECT_FALSE(refused(2));
    qunsetenv("PGSSLMODE");
    EXPECT_TRUE(refused(2));
    EXPECT_TRUE(refused(1));
}

// The statement timeout a text leaves to the call follows each call's timeout, also when the
// same text was opened just before with another: on the one connection the pool keeps for it,
// which is back at the usual timeout for the next call.
TEST(RemoteDb, StatementTimeoutFollowsTheCallsTimeoutForTheSameText) {
    ZV_REQUIRE_PG();
    QString text = PgFixture::conninfo();
    text.remove(QRegularExpression(QStringLiteral("options='[^']*'")));
    db::RemotePool pool;
    const db::RemotePool::Scope scope(pool);
    qint64 backend = 0;
    for (const int seconds : {5, 7, 15, db::RemoteDb::kPictureTimeoutSec, 5, 15}) {
        db::RemoteDb db(text, seconds);
        ASSERT_TRUE(db.isOpen()) << db.lastError().toStdString();
        EXPECT_EQ(db.query("SELECT current_setting('statement_timeout')").scalar().toString(),
                  QStringLiteral("%1s").arg(seconds));
        const qint64 pid = db.query("SELECT pg_backend_pid()").scalar().toLongLong();
        if (backend != 0) {
            EXPECT_EQ(pid, backend) << seconds;
        }
        backend = pid;
    }
    EXPECT_EQ(pool.idleCount(), 1);
}

// Rows of every kind of value the program reads, with repeats, Nulls and empty values.
const char* const kMixedRows =
    "SELECT * FROM (VALUES "
    "(1, 'abc'::text, '2024-05-06 07:08:09.75'::timestamp, 2.5::real, true, '\\x0102'::bytea), "
    "(2, 'abc', '2024-05-06 07:08:09.75', 2.5, true, '\\x0102'), "
    "(3, 'abd', '2024-05-06 07:08:09', 2.5, false, '\\x0103'), "
    "(4, NULL, NULL, NULL, NULL, NULL), "
    "(5, 'abd', '2024-05-06 07:08:09', 3, false, '\\x0103'), "
    "(6, '', '2024-05-06 07:08:10', 3, false, ''), "
    "(7, '', '2024-05-06 07:08:10', 3, false, ''), "
    "(8, '中文', '2024-05-06 07:08:10', 3, true, '\\x00')) v(k, t, ts, f, b, y) ORDER BY k";

// Rows whose values repeat the row before's, differ from it in the same length, turn Null and
// back, or are empty: every value read as its own row holds it (a repeated text is shared, never
// a stale one). Timestamps lose their fraction of a second; numbers and booleans stay numbers.
TEST(RemoteDb, RepeatedValuesOfAColumnReadAsTheirOwnRows) {
    ZV_REQUIRE_PG();
    db::RemoteDb db(PgFixture::conninfo());
    ASSERT_TRUE(db.isOpen()) << db.lastError().toStdString();
    const db::Rows r = db.query(kMixedRows);
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    struct Expected {
        const char* text;
        const char* stamp;
        double real;
        qint64 flag;
        QByteArray bytes;
    };
    const Expected expected[] = {
        {"abc", "2024-05-06 07:08:09", 2.5, 1, QByteArray("\x01\x02", 2)},
        {"abc", "2024-05-06 07:08:09", 2.5, 1, QByteArray("\x01\x02", 2)},
        {"abd", "2024-05-06 07:08:09", 2.5, 0, QByteArray("\x01\x03", 2)},
        {nullptr, nullptr, 0, 0, QByteArray()},
        {"abd", "2024-05-06 07:08:09", 3, 0, QByteArray("\x01\x03", 2)},
        {"", "2024-05-06 07:08:10", 3, 0, QByteArray()},
        {"", "2024-05-06 07:08:10", 3, 0, QByteArray()},
        {"中文", "2024-05-06 07:08:10", 3, 1, QByteArray("\x00", 1)},
    };
    ASSERT_EQ(r.size(), std::size(expected));
    for (std::size_t i = 0; i < r.size(); ++i) {
        const db::Row& row = r[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(i + 1);
        if (!e.text) {
            for (int c = 1; c < row.size(); ++c) EXPECT_TRUE(row.at(c).isNull()) << c;
            continue;
        }
        EXPECT_EQ(row.at(1).type(), db::Value::Type::Text);
        EXPECT_EQ(row.at(1).toString(), QString::fromUtf8(e.text));
        EXPECT_EQ(row.at(2).toString(), QString::fromUtf8(e.stamp));
        EXPECT_EQ(row.at(3).type(), db::Value::Type::Real);
        EXPECT_DOUBLE_EQ(row.at(3).toDouble(), e.real);
        EXPECT_EQ(row.at(4).type(), db::Value::Type::Integer);
        EXPECT_EQ(row.at(4).toLongLong(), e.flag);
        EXPECT_EQ(row.at(5).type(), db::Value::Type::Bytes);
        EXPECT_EQ(row.at(5).toBytes(), e.bytes);
    }
}

TEST(RemoteDb, TheAnswerKeptAsATableReadsEveryValueAsTheConvertedRowsDo) {
    ZV_REQUIRE_PG();
    db::RemoteDb db(PgFixture::conninfo());
    ASSERT_TRUE(db.isOpen()) << db.lastError().toStdString();
    const db::Rows rows = db.query(kMixedRows);
    const db::RemoteTable table = db.queryTable(kMixedRows);
    ASSERT_TRUE(rows.ok()) << rows.error().toStdString();
    ASSERT_TRUE(table.ok()) << table.error().toStdString();
    ASSERT_EQ(table.rowCount(), static_cast<int>(rows.size()));
    EXPECT_EQ(table.columns()->names(), rows.columns()->names());
    EXPECT_EQ(table.columns()->indexOf("TS"), 2);
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < table.columns()->size(); ++c) {
            const db::Value v = table.value(r, c);
            EXPECT_EQ(v.type(), rows[static_cast<std::size_t>(r)].at(c).type()) << r << "," << c;
            EXPECT_TRUE(v == rows[static_cast<std::size_t>(r)].at(c)) << r << "," << c;
        }
    // Outside the table every value is Null.
    for (const auto& [r, c] : {std::pair{-1, 0}, {8, 0}, {0, -1}, {0, 6}}) EXPECT_TRUE(table.value(r, c).isNull());
    // A failed statement answers a failed table with the server's reason.
    const db::RemoteTable failed = db.queryTable("SELECT * FROM no_such_table");
    EXPECT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error().contains("no_such_table")) << failed.error().toStdString();
    EXPECT_EQ(db.lastSqlState(), "42P01");
    EXPECT_EQ(failed.rowCount(), 0);
}

TEST(RemoteDb, PessimisticRecordsetLocksTheRowUntilItsUpdate) {
    ZV_REQUIRE_PG();
    ASSERT_TRUE(
        PgFixture::adminExec("DELETE FROM 试卷库; INSERT INTO 试卷库 (编号, 名称, 下载数) VALUES ('P1', '卷', 0)"));
    db::RemoteDb mine(PgFixture::adminConninfo());
    db::Recordset rs;
    ASSERT_TRUE(rs.open(mine, {"试卷库", "编号", "编号, 名称, 下载数", QString(), QString(), {}},
                        db::Recordset::Lock::Pessimistic));
    ASSERT_TRUE(rs.lockCurrent()) << rs.lastError().toStdString();

    db::RemoteDb theirs(PgFixture::adminConninfo());
    ASSERT_GE(theirs.exec("SET lock_timeout = '300ms'"), 0);
    EXPECT_EQ(theirs.exec("UPDATE 试卷库 SET 下载数 = 5 WHERE 编号 = 'P1'"), -1);  // waits, then gives up

    ASSERT_TRUE(rs.update({{"下载数", db::Value(1)}})) << rs.lastError().toStdString();
    EXPECT_FALSE(mine.inTransaction());
    EXPECT_EQ(theirs.exec("UPDATE 试卷库 SET 下载数 = 下载数 + 1 WHERE 编号 = 'P1'"), 1);
    EXPECT_EQ(mine.query("SELECT 下载数 FROM 试卷库").scalar().toInt(), 2);
}

TEST(RemoteDb, BinaryPicturesRoundTrip) {
    ZV_REQUIRE_PG();
    ASSERT_TRUE(PgFixture::adminExec("DELETE FROM 总题库"));
    db::RemoteDb db(PgFixture::adminConninfo(), db::RemoteDb::kPictureTimeoutSec);
    QByteArray pic;
    for (int i = 0; i < 300000; ++i) pic.append(static_cast<char>(i % 256));  // NUL bytes included
    ASSERT_EQ(db.exec("INSERT INTO 总题库 (发表号, 图片, 位图) VALUES (?, ?, ?)", {"Q1", "jpg", pic}), 1)
        << db.lastError().toStdString();
    EXPECT_EQ(db.query("SELECT 位图 FROM 总题库 WHERE 发表号 = ?", {"Q1"}).scalar().toBytes(), pic);
}

}  // namespace
