// The pool of remote connections on the real server: reuse, the idle time (the program's clock
// moved, no real wait), a connection given back clean whatever its operation left, one ended by
// the server replaced, threads served apart; and, through PgBouncer, a hostile client that
// neither reaches nor stalls another program's calls.
#include "PgFixture.h"
#include "core/Clock.h"
#include "core/db/RemoteDb.h"
#include "core/db/RemotePool.h"

#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <thread>

namespace {

qint64 backendPid(db::RemoteDb& db) { return db.query("SELECT pg_backend_pid()").scalar().toLongLong(); }

// Waits (by a count of short looks, not a clock) until the server no longer lists the backend.
bool backendGone(qint64 pid) {
    db::RemotePool own;
    const db::RemotePool::Scope apart(own);
    db::RemoteDb owner(PgFixture::adminConninfo());
    for (int i = 0; i < 500; ++i) {
        if (owner.query("SELECT count(*) FROM pg_stat_activity WHERE pid = ?", {pid}).scalar().toInt() == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The state of a session a later operation could trip over.
QString sessionState(db::RemoteDb& db) {
    const db::Rows r = db.query(
        "SELECT current_setting('statement_timeout') || '|' || current_setting('search_path') || '|' || "
        "current_setting('DateStyle') || '|' || current_setting('default_transaction_read_only') || '|' || "
        "current_setting('TimeZone') || '|' || (SELECT count(*) FROM pg_cursors) || '|' || "
        "(SELECT count(*) FROM pg_prepared_statements)");
    return r.ok() ? r.scalar().toString() : QStringLiteral("failed: ") + r.error();
}

class RemotePoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PgFixture::available()) GTEST_SKIP() << "no PostgreSQL server: run the tests through scripts/test";
        ASSERT_FALSE(PgFixture::conninfo().isEmpty());
        Clock::setNow(QDateTime(QDate(2026, 5, 4), QTime(9, 0)));
        pool.setIdleSeconds(60);
        pool.clear();  // the owner's connections that made the database
    }
    void TearDown() override { Clock::reset(); }

    db::RemotePool pool;
    db::RemotePool::Scope scope{pool};
};

TEST_F(RemotePoolTest, ConnectionIsReusedWithinItsIdleTimeAndClosedAfterIt) {
    qint64 first = 0;
    {
        db::RemoteDb db(PgFixture::conninfo());
        ASSERT_TRUE(db.isOpen()) << db.lastError().toStdString();
        EXPECT_FALSE(db.reused());
        first = backendPid(db);
    }
    EXPECT_EQ(pool.idleCount(), 1);
    // Within the idle time, counted from the last return: the same server backend each time.
    for (const int wait : {0, 30, 59}) {
        Clock::advance(wait);
        db::RemoteDb db(PgFixture::conninfo());
        EXPECT_TRUE(db.reused()) << wait;
        EXPECT_EQ(backendPid(db), first) << wait;
    }
    // Another timeout is the same connection (one server and login, one connection).
    {
        db::RemoteDb picture(PgFixture::conninfo(), db::RemoteDb::kPictureTimeoutSec);
        EXPECT_TRUE(picture.reused());
        EXPECT_EQ(backendPid(picture), first);
    }
    // Another text is another connection.
    {
        db::RemoteDb other(PgFixture::conninfo() + " application_name=other");
        EXPECT_FALSE(other.reused());
        EXPECT_NE(backendPid(other), first);
    }
    EXPECT_EQ(pool.idleCount(), 2);
    Clock::advance(60);
    pool.closeIdle();
    EXPECT_EQ(pool.idleCount(), 0);
    EXPECT_TRUE(backendGone(first));
    db::RemoteDb db(PgFixture::conninfo());
    EXPECT_FALSE(db.reused());
    EXPECT_NE(backendPid(db), first);
}

TEST_F(RemotePoolTest, ConnectionComesBackWithNothingItsOperationLeft) {
    ASSERT_TRUE(
        PgFixture::adminExec("CREATE TABLE IF NOT EXISTS pool_probe (id integer PRIMARY KEY, v integer);"
                             "DELETE FROM pool_probe; INSERT INTO pool_probe VALUES (1, 0);"
                             "GRANT SELECT, UPDATE ON pool_probe TO pvn;"));
    QString clean;
    qint64 pid = 0;
    {
        db::RemoteDb db(PgFixture::conninfo());
        clean = sessionState(db);
        pid = backendPid(db);
    }
    ASSERT_FALSE(clean.startsWith("failed")) << clean.toStdString();
    struct Case {
        const char* what;
        std::vector<const char*> statements;
        bool throughHandle;
    };
    const Case cases[] = {
        {"a transaction holding a row lock", {"BEGIN", "UPDATE pool_probe SET v = v + 1 WHERE id = 1"}, false},
        {"a failed transaction", {"BEGIN", "SELECT 1 / 0"}, false},
        {"a setting", {"SET statement_timeout = 0", "SET search_path = pg_catalog"}, false},
        {"a setting in a transaction", {"BEGIN", "SET DateStyle = 'German'"}, false},
        {"transactions made read-only", {"SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"}, false},
        {"a cursor and a prepared statement",
         {"DECLARE c CURSOR WITH HOLD FOR SELECT 1", "PREPARE p AS SELECT 1"},
         false},
        {"settings made past the class", {"SET TimeZone = 'Asia/Shanghai'", "SET DateStyle = 'SQL, DMY'"}, true},
    };
    for (const Case& c : cases) {
        {
            db::RemoteDb db(PgFixture::conninfo());
            ASSERT_EQ(backendPid(db), pid) << c.what;
            for (const char* sql : c.statements) {
                if (c.throughHandle)
                    PQclear(PQexec(db.handle(), sql));
                else
                    db.exec(sql);
            }
        }
        db::RemoteDb db(PgFixture::conninfo());
        EXPECT_TRUE(db.reused()) << c.what;
        EXPECT_EQ(backendPid(db), pid) << c.what;
        EXPECT_FALSE(db.inTransaction()) << c.what;
        EXPECT_EQ(sessionState(db).toStdString(), clean.toStdString()) << c.what;
        // The row is as it was, and no lock on it is left: another session takes it at once.
        EXPECT_EQ(db.query("SELECT v FROM pool_probe WHERE id = 1").scalar().toInt(), 0) << c.what;
        db::RemoteDb owner(PgFixture::adminConninfo());
        EXPECT_TRUE(owner.query("SELECT v FROM pool_probe WHERE id = 1 FOR UPDATE NOWAIT").ok()) << c.what;
    }
}

TEST_F(RemotePoolTest, ConnectionEndedByTheServerIsReplaced) {
    // Ended while it waits in the pool: the next operation gets a new one at once.
    qint64 pid = 0;
    {
        db::RemoteDb db(PgFixture::conninfo());
        pid = backendPid(db);
    }
    db::RemoteDb owner(PgFixture::adminConninfo());
    ASSERT_TRUE(owner.query("SELECT pg_terminate_backend(?)", {pid}).scalar().toBool());
    ASSERT_TRUE(backendGone(pid));
    {
        db::RemoteDb db(PgFixture::conninfo());
        ASSERT_TRUE(db.isOpen());
        const qint64 now = backendPid(db);
        EXPECT_GT(now, 0);
        EXPECT_NE(now, pid);
        pid = now;
    }
    // Ended between taking it and its first statement: a read marked safe to repeat runs again
    // on a new connection.
    db::RemoteDb db(PgFixture::conninfo());
    ASSERT_TRUE(db.reused());
    ASSERT_TRUE(owner.query("SELECT pg_terminate_backend(?)", {pid}).scalar().toBool());
    ASSERT_TRUE(backendGone(pid));
    db.setRepeatable(true);
    const db::Rows r = db.query("SELECT pg_backend_pid()");
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    EXPECT_NE(r.scalar().toLongLong(), pid);
}

TEST_F(RemotePoolTest, ThreadsTakeDifferentConnections) {
    qint64 pids[2] = {0, 0};
    std::latch bothOpen(2);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            db::RemotePool::Scope same(pool);
            db::RemoteDb db(PgFixture::conninfo());
            pids[t] = backendPid(db);
            // Both hold their connection at once before either gives it back.
            bothOpen.arrive_and_wait();
        });
    for (std::thread& t : threads) t.join();
    EXPECT_GT(pids[0], 0);
    EXPECT_GT(pids[1], 0);
    EXPECT_NE(pids[0], pids[1]);
    EXPECT_EQ(pool.idleCount(), 2);
    db::RemoteDb db(PgFixture::conninfo());
    const qint64 again = backendPid(db);
    EXPECT_TRUE(again == pids[0] || again == pids[1]);
}

// A connection opened ahead is the one the next open takes, whichever comes first: the opening
// done before the open, the open before the opening has started (the opening is called off),
// or both at once (the open waits for the opening that has started). Each way one connection.
TEST_F(RemotePoolTest, AConnectionOpenedAheadServesTheNextOpenAndNoSecondIsMade) {
    enum class Order { AheadFirst, OpenFirst, Together };
    for (const Order order : {Order::AheadFirst, Order::OpenFirst, Order::Together, Order::Together, Order::Together}) {
        SCOPED_TRACE(static_cast<int>(order));
        pool.clear();
        std::function<bool()> ahead = db::RemoteDb::openAhead(PgFixture::conninfo());
        ASSERT_TRUE(ahead);
        bool aheadOk = false;
        std::thread worker;
        if (order == Order::AheadFirst) {
            aheadOk = ahead();
            EXPECT_EQ(pool.idleCount(), 1);
        } else if (order == Order::Together) {
            worker = std::thread([&] { aheadOk = ahead(); });
        }
        {
            db::RemoteDb db(PgFixture::conninfo());
            ASSERT_TRUE(db.isOpen()) << db.lastError().toStdString();
            if (order == Order::AheadFirst) EXPECT_TRUE(db.reused());
            EXPECT_EQ(db.query("SELECT 1").scalar().toInt(), 1);
        }
        if (order == Order::OpenFirst) aheadOk = ahead();
        if (worker.joinable()) worker.join();
        EXPECT_TRUE(aheadOk);
        EXPECT_EQ(pool.idleCount(), 1);
    }
    // A text that cannot be read gives no work; one whose server refuses leaves the pool empty.
    EXPECT_FALSE(db::RemoteDb::openAhead(QStringLiteral("dbname='unterminated")));
    pool.clear();
    std::function<bool()> refused = db::RemoteDb::openAhead(PgFixture::conninfo() + " password=wrong user=nobody");
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused());
    EXPECT_EQ(pool.idleCount(), 0);
}

TEST_F(RemotePoolTest, TimestampsReadTheSameInEveryDateStyle) {
    db::RemoteDb db(PgFixture::conninfo());
    for (const char* style :
         {"ISO, YMD", "ISO, DMY", "SQL, DMY", "SQL, MDY", "Postgres, MDY", "Postgres, DMY", "German"}) {
        ASSERT_GE(db.exec(QStringLiteral("SET DateStyle = '%1'").arg(QLatin1String(style))), 0) << style;
        const db::Rows r =
            db.query("SELECT timestamp '2026-03-04 05:06:07.25' AS t, timestamp '2026-11-30 23:59:58' AS u");
        ASSERT_TRUE(r.ok()) << style;
        EXPECT_EQ(r[0]["t"].toString(), "2026-03-04 05:06:07") << style;
        EXPECT_EQ(r[0]["u"].toString(), "2026-11-30 23:59:58") << style;
    }
}

// Through PgBouncer (transaction mode). One program's login leaves on a server connection what a
// session can keep past its transaction (settings, a prepared statement, an open cursor, a channel
// it listens on): another program's calls served by that very server connection see the server's
// settings and none of it. Then the hostile program holds a transaction open: the other's calls
// are served by other server connections than the one it keeps, so none waits for it (one that
// waited would fail at the pooler's bound on waiting for a connection).
TEST(RemotePoolerTest, HostileClientNeitherReachesNorStallsAnother) {
    const QString pooled = PgFixture::poolerConninfo();
    if (pooled.isEmpty()) GTEST_SKIP() << "no PgBouncer: run the tests through scripts/test";

    db::RemotePool hostilePool;
    db::RemotePool::Scope hostileScope(hostilePool);
    db::RemoteDb hostile(pooled);
    ASSERT_TRUE(hostile.isOpen()) << hostile.lastError().toStdString();
    // One transaction keeps one server connection for all of it; what it leaves outlives the commit.
    ASSERT_TRUE(hostile.begin());
    for (const char* sql : {"SET statement_timeout = 0", "SET search_path = pg_catalog", "SET DateStyle = 'SQL, DMY'",
                            "SET TimeZone = 'Asia/Shanghai'", "PREPARE left_behind AS SELECT 1",
                            "DECLARE kept CURSOR WITH HOLD FOR SELECT 1", "LISTEN left_behind"})
        ASSERT_GE(hostile.exec(sql), 0) << sql << hostile.lastError().toStdString();
    const qint64 leftOn = backendPid(hostile);
    ASSERT_GT(leftOn, 0);
    ASSERT_TRUE(hostile.commit());

    db::RemotePool otherPool;
    const auto otherCall = [&](int i) {
        db::RemotePool::Scope otherScope(otherPool);
        db::RemoteDb other(pooled);
        EXPECT_TRUE(other.isOpen()) << other.lastError().toStdString();
        const db::Rows r = other.query(
            "SELECT current_setting('statement_timeout') AS st, current_setting('search_path') AS sp, "
            "current_setting('TimeZone') AS tz, timestamp '2026-03-04 05:06:07' AS t, pg_backend_pid() AS pid, "
            "(SELECT count(*) FROM pg_prepared_statements WHERE name = 'left_behind') + "
            "(SELECT count(*) FROM pg_cursors WHERE name = 'kept') + "
            "(SELECT count(*) FROM pg_listening_channels() c WHERE c = 'left_behind') AS left_behind, "
            "\"verSql\" FROM \"ReadRq7SqlVersion\"()");
        EXPECT_TRUE(r.ok() && r.size() == 1) << i << ": " << r.error().toStdString();
        if (!r.ok() || r.size() != 1) return qint64(0);
        EXPECT_EQ(r[0]["st"].toString(), "15s") << i;
        EXPECT_NE(r[0]["sp"].toString(), "pg_catalog") << i;
        EXPECT_EQ(r[0]["tz"].toString(), "UTC") << i;
        EXPECT_EQ(r[0]["t"].toString(), "2026-03-04 05:06:07") << i;
        EXPECT_EQ(r[0]["left_behind"].toInt(), 0) << i;
        return r[0]["pid"].toLongLong();
    };
    // The pooler hands out the server connection used last first; other tests may take it
    // between, so a bounded number of calls until one lands on it.
    bool reached = false;
    for (int i = 0; i < 200 && !reached && !::testing::Test::HasFailure(); ++i) reached = otherCall(i) == leftOn;
    EXPECT_TRUE(reached) << "no call was served by the server connection the hostile program used";

    ASSERT_TRUE(hostile.begin());
    for (const char* sql : {"SET LOCAL lock_timeout = 0", "SELECT 1"})
        ASSERT_GE(hostile.exec(sql), 0) << sql << hostile.lastError().toStdString();
    const qint64 held = backendPid(hostile);
    ASSERT_GT(held, 0);
    for (int i = 0; i < 30; ++i) EXPECT_NE(otherCall(i), held) << i;
    EXPECT_TRUE(hostile.commit());
}

}  // namespace
