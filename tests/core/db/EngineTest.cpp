// The same behaviour asked of both engines: the local SQLCipher file and the PostgreSQL server.
#include "PgFixture.h"
#include "TempProgramFolder.h"
#include "core/db/LocalDb.h"
#include "core/db/Recordset.h"
#include "core/db/RemoteDb.h"

#include <gtest/gtest.h>

#include <memory>

using db::Db;
using db::Params;
using db::Value;

namespace {

// Each test runs once per value: Local against a SQLCipher file in a fresh temporary folder,
// Remote against the PostgreSQL server that PgFixture names.
enum class Engine { Local, Remote };

// Byte i is 1 + (i * 7919) mod 255, so byte 0 is 1 and byte 1 is 1 + 14 = 15; 2 MiB of them makes
// a value far larger than any cache or single network packet.
QByteArray bigBlob() {
    QByteArray b(2 * 1024 * 1024, '\0');
    // 1 to 255: no NUL byte (the product taken in 64 bits, which holds it).
    for (int i = 0; i < b.size(); ++i) b[i] = static_cast<char>(1 + (qint64(i) * 7919) % 255);
    return b;
}

// Each test gets its own connection in m_db and an empty table 样表, whose integer key 编号 the
// database assigns and whose 图 column holds bytes.
class EngineTest : public ::testing::TestWithParam<Engine> {
protected:
    // A failed ASSERT here stops the test before its body runs, so the body never sees a null
    // m_db.
    void SetUp() override {
        if (GetParam() == Engine::Local) {
            ASSERT_TRUE(m_folder.ok());
            auto local = std::make_unique<db::LocalDb>(m_folder.databaseFile(), TempProgramFolder::key());
            ASSERT_TRUE(local->isOpen()) << local->lastError().toStdString();
            ASSERT_TRUE(local->execScript(
                "CREATE TABLE 样表 (编号 INTEGER PRIMARY KEY, 名称 TEXT, 数 INTEGER, 分 REAL, 图 BLOB);"));
            m_db = std::move(local);
        } else {
            ZV_REQUIRE_PG();
            // The table is dropped and made again so each test starts with no rows; the grant on
            // the sequence behind the serial 编号 lets pvn insert rows that draw a key, not only
            // write the table.
            ASSERT_TRUE(PgFixture::adminExec(
                "DROP TABLE IF EXISTS 样表; CREATE TABLE 样表 (编号 serial PRIMARY KEY, 名称 text, 数 integer, "
                "分 double precision, 图 bytea); GRANT ALL ON 样表 TO pvn; GRANT ALL ON SEQUENCE 样表_编号_seq TO pvn;"));
            // m_db is set only once the connection is known to be open.
            auto remote = std::make_unique<db::RemoteDb>(PgFixture::conninfo());
            ASSERT_TRUE(remote->isOpen()) << remote->lastError().toStdString();
            m_db = std::move(remote);
        }
    }

    // A second connection to the same database, standing for another user.
    std::unique_ptr<Db> other() {
        // Opens with the same file and key, or the same conninfo, as SetUp, so both connections
        // see the same rows.
        if (GetParam() == Engine::Local)
            return std::make_unique<db::LocalDb>(m_folder.databaseFile(), TempProgramFolder::key());
        return std::make_unique<db::RemoteDb>(PgFixture::conninfo());
    }

    // Answers the affected row count from exec, or -1 on failure; 分 gets half of n, e.g. n = 5
    // gives 2.5, and 图 stays Null.
    qint64 insert(const QString& name, int n) {
        return m_db->exec("INSERT INTO 样表 (名称, 数, 分) VALUES (?, ?, ?)", {name, n, n / 2.0});
    }

    // Declared before m_db, so it is destroyed after it: the connection is closed before the
    // folder it opened a file in goes away.
    TempProgramFolder m_folder;
    std::unique_ptr<Db> m_db;
};

TEST_P(EngineTest, EveryTypeRoundTripsUnchanged) {
    const QByteArray blob = bigBlob();
    struct Case {
        Value name;
        Value number;
        Value real;
        Value bytes;
    };
    // The third case is all Null and the fourth all empty or zero, so Null and empty must stay two
    // different values after the round trip.
    const Case cases[] = {
        {Value("it's O'Brien"), Value(-7), Value(0.1), Value(QByteArray("\x01\x02\xff", 3))},
        {Value("中文试题：“引号”与%_通配符"), Value(2147483647), Value(-1234.5678), Value(blob)},
        {Value(), Value(), Value(), Value()},
        {Value(""), Value(0), Value(0.0), Value(QByteArray(""))},
    };
    for (const auto& c : cases) {
        // The rows there before the delete, counted first: the delete removes them all.
        const auto before = static_cast<qint64>(m_db->query("SELECT 1 FROM 样表").size());
        ASSERT_EQ(m_db->exec("DELETE FROM 样表"), before);
        ASSERT_EQ(
            m_db->exec("INSERT INTO 样表 (名称, 数, 分, 图) VALUES (?, ?, ?, ?)", {c.name, c.number, c.real, c.bytes}),
            1)
            << m_db->lastError().toStdString();
        const db::Rows r = m_db->query("SELECT 名称, 数, 分, 图 FROM 样表");
        ASSERT_TRUE(r.ok()) << r.error().toStdString();
        ASSERT_EQ(r.size(), 1u);
        const db::Row& row = r[0];
        EXPECT_EQ(row["名称"], c.name);
        EXPECT_EQ(row["数"], c.number);
        EXPECT_EQ(row["分"], c.real);
        // Null and an empty byte array are told apart by isNull, since toBytes alone may give the
        // same empty array for both.
        EXPECT_EQ(row["图"].isNull(), c.bytes.isNull());
        EXPECT_EQ(row["图"].toBytes(), c.bytes.toBytes());
    }
}

TEST_P(EngineTest, FailedStatementReturnsMinusOneAndConnectionStaysUsable) {
    // A missing table fails the statement itself and a missing column fails the query; both leave
    // a reason in the error.
    EXPECT_EQ(m_db->exec("INSERT INTO 无此表 VALUES (1)"), -1);
    EXPECT_FALSE(m_db->lastError().isEmpty());
    db::Rows bad = m_db->query("SELECT 无此列 FROM 样表");
    EXPECT_FALSE(bad.ok());
    EXPECT_FALSE(bad.error().isEmpty());
    EXPECT_EQ(insert("after", 1), 1);
    EXPECT_EQ(m_db->query("SELECT count(*) FROM 样表").scalar().toInt(), 1);
    // The successful statements that follow clear the earlier error.
    EXPECT_TRUE(m_db->lastError().isEmpty());
}

TEST_P(EngineTest, ValuesNeverChangeTheStatement) {
    insert("a", 1);
    insert("b", 2);
    // Each value contains a quote, a comment start, a LIKE wildcard or an escape character; bound
    // as a parameter, it matches no name and changes nothing.
    const QString hostile[] = {"' OR '1'='1", "x'); DELETE FROM 样表; --", "%", "_", "\"", "\\"};
    for (const QString& h : hostile) {
        EXPECT_EQ(m_db->query("SELECT 1 FROM 样表 WHERE 名称 = ?", {h}).size(), 0u) << h.toStdString();
        EXPECT_EQ(m_db->exec("UPDATE 样表 SET 数 = 9 WHERE 名称 = ?", {h}), 0);
    }
    // Both rows still have 数 below 9, so neither UPDATE touched them.
    EXPECT_EQ(m_db->query("SELECT count(*) FROM 样表 WHERE 数 < 9").scalar().toInt(), 2);
}

TEST_P(EngineTest, TransactionRollsBackWhenTheGuardIsDropped) {
    {
        // Leaving the block without commit must roll back the insert and end the transaction.
        db::Transaction tx(*m_db);
        ASSERT_TRUE(tx.active());
        EXPECT_TRUE(m_db->inTransaction());
        insert("dropped", 1);
    }
    EXPECT_FALSE(m_db->inTransaction());
    EXPECT_EQ(m_db->query("SELECT count(*) FROM 样表").scalar().toInt(), 0);
    {
        db::Transaction tx(*m_db);
        insert("kept", 2);
        EXPECT_TRUE(tx.commit());
    }
    EXPECT_EQ(m_db->query("SELECT count(*) FROM 样表").scalar().toInt(), 1);
}

TEST_P(EngineTest, RecordsetNavigatesFindsEditsAddsAndDeletes) {
    // Inserts 行1 to 行5 with 数 from 10 to 50; the filter 数 >= 20 and the order 数 DESC give
    // positions 0 to 3 as 行5, 行4, 行3 and 行2.
    for (int i = 1; i <= 5; ++i) insert(QStringLiteral("行%1").arg(i), i * 10);
    db::Recordset rs;
    ASSERT_TRUE(rs.open(*m_db, {"样表", "编号", "编号, 名称, 数", "数 >= ?", "数 DESC", {Value(20)}}))
        << rs.lastError().toStdString();
    ASSERT_EQ(rs.count(), 4);
    EXPECT_EQ(rs.value("名称").toString(), "行5");
    EXPECT_FALSE(rs.movePrevious());
    EXPECT_TRUE(rs.bof());
    EXPECT_TRUE(rs.moveLast());
    EXPECT_EQ(rs.value("数").toInt(), 20);
    EXPECT_FALSE(rs.moveNext());
    EXPECT_TRUE(rs.eof());
    // Past the last row, current() is empty rather than a stale row.
    EXPECT_TRUE(rs.current().empty());

    rs.moveFirst();
    EXPECT_TRUE(rs.find("名称", Value("行3")));
    EXPECT_EQ(rs.position(), 2);
    EXPECT_FALSE(rs.find("名称", Value("行1")));  // filtered out by the condition
    EXPECT_TRUE(rs.eof());

    // Position 1 is 行4 with 数 40, which is why the check below selects 数 = 40.
    rs.moveTo(1);
    ASSERT_TRUE(rs.update({{"名称", Value("改过's")}})) << rs.lastError().toStdString();
    EXPECT_EQ(rs.value("名称").toString(), "改过's");
    EXPECT_EQ(m_db->query("SELECT 名称 FROM 样表 WHERE 数 = 40").scalar().toString(), "改过's");

    // A new row joins at the end of the cursor, position 4, and gets its key from the database.
    ASSERT_TRUE(rs.addNew({{"名称", Value("新行")}, {"数", Value(99)}})) << rs.lastError().toStdString();
    EXPECT_EQ(rs.count(), 5);
    EXPECT_EQ(rs.position(), 4);
    EXPECT_EQ(rs.value("名称").toString(), "新行");
    EXPECT_FALSE(rs.key().isNull());

    rs.moveFirst();
    // Removes 行5, the row at position 0, leaving 行4 first.
    ASSERT_TRUE(rs.remove());
    EXPECT_EQ(rs.count(), 4);
    EXPECT_EQ(rs.value("数").toInt(), 40);  // the cursor moved on to the next row
    EXPECT_EQ(m_db->query("SELECT count(*) FROM 样表 WHERE 数 = 50").scalar().toInt(), 0);
}

// A shuffled cursor: every open draws a fresh order of the selected rows, and the order stays
// while the cursor is moved forward, back and by jumps, its rows read as they are visited.
TEST_P(EngineTest, ShuffledRecordsetKeepsItsOrderWhileOpenAndDrawsAFreshOneEachOpen) {
    // The filter 数 > 100 selects 行101 to 行300, 200 rows.
    for (int i = 1; i <= 300; ++i) insert(QStringLiteral("行%1").arg(i), i);
    db::RecordsetQuery plan{"样表", "编号", "编号, 名称, 数", "数 > ?", "数", {Value(100)}};
    plan.shuffled = true;
    auto order = [](db::Recordset& rs) {
        QStringList names;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) names << rs.value("名称").toString();
        return names;
    };
    db::Recordset first, second;
    ASSERT_TRUE(first.open(*m_db, plan, db::Recordset::Lock::ReadOnly)) << first.lastError().toStdString();
    ASSERT_TRUE(second.open(*m_db, plan, db::Recordset::Lock::ReadOnly));
    ASSERT_EQ(first.count(), 200);
    const QStringList seen = order(first);
    QStringList sorted = seen;
    sorted.sort();
    QStringList rows;
    for (int i = 101; i <= 300; ++i) rows << QStringLiteral("行%1").arg(i);
    rows.sort();
    EXPECT_EQ(sorted, rows);  // each selected row once
    // With 200 rows, two independent draws give the same order with a chance of one in 200
    // factorial.
    EXPECT_NE(order(second), seen);

    // Back and forth, and by jumps past the cursor's cache: the same row at each position.
    for (const int p : {199, 198, 0, 1, 150, 37, 36, 199, 120}) {
        ASSERT_TRUE(first.moveTo(p));
        EXPECT_EQ(first.value("名称").toString(), seen[p]) << p;
    }
    EXPECT_TRUE(first.moveTo(5));
    EXPECT_TRUE(first.movePrevious());
    EXPECT_EQ(first.value("名称").toString(), seen[4]);
    EXPECT_EQ(order(first), seen);
}

// Keys that are texts: kept exactly (empty, quotes, characters of every UTF-8 length), so each
// position reads, finds and writes back its own row.
TEST_P(EngineTest, RecordsetKeyedByTextKeepsEachKeyExactly) {
    // 名称 is the key here; the rows are ordered by 数, so position p holds names[p] and 数 = p.
    const QStringList names = {"", "行 1", "题目😀", "ÄÖ'\"", "单机用户K15412010001"};
    for (int i = 0; i < names.size(); ++i) insert(names[i], i);
    db::Recordset rs;
    ASSERT_TRUE(rs.open(*m_db, {"样表", "名称", "名称, 数", QString(), "数", {}})) << rs.lastError().toStdString();
    ASSERT_EQ(rs.count(), names.size());
    for (const int p : {4, 0, 2, 3, 1}) {
        ASSERT_TRUE(rs.moveTo(p));
        EXPECT_EQ(rs.key().type(), Value::Type::Text);
        EXPECT_EQ(rs.key().toString(), names[p]) << p;
        EXPECT_EQ(rs.value("数").toInt(), p);
    }
    rs.moveFirst();
    // find searches from the cursor, which moveFirst put at position 0.
    EXPECT_TRUE(rs.find("数", Value(2)));
    EXPECT_EQ(rs.key().toString(), names[2]);
    ASSERT_TRUE(rs.update({{"数", Value(20)}})) << rs.lastError().toStdString();
    EXPECT_EQ(m_db->query("SELECT 数 FROM 样表 WHERE 名称 = ?", {names[2]}).scalar().toInt(), 20);
}

TEST_P(EngineTest, RecordsetRefusesAnEditOfARowChangedUnderneath) {
    insert("原样", 1);
    db::Recordset rs;
    ASSERT_TRUE(rs.open(*m_db, {"样表", "编号", "*", QString(), "编号", {}}));
    ASSERT_EQ(rs.value("名称").toString(), "原样");  // read before the other user's change

    // Stands for another user writing the same row after this cursor read it.
    auto second = other();
    ASSERT_TRUE(second->isOpen());
    ASSERT_EQ(second->exec("UPDATE 样表 SET 数 = 2"), 1);

    // The other change was to 数, a column this edit does not touch, yet the edit is refused and 名称
    // keeps its old value.
    EXPECT_FALSE(rs.update({{"名称", Value("我的改动")}}));
    EXPECT_FALSE(rs.lastError().isEmpty());
    EXPECT_EQ(m_db->query("SELECT 名称 FROM 样表").scalar().toString(), "原样");

    // Read again, the same edit goes through.
    ASSERT_TRUE(rs.requery());
    EXPECT_TRUE(rs.update({{"名称", Value("我的改动")}})) << rs.lastError().toStdString();
}

TEST_P(EngineTest, ReadOnlyRecordsetRefusesChanges) {
    insert("只读", 1);
    db::Recordset rs;
    // Opened ReadOnly: update, addNew and remove must each fail and leave the row as it was.
    ASSERT_TRUE(rs.open(*m_db, {"样表", "编号", "*", QString(), QString(), {}}, db::Recordset::Lock::ReadOnly));
    EXPECT_FALSE(rs.update({{"名称", Value("x")}}));
    EXPECT_FALSE(rs.addNew({{"名称", Value("x")}}));
    EXPECT_FALSE(rs.remove());
    EXPECT_EQ(m_db->query("SELECT 名称 FROM 样表").scalar().toString(), "只读");
}

// The name function gives each test the suffix Local or Remote instead of the parameter's index.
INSTANTIATE_TEST_SUITE_P(Engines, EngineTest, ::testing::Values(Engine::Local, Engine::Remote),
                         [](const auto& info) { return info.param == Engine::Local ? "Local" : "Remote"; });

}  // namespace
