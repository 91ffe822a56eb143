#include "PgFixture.h"
#include "core/db/Recordset.h"
#include "core/db/RemoteDb.h"

#include <QDateTime>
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
