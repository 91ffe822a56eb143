#include "TempProgramFolder.h"
#include "core/SchemaBuilder.h"
#include "core/db/LocalDb.h"

#include <QFile>
#include <sqlcipher/sqlite3.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

QByteArray firstBytes(const QString& path, int n) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

TEST(LocalDb, DatabaseFileIsEncryptedAndNeedsItsKey) {
    TempProgramFolder folder;
    ASSERT_TRUE(folder.ok());
    const QByteArray head = firstBytes(folder.databaseFile(), 16);
    ASSERT_EQ(head.size(), 16);
    EXPECT_FALSE(head.startsWith("SQLite format 3"));

    db::LocalDb right(folder.databaseFile(), TempProgramFolder::key());
    EXPECT_TRUE(right.isOpen()) << right.lastError().toStdString();

    db::LocalDb wrong(folder.databaseFile(), QStringLiteral("not the key"));
    EXPECT_FALSE(wrong.isOpen());
    EXPECT_TRUE(wrong.lastError().contains("wrong key")) << wrong.lastError().toStdString();

    db::LocalDb none(folder.path() + "missing.mdb", TempProgramFolder::key());
    EXPECT_FALSE(none.isOpen());
    EXPECT_FALSE(none.lastError().isEmpty());
    EXPECT_FALSE(QFile::exists(folder.path() + "missing.mdb"));  // opening never creates a file
}

// A file made before the connection settings chose 4 KiB pages has SQLCipher's 1 KiB ones: it
// still opens, reads and takes writes; a file made now has the larger pages.
TEST(LocalDb, FilesOfEitherPageSizeOpen) {
    TempProgramFolder folder;
    ASSERT_TRUE(folder.ok());
    const QString old = folder.path() + "old.mdb";
    {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open_v2(old.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                  SQLITE_OK);
        const QByteArray key = TempProgramFolder::key().toUtf8();
        sqlite3_key(h, key.constData(), static_cast<int>(key.size()));
        EXPECT_EQ(sqlite3_exec(h, "CREATE TABLE t (a TEXT); INSERT INTO t VALUES ('旧');", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(h);
    }
    for (int round = 0; round < 2; ++round) {  // the second open starts from the size that worked
        db::LocalDb db(old, TempProgramFolder::key());
        ASSERT_TRUE(db.isOpen()) << db.lastError().toStdString();
        EXPECT_EQ(db.query("PRAGMA page_size").scalar().toInt(), db::LocalDb::kLegacyPageSize);
        EXPECT_EQ(db.exec("INSERT INTO t VALUES (?)", {"新"}), 1);
        EXPECT_EQ(db.query("SELECT count(*) FROM t").scalar().toInt(), 2 + round);
    }
    db::LocalDb shipped(folder.databaseFile(), TempProgramFolder::key());
    ASSERT_TRUE(shipped.isOpen()) << shipped.lastError().toStdString();
    EXPECT_EQ(shipped.query("PRAGMA page_size").scalar().toInt(), db::LocalDb::kPageSize);
    EXPECT_EQ(shipped.query("PRAGMA cache_size").scalar().toInt(), -db::LocalDb::kReadCacheKiB);
    // A writer takes the large cache.
    ASSERT_TRUE(shipped.begin());
    EXPECT_EQ(shipped.query("PRAGMA cache_size").scalar().toInt(), -db::LocalDb::kCacheKiB);
    EXPECT_TRUE(shipped.rollback());
    db::LocalDb wrong(old, QStringLiteral("not the key"));
    EXPECT_FALSE(wrong.isOpen());
}

TEST(LocalDb, ShippedDatabaseHoldsTheSeedRows) {
    TempProgramFolder folder;
    db::LocalDb db(folder.databaseFile(), TempProgramFolder::key());
    ASSERT_TRUE(db.isOpen());
    const db::Rows version = db.query("SELECT 软件ID, 软件显示 FROM 版本表");
    ASSERT_EQ(version.size(), 1u);
    EXPECT_EQ(version[0]["软件ID"].toString(), "PvnRiRe100");
    EXPECT_EQ(version[0]["软件显示"].toString(), "Zorvik综合培训系统");
    // Sixty mottos numbered 1 to 60, each a real text.
    const db::Rows mottos = db.query(
        "SELECT count(*), min(编号), max(编号), count(DISTINCT 格言) FROM 格言表 "
        "WHERE length(格言) > 3");
    ASSERT_TRUE(mottos.ok());
    EXPECT_EQ(mottos[0].at(0).toInt(), 60);
    EXPECT_EQ(mottos[0].at(1).toInt(), 1);
    EXPECT_EQ(mottos[0].at(2).toInt(), 60);
    EXPECT_EQ(mottos[0].at(3).toInt(), 60);
    // The sixteen question types "0" to "15", and every list holds enabled rows.
    const db::Rows types = db.query("SELECT 编号 FROM 列性质 WHERE 用否 = 1 ORDER BY 排序");
    ASSERT_EQ(types.size(), 16u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(types[static_cast<std::size_t>(i)].at(0).toString(), QString::number(i));
    for (const char* list : {"列位置", "列阶段", "列类别", "列难度"})
        EXPECT_GT(db.query(QStringLiteral("SELECT count(*) FROM %1 WHERE 用否 = 1").arg(list)).scalar().toInt(), 1)
            << list;
    EXPECT_EQ(db.query("SELECT count(*) FROM 用户表 WHERE 用户号 = ?", {"单机用户"}).scalar().toInt(), 1);
}

TEST(LocalDb, BuiltProgramFolderHoldsAnEncryptedDatabase) {
    const QString shipped = TempProgramFolder::sourceDir() + "/build/bin/PvnRiRe100.mdb";
    if (!QFile::exists(shipped)) GTEST_SKIP() << "no built program folder at " << shipped.toStdString();
    EXPECT_FALSE(firstBytes(shipped, 16).startsWith("SQLite format 3"));
    db::LocalDb db(shipped, TempProgramFolder::key());
    ASSERT_TRUE(db.isOpen()) << db.lastError().toStdString();
    EXPECT_EQ(db.query("SELECT count(*) FROM 版本表 WHERE 软件ID = 'PvnRiRe100'").scalar().toInt(), 1);
}

TEST(LocalDb, IdsCompareWithoutLetterCase) {
    TempProgramFolder folder;
    db::LocalDb db(folder.databaseFile(), TempProgramFolder::key());
    ASSERT_EQ(db.exec("INSERT INTO 用户表 (用户号) VALUES (?)", {"ZhangSan"}), 1);
    EXPECT_EQ(db.query("SELECT count(*) FROM 用户表 WHERE 用户号 = ?", {"zhangsan"}).scalar().toInt(), 1);
    // The id is unique whatever its letter case.
    EXPECT_EQ(db.exec("INSERT INTO 用户表 (用户号) VALUES (?)", {"ZHANGSAN"}), -1);
}

TEST(LocalDb, OneCallRunsOneStatement) {
    TempProgramFolder folder;
    db::LocalDb db(folder.databaseFile(), TempProgramFolder::key());
    EXPECT_EQ(db.exec("DELETE FROM 格言表; DELETE FROM 版本表"), -1);
    EXPECT_EQ(db.query("SELECT count(*) FROM 版本表").scalar().toInt(), 1);
    EXPECT_EQ(db.query("SELECT 1;").scalar().toInt(), 1);  // a trailing semicolon is fine
}

TEST(LocalDb, QueryEachHandsEveryRowInOrderAndStopsWhereTheSinkSays) {
    TempProgramFolder folder;
    db::LocalDb db(folder.databaseFile(), TempProgramFolder::key());
    ASSERT_TRUE(db.execScript("CREATE TABLE 样 (号 INTEGER PRIMARY KEY, 文 TEXT, 数 REAL, 字节 BLOB);"));
    const std::vector<db::Params> rows = {{1, "甲", 1.5, QByteArray("\0x", 2)},
                                          {2, db::Value(), 2.0, db::Value()},
                                          {3, "", db::Value(), QByteArray()},
                                          {4, "丁", -0.25, QByteArray("d")}};
    for (const db::Params& r : rows) ASSERT_EQ(db.exec("INSERT INTO 样 VALUES (?, ?, ?, ?)", r), 1);
    const QString all = "SELECT 号, 文, 数, 字节 FROM 样 WHERE 号 >= ? ORDER BY 号 DESC";
    // Every row, each value with its type, in the query's order.
    std::vector<std::vector<db::Value>> got;
    ASSERT_TRUE(db.queryEach(all, {1}, [&](std::vector<db::Value>& values) {
        got.push_back(std::move(values));
        return true;
    }));
    ASSERT_EQ(got.size(), rows.size());
    for (size_t i = 0; i < got.size(); ++i) {
        const db::Params& want = rows[rows.size() - 1 - i];
        ASSERT_EQ(got[i].size(), want.size());
        for (size_t c = 0; c < want.size(); ++c) {
            EXPECT_EQ(got[i][c].type(), want[c].type()) << i << "," << c;
            EXPECT_EQ(got[i][c], want[c]) << i << "," << c;
        }
    }
    // A sink that answers false ends the read there; the same statement runs again afterwards
    // with other values, and a statement that fails answers false.
    for (const int from : {4, 2, 3}) {
        int seen = 0;
        qint64 first = 0;
        ASSERT_TRUE(db.queryEach(all, {from}, [&](std::vector<db::Value>& values) {
            first = values.at(0).toLongLong();
            return ++seen < 1;
        }));
        EXPECT_EQ(seen, 1);
        EXPECT_EQ(first, 4);
    }
    int none = 0;
    EXPECT_TRUE(db.queryEach(all, {9}, [&](std::vector<db::Value>&) { return ++none > 0; }));
    EXPECT_EQ(none, 0);
    EXPECT_FALSE(db.queryEach("SELECT 无此列 FROM 样", {}, [](std::vector<db::Value>&) { return true; }));
    EXPECT_FALSE(db.lastError().isEmpty());
    EXPECT_TRUE(db.queryEach(all, {4}, [](std::vector<db::Value>&) { return true; }));
    EXPECT_TRUE(db.lastError().isEmpty());
}

TEST(LocalDb, TheEngineKeepsNoMemoryCountsThatItsThreadsWouldWaitOn) {
    // Set before the engine starts: a connection open and read, the count is still nothing.
    TempProgramFolder folder;
    db::LocalDb db(folder.databaseFile(), TempProgramFolder::key());
    ASSERT_EQ(db.query("SELECT count(*) FROM 版本表").scalar().toInt(), 1);
    EXPECT_EQ(sqlite3_memory_used(), 0);
}

TEST(LocalDb, BusyFileWaitsForTheTimeoutThenFails) {
    TempProgramFolder folder;
    db::LocalDb holder(folder.databaseFile(), TempProgramFolder::key());
    db::LocalDb waiter(folder.databaseFile(), TempProgramFolder::key(), 200);
    ASSERT_TRUE(holder.begin());
    ASSERT_GE(holder.exec("UPDATE 版本表 SET 备注 = 'x'"), 0);
    EXPECT_EQ(waiter.exec("UPDATE 版本表 SET 备注 = 'y'"), -1);
    EXPECT_FALSE(waiter.lastError().isEmpty());
    ASSERT_TRUE(holder.commit());
    EXPECT_EQ(waiter.exec("UPDATE 版本表 SET 备注 = 'y'"), 1);
}

TEST(LocalDb, RefusedCommitEndsTheTransaction) {
    TempProgramFolder folder;
    db::LocalDb reader(folder.databaseFile(), TempProgramFolder::key());
    db::LocalDb writer(folder.databaseFile(), TempProgramFolder::key(), 100);
    // A reader inside its own transaction keeps the file from being written at commit.
    ASSERT_GE(reader.exec("BEGIN"), 0);
    ASSERT_TRUE(reader.query("SELECT count(*) FROM 版本表").ok());
    {
        db::Transaction tx(writer);
        ASSERT_TRUE(tx.active());
        ASSERT_EQ(writer.exec("UPDATE 版本表 SET 备注 = 'changed'"), 1);
        EXPECT_FALSE(tx.commit());
        // The refused transaction is over: no lock, no pending change on the kept connection.
        EXPECT_FALSE(writer.inTransaction());
    }
    ASSERT_GE(reader.exec("COMMIT"), 0);
    EXPECT_NE(writer.query("SELECT 备注 FROM 版本表").scalar().toString(), "changed");
    EXPECT_NE(reader.query("SELECT 备注 FROM 版本表").scalar().toString(), "changed");
    db::Transaction again(writer);
    EXPECT_TRUE(again.active());
}

// A statement that runs for minutes (a recursion of a billion rows) ends with an error
// when another thread interrupts its connection; the connection then serves the next one.
TEST(LocalDb, InterruptStopsAStatementRunningOnAnotherThread) {
    TempProgramFolder folder;
    db::LocalDb db(folder.databaseFile(), TempProgramFolder::key());
    ASSERT_TRUE(db.isOpen());
    std::atomic<bool> done{false};
    bool ok = true;
    std::thread worker([&] {
        ok =
            db.query(
                  "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000000000) SELECT count(*) FROM c")
                .ok();
        done = true;
    });
    // Interrupted until it ends: an interrupt before the statement has started does nothing.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done && std::chrono::steady_clock::now() < giveUp) {
        db.interrupt();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    EXPECT_FALSE(ok);
    EXPECT_TRUE(db.lastError().contains("interrupt")) << db.lastError().toStdString();
    EXPECT_EQ(db.query("SELECT count(*) FROM 版本表").scalar().toInt(), 1);
}

}  // namespace
