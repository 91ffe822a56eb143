// The server as the authority: what the program's shared login may do on the real server.
// It may only call functions; tokens decide who is asking; failed logins delay the next check
// of an id from the same address for a while; every check is counted before its password is
// compared, at the same work whatever the answer; a login in an open transaction holds up
// nobody; the connection is TLS with the program's own formats.
#include "LoopbackRelay.h"
#include "PgFixture.h"
#include "TempProgramFolder.h"
#include "core/KvoBanBen.h"
#include "core/KvoBiaoZhunRemote.h"
#include "core/KvoMain.h"
#include "core/KvoSqlKu.h"
#include "core/KvoYongHu.h"
#include "core/db/RemoteDb.h"
#include "core/db/RemotePool.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <atomic>
#include <memory>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

class RemoteSecurityTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZV_REQUIRE_PG();
        ASSERT_TRUE(PgFixture::adminExec(
            "DELETE FROM zv_login_attempt; DELETE FROM zv_device_token; DELETE FROM zv_session; DELETE FROM zv_audit;"
            "DELETE FROM zv_admin;"
            "UPDATE zv_setting SET 值 = 60 WHERE 名称 = 'lockout_base_seconds';"
            "UPDATE zv_setting SET 值 = 100 WHERE 名称 = 'lockout_id_failures';"
            "UPDATE zv_setting SET 值 = 50000 WHERE 名称 = 'attempt_rows_known';"
            "UPDATE zv_setting SET 值 = 20000 WHERE 名称 = 'attempt_rows_unknown';"
            "DELETE FROM 用户表 WHERE 用户号 IN ('Alice', 'Bob', 'Boss', 'Long');"
            "INSERT INTO 用户表 (用户号, 密码, 信誉度, 虚拟金, 积分数) VALUES "
            "('Alice', zv_hash_password('Secret1'), 3, 5, 10),"
            "('Bob', zv_hash_password('Secret2'), 3, 7, 20),"
            "('Boss', zv_hash_password('Secret3'), 9, 0, 0);"
            "INSERT INTO zv_admin (用户号, 顶级) VALUES ('Boss', true);"));
        KvoSqlKu::ResetRemoteState();
        KvoBiaoZhun::SetChosenServer(PgFixture::conninfo());
    }
    void TearDown() override { KvoSqlKu::ResetRemoteState(); }

    // A token of a fresh login of id, straight from the server: the check, then its ticket.
    static QString login(const QString& id, const QString& password) {
        db::RemoteDb db(PgFixture::conninfo());
        const db::Rows r = db.query("SELECT 结果, 令牌 FROM zv_login_result(?)", {ticket(db, id, password)});
        return r.ok() && r.size() == 1 && r[0].at(0).toInt() > 0 ? r[0].at(1).toString() : QString();
    }
    // The ticket of a login check; empty when the check was refused.
    static QString ticket(db::RemoteDb& db, const QString& id, const QString& password) {
        const db::Rows r = db.query("SELECT 结果, 票据 FROM zv_login(?, ?)", {id, password});
        return r.ok() && r.size() == 1 && r[0].at(0).toInt() == 0 ? r[0].at(1).toString() : QString();
    }
    // The outcome code of a login ticket.
    static int outcome(db::RemoteDb& db, const QString& ticket) {
        return db.query("SELECT 结果 FROM zv_login_result(?)", {ticket}).scalar().toInt(-1);
    }
    static QString repeat64() { return QString(64, QLatin1Char('a')); }
    static int failures(const QString& id) {
        return ownerValue(
                   QStringLiteral("SELECT count(*) FROM zv_login_attempt WHERE 用户号 = '%1' AND NOT 成功").arg(id))
            .toInt();
    }
    // A relay through which the server sees this program at 127.0.0.2 (its own address being
    // 127.0.0.1); port() is 0 when it cannot start.
    static std::unique_ptr<LoopbackRelay> farRelay() {
        const QRegularExpressionMatch port = QRegularExpression("\\bport=(\\d+)").match(PgFixture::conninfo());
        if (!port.hasMatch()) return std::make_unique<LoopbackRelay>("127.0.0.2", "127.0.0.2", 0);
        return std::make_unique<LoopbackRelay>("127.0.0.2", "127.0.0.2", port.captured(1).toInt());
    }
    static db::Value ownerValue(const QString& sql) {
        db::RemoteDb db(PgFixture::adminConninfo());
        return db.query(sql).scalar();
    }
};

TEST_F(RemoteSecurityTest, EveryDirectStatementOnEveryTableIsRefused) {
    db::RemoteDb owner(PgFixture::adminConninfo());
    const db::Rows tables = owner.query(
        "SELECT c.relname, (SELECT a.attname FROM pg_attribute a WHERE a.attrelid = c.oid AND a.attnum = 1) "
        "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = 'public' AND c.relkind = 'r' ORDER BY 1");
    ASSERT_TRUE(tables.ok());
    ASSERT_GE(tables.size(), 15u);  // the program's tables and the server's own
    db::RemoteDb pvn(PgFixture::conninfo());
    ASSERT_TRUE(pvn.isOpen()) << pvn.lastError().toStdString();
    for (const db::Row& t : tables) {
        const QString table = QLatin1Char('"') + t.at(0).toString() + QLatin1Char('"');
        const QString column = QLatin1Char('"') + t.at(1).toString() + QLatin1Char('"');
        const QStringList statements = {
            "SELECT * FROM " + table,
            "SELECT count(*) FROM " + table,
            "INSERT INTO " + table + " DEFAULT VALUES",
            "UPDATE " + table + " SET " + column + " = " + column,
            "DELETE FROM " + table,
            "TRUNCATE " + table,
        };
        for (const QString& sql : statements) {
            EXPECT_LT(pvn.exec(sql), 0) << sql.toStdString();
            EXPECT_TRUE(pvn.lastError().contains("permission denied") || pvn.lastError().contains("must be owner"))
                << sql.toStdString() << ": " << pvn.lastError().toStdString();
        }
    }
    // Nor may it make objects of its own, use sequences or call the inner helpers.
    const char* others[] = {
        "CREATE TABLE public.mine (a int)",
        "CREATE TEMP TABLE mine (a int)",
        "SELECT nextval('\"考题库_主键_seq\"')",
        "SELECT * FROM zv_session_user(repeat('0', 64))",
        "SELECT zv_hash_password('x')",
        "SELECT zv_audit_write('a', 'b', 'c', 'd', 'e', 'f')",
        "SELECT zv_create_account('mine', 'Secret1', 9)",  // the operator's, as the owner only
        "CREATE FUNCTION public.f() RETURNS int LANGUAGE sql AS 'SELECT 1'",
    };
    for (const char* sql : others) {
        EXPECT_LT(pvn.exec(sql), 0) << sql;
        EXPECT_TRUE(pvn.lastError().contains("permission denied")) << sql << ": " << pvn.lastError().toStdString();
    }
    EXPECT_EQ(ownerValue("SELECT count(*) FROM 用户表 WHERE 用户号 IN ('Alice', 'Bob', 'Boss')").toInt(), 3);
}

TEST_F(RemoteSecurityTest, WrongExpiredReplacedAndOtherUsersTokensAreRefused) {
    const QString alice = login("Alice", "Secret1");
    ASSERT_EQ(alice.size(), 64);
    db::RemoteDb pvn(PgFixture::conninfo());
    EXPECT_EQ(pvn.query("SELECT 用户号 FROM zv_user_read(?)", {alice}).scalar().toString(), "Alice");

    const QString expired = login("Bob", "Secret2");
    ASSERT_TRUE(PgFixture::adminExec("UPDATE zv_session SET 过期 = now() - interval '1 second' WHERE 用户号 = 'Bob'"));
    const QString replaced = alice;
    const QString alice2 = login("Alice", "Secret1");  // a new login ends the old token
    ASSERT_FALSE(alice2.isEmpty());
    const QString wrong = QString(alice2).replace(0, 1, alice2[0] == '0' ? "1" : "0");

    struct Case {
        const char* what;
        QString token;
    };
    const Case cases[] = {{"wrong", wrong},
                          {"expired", expired},
                          {"replaced", replaced},
                          {"empty", QString()},
                          {"not hex", QString(64, QLatin1Char('z'))}};
    for (const Case& c : cases) {
        EXPECT_FALSE(pvn.query("SELECT * FROM zv_user_read(?)", {c.token}).ok()) << c.what;
        EXPECT_TRUE(pvn.lastError().contains("登录已失效")) << c.what << ": " << pvn.lastError().toStdString();
        EXPECT_FALSE(pvn.query("SELECT * FROM zv_question_picture(?, 'Q', 1)", {c.token}).ok()) << c.what;
        EXPECT_FALSE(pvn.query("SELECT zv_upload_version(?, 'a', 'b', 'c', 'd')", {c.token}).ok()) << c.what;
        EXPECT_FALSE(pvn.query("SELECT * FROM zv_account_read(?, 'Alice')", {c.token}).ok()) << c.what;
        EXPECT_FALSE(pvn.query("SELECT zv_change_password(?, 'Alice', 'Secret1', 'Taken99')", {c.token}).ok())
            << c.what;
        EXPECT_FALSE(pvn.query("SELECT zv_account_save(?, 'Alice', 'Taken99', 9, '', '', '', '', '', '', '', false, "
                               "false, '', '', '', '', '', '', '', '', NULL, NULL, 0, 999, 999)",
                               {c.token})
                         .ok())
            << c.what;
        EXPECT_TRUE(pvn.lastError().contains("登录已失效")) << c.what << ": " << pvn.lastError().toStdString();
    }
    EXPECT_EQ(ownerValue("SELECT 信誉度::text || '/' || 虚拟金 FROM 用户表 WHERE 用户号 = 'Alice'").toString(), "3/5");
    EXPECT_EQ(ownerValue("SELECT crypt('Secret1', 密码) = 密码 FROM 用户表 WHERE 用户号 = 'Alice'").toInt(), 1);
    // Another user's token: an ordinary user may not write the parameter row.
    EXPECT_FALSE(pvn.query("SELECT zv_upload_version(?, 'a', 'b', 'c', 'd')", {alice2}).ok());
    EXPECT_TRUE(pvn.lastError().contains("最高管理员")) << pvn.lastError().toStdString();
    EXPECT_TRUE(ownerValue("SELECT SQL数据库 FROM 版本表").isNull());
    EXPECT_EQ(ownerValue("SELECT count(*) FROM zv_audit").toInt(), 0);

    // A logout ends the token; the server keeps only hashes of tokens.
    EXPECT_EQ(
        ownerValue(
            QStringLiteral("SELECT count(*) FROM zv_session WHERE 令牌哈希::text LIKE '%%%1%%'").arg(alice2.left(16)))
            .toInt(),
        0);
    EXPECT_EQ(pvn.query("SELECT zv_logout(?)", {alice2}).scalar().toInt(), 1);
    EXPECT_FALSE(pvn.query("SELECT * FROM zv_user_read(?)", {alice2}).ok());
}

// The operator's call for an account: a new account logs in, its password kept as a bcrypt
// hash; calling it again sets a new password and level and ends the open sessions; bad ids,
// passwords and levels are refused with nothing written.
TEST_F(RemoteSecurityTest, TheOwnersAccountCallCreatesAndResetsAccounts) {
    ASSERT_TRUE(PgFixture::adminExec("DELETE FROM 用户表 WHERE 用户号 = 'Carol'"));
    EXPECT_EQ(ownerValue("SELECT zv_create_account(' Carol ', 'Secret9', 3)").toInt(), 1);
    EXPECT_EQ(
        ownerValue("SELECT (密码 LIKE '$2a$10$%')::int || '/' || 信誉度 FROM 用户表 WHERE 用户号 = 'Carol'").toString(),
        "1/3");
    const QString token = login("carol", "Secret9");
    ASSERT_EQ(token.size(), 64);
    EXPECT_EQ(ownerValue("SELECT zv_create_account('carol', 'Other99', 5)").toInt(), 0);
    db::RemoteDb pvn(PgFixture::conninfo());
    EXPECT_FALSE(pvn.query("SELECT * FROM zv_user_read(?)", {token}).ok());
    EXPECT_TRUE(login("Carol", "Secret9").isEmpty());
    const QString again = login("Carol", "Other99");
    EXPECT_EQ(pvn.query("SELECT 信誉度 FROM zv_user_read(?)", {again}).scalar().toInt(), 5);
    for (const char* bad :
         {"SELECT zv_create_account('ab', 'Secret9', 3)", "SELECT zv_create_account('Dave', 'abcd', 3)",
          "SELECT zv_create_account('Dave', 'Secret9', 10)", "SELECT zv_create_account(NULL, 'Secret9')"})
        EXPECT_FALSE(PgFixture::adminExec(bad)) << bad;
    EXPECT_EQ(ownerValue("SELECT count(*) FROM 用户表 WHERE 用户号 IN ('ab', 'Dave')").toInt(), 0);
}

TEST_F(RemoteSecurityTest, TheProgramDropsASessionTheServerNoLongerKnows) {
    ASSERT_EQ(KvoYongHu::LoginRemoteUser("Alice", "Secret1"), 1);
    KvoSqlKu::RemoteLoggedIn = true;
    // A refusal for lack of rights keeps the session.
    EXPECT_FALSE(KvoBanBen::UploadVersionTable());
    EXPECT_TRUE(KvoSqlKu::RemoteLoggedIn);
    EXPECT_TRUE(KvoYongHu::ReloadRemoteUser("Alice"));
    // An expired token ends it: the program is no longer remotely logged in.
    ASSERT_TRUE(PgFixture::adminExec("UPDATE zv_session SET 过期 = now() - interval '1 second'"));
    EXPECT_FALSE(KvoYongHu::ReloadRemoteUser("Alice"));
    EXPECT_FALSE(KvoSqlKu::RemoteLoggedIn);
    EXPECT_TRUE(KvoSqlKu::SessionToken().isEmpty());
}

TEST_F(RemoteSecurityTest, FiveFailuresLockTheIdForAGrowingTime) {
    // The server's clock is not moved: Alice's stored check stamps are moved back instead.
    const auto backdate = [](int seconds) {
        return PgFixture::adminExec(QStringLiteral("UPDATE zv_login_attempt SET 时间 = 时间 - interval '%1 seconds' "
                                                   "WHERE 用户号 = 'Alice'")
                                        .arg(seconds));
    };
    for (int i = 0; i < 5; ++i) EXPECT_EQ(KvoYongHu::LoginRemoteUser("Alice", "wrong"), 0) << i;
    // The right password is refused without a check while the id waits the base time (60 s).
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("Alice", "Secret1"), KvoYongHu::LoginLocked);
    EXPECT_GT(KvoYongHu::LoginWaitSeconds, 30);
    EXPECT_LE(KvoYongHu::LoginWaitSeconds, 60);
    EXPECT_TRUE(KvoSqlKu::PendingToken.isEmpty());
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("alice", "Secret1"), KvoYongHu::LoginLocked);  // any letter case
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("Bob", "Secret2"), 1);                         // other ids are not affected

    ASSERT_TRUE(backdate(61));                                   // the wait is over
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("Alice", "wrong"), 0);  // a further failure doubles the wait
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("Alice", "Secret1"), KvoYongHu::LoginLocked);
    EXPECT_GT(KvoYongHu::LoginWaitSeconds, 90);
    EXPECT_LE(KvoYongHu::LoginWaitSeconds, 120);
    ASSERT_TRUE(backdate(60));  // not yet: the doubled wait is still running
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("Alice", "Secret1"), KvoYongHu::LoginLocked);
    ASSERT_TRUE(backdate(61));
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("Alice", "Secret1"), 1);
    EXPECT_FALSE(KvoSqlKu::PendingToken.isEmpty());
    // The success reset the count: four failures lock nothing.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(KvoYongHu::LoginRemoteUser("Alice", "wrong"), 0) << i;
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("Alice", "Secret1"), 2);
}

TEST_F(RemoteSecurityTest, PasswordsOverSeventyTwoBytesAreRefusedNotCut) {
    const QString longest(72, QLatin1Char('p'));
    ASSERT_TRUE(PgFixture::adminExec(QStringLiteral("INSERT INTO 用户表 (用户号, 密码, 信誉度) VALUES "
                                                    "('Long', crypt('%1', gen_salt('bf', 10)), 1)")
                                         .arg(longest)));
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("Long", longest + "extra"), 0);  // bcrypt alone would accept it
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("Long", longest), 1);
    EXPECT_FALSE(PgFixture::adminExec(QStringLiteral("SELECT zv_hash_password('%1')").arg(longest + "x")));
}

TEST_F(RemoteSecurityTest, ALoginInAnOpenTransactionHoldsUpNobody) {
    struct Case {
        const char* what;
        const char* password;
    };
    const Case cases[] = {{"right password", "Secret1"}, {"wrong password", "nope"}};
    for (const Case& c : cases) {
        db::RemoteDb held(PgFixture::conninfo());
        ASSERT_TRUE(held.begin());
        ASSERT_FALSE(ticket(held, "Alice", c.password).isEmpty()) << c.what;
        // The transaction stays open while other clients log in: the same id and another one
        // go through. A call that waited for the held check would wait until the statement
        // timeout and fail, not answer.
        db::RemoteDb other(PgFixture::conninfo());
        ASSERT_GE(other.exec("SET statement_timeout = 5000"), 0);
        const QString t = ticket(other, "alice", "Secret1");
        ASSERT_EQ(t.size(), 64) << c.what << ": " << other.lastError().toStdString();
        EXPECT_GT(outcome(other, t), 0) << c.what;  // logged in
        const QString bob = login("Bob", "Secret2");
        EXPECT_EQ(other.query("SELECT 用户号 FROM zv_user_read(?)", {bob}).scalar().toString(), "Bob");
        held.rollback();
        EXPECT_FALSE(login("Alice", "Secret1").isEmpty()) << c.what;
    }
}

TEST_F(RemoteSecurityTest, NoOutcomeBeforeTheCheckIsCommittedAndEveryCommittedCheckCounts) {
    db::RemoteDb pvn(PgFixture::conninfo());
    // A check rolled back: its ticket never answers, and nothing of it is left.
    for (const char* password : {"Secret1", "guess"}) {
        db::RemoteDb held(PgFixture::conninfo());
        ASSERT_TRUE(held.begin());
        const QString t = ticket(held, "Alice", password);
        ASSERT_EQ(t.size(), 64);
        EXPECT_EQ(outcome(held, t), 5) << password;  // not inside its own transaction
        EXPECT_EQ(outcome(pvn, t), 5) << password;   // nor from outside while it is open
        ASSERT_TRUE(held.rollback());
        EXPECT_EQ(outcome(pvn, t), 5) << password;
    }
    // The same behind a savepoint.
    {
        db::RemoteDb held(PgFixture::conninfo());
        ASSERT_TRUE(held.begin());
        ASSERT_GE(held.exec("SAVEPOINT s"), 0);
        const QString t = ticket(held, "Alice", "Secret1");
        ASSERT_GE(held.exec("RELEASE SAVEPOINT s"), 0);
        EXPECT_EQ(outcome(held, t), 5);
        held.rollback();
    }
    EXPECT_EQ(ownerValue("SELECT count(*) FROM zv_login_attempt").toInt(), 0);

    // One transaction holds one check: a second one is refused (and the first undone with it),
    // whatever the first one's outcome; checks committed one at a time all count.
    QStringList tickets;
    for (const char* first : {"Secret1", "guess"}) {
        db::RemoteDb held(PgFixture::conninfo());
        ASSERT_TRUE(held.begin());
        ASSERT_EQ(ticket(held, "Alice", first).size(), 64);
        EXPECT_FALSE(held.query("SELECT 结果 FROM zv_login('Alice', 'Secret1')").ok()) << first;
        EXPECT_EQ(held.lastSqlState(), "25001") << first;
        EXPECT_FALSE(held.commit());
    }
    EXPECT_EQ(ownerValue("SELECT count(*) FROM zv_login_attempt").toInt(), 0);
    for (int i = 0; i < 5; ++i) tickets << ticket(pvn, "Alice", QStringLiteral("guess%1").arg(i));
    EXPECT_EQ(failures("Alice"), 5);
    for (const QString& t : tickets) EXPECT_EQ(outcome(pvn, t), 0);
    EXPECT_EQ(pvn.query("SELECT 结果 FROM zv_login('Alice', 'Secret1')").scalar().toInt(), 3);

    // A ticket serves once, for two minutes, and only as a login's.
    const QString bob = ticket(pvn, "Bob", "Secret2");
    EXPECT_EQ(
        pvn.query("SELECT 结果 FROM zv_change_password_result(?, ?)", {login("Boss", "Secret3"), bob}).scalar().toInt(),
        5);
    EXPECT_EQ(outcome(pvn, bob), 1);
    EXPECT_EQ(outcome(pvn, bob), 5);
    const QString old = ticket(pvn, "Bob", "Secret2");
    ASSERT_TRUE(PgFixture::adminExec("UPDATE zv_login_attempt SET 时间 = 时间 - interval '121 seconds'"));
    EXPECT_EQ(outcome(pvn, old), 5);
    EXPECT_EQ(outcome(pvn, repeat64()), 5);

    // A transaction whose snapshot is older than its statements may not check.
    for (const char* level : {"REPEATABLE READ", "SERIALIZABLE"}) {
        db::RemoteDb held(PgFixture::conninfo());
        ASSERT_GE(held.exec(QStringLiteral("BEGIN ISOLATION LEVEL %1").arg(level)), 0);
        EXPECT_FALSE(held.query("SELECT * FROM zv_login('Bob', 'Secret2')").ok()) << level;
        EXPECT_EQ(held.lastSqlState(), "25001") << level << ": " << held.lastError().toStdString();
        held.rollback();
    }
}

TEST_F(RemoteSecurityTest, ParallelGuessesStopAtTheFreeFailures) {
    // Clients that record their checks side by side and claim them at once: whatever order the
    // records and claims take, no more than the free failures are compared.
    constexpr int kClients = 12, kTries = 4;
    std::atomic<int> compared{0}, delayed{0}, tickets{0}, other{0};
    std::vector<std::thread> clients;
    const QString conn = PgFixture::conninfo();
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            db::RemoteDb db(conn);
            for (int i = 0; i < kTries; ++i) {
                const db::Rows r =
                    db.query("SELECT 结果, 票据 FROM zv_login('Alice', ?)", {QStringLiteral("g%1-%2").arg(c).arg(i)});
                const int code = r.ok() ? r.scalar().toInt(-1) : -1;
                if (code == 3) {
                    delayed++;
                    continue;
                }
                if (code != 0) {
                    other++;
                    continue;
                }
                tickets++;
                const int result = outcome(db, r[0].at(1).toString());
                (result == 0 ? compared : result == 3 ? delayed : other)++;
            }
        });
    }
    for (std::thread& t : clients) t.join();
    EXPECT_EQ(other.load(), 0);
    // None may be compared at all: when the checks of the first round are all recorded before any
    // is claimed, every claim already sees the free failures used up. The sequential tests show
    // that the free failures are compared.
    EXPECT_LE(compared.load(), 5);
    EXPECT_GT(delayed.load(), 0);
    EXPECT_EQ(compared + delayed, kClients * kTries);
    // Every recorded check counts, compared or not.
    EXPECT_EQ(failures("Alice"), tickets.load());
}

TEST_F(RemoteSecurityTest, OldPasswordGuessesCountTowardTheLockoutAndABusyRowIsSaidAtOnce) {
    ASSERT_EQ(KvoYongHu::LoginRemoteUser("Alice", "Secret1"), 1);
    KvoSqlKu::RemoteLoggedIn = true;
    db::RemoteDb pvn(PgFixture::conninfo());
    // A change rolled back learns nothing and changes nothing.
    {
        db::RemoteDb held(PgFixture::conninfo());
        ASSERT_TRUE(held.begin());
        const db::Rows r = held.query("SELECT 结果, 票据 FROM zv_change_password(?, 'Alice', 'Secret1', 'Newer1')",
                                      {KvoSqlKu::SessionToken()});
        ASSERT_EQ(r.scalar().toInt(), 5);
        EXPECT_EQ(held.query("SELECT 结果 FROM zv_change_password_result(?, ?)", {KvoSqlKu::SessionToken(), r[0].at(1)})
                      .scalar()
                      .toInt(),
                  5);
        held.rollback();
    }
    EXPECT_EQ(ownerValue("SELECT crypt('Secret1', 密码) = 密码 FROM 用户表 WHERE 用户号 = 'Alice'").toInt(), 1);
    // Wrong old passwords count like failed logins, and lock both.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(KvoYongHu::ChangeRemotePassword("Alice", "guess", "Newer1"), 1) << i;
    EXPECT_EQ(KvoYongHu::ChangeRemotePassword("Alice", "Secret1", "Newer1"), KvoYongHu::LoginLocked);
    EXPECT_GT(KvoYongHu::LoginWaitSeconds, 50);
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("Alice", "Secret1"), KvoYongHu::LoginLocked);
    EXPECT_EQ(ownerValue("SELECT crypt('Secret1', 密码) = 密码 FROM 用户表 WHERE 用户号 = 'Alice'").toInt(), 1);

    // A row another session holds is answered "busy" at once, for the owner and an administrator.
    ASSERT_TRUE(PgFixture::adminExec("DELETE FROM zv_login_attempt"));
    const QString alice = login("Alice", "Secret1");
    const QString boss = login("Boss", "Secret3");
    const db::Rows checkedChange =
        pvn.query("SELECT 结果, 票据 FROM zv_change_password(?, 'Alice', 'Secret1', 'Newer1')", {alice});
    ASSERT_EQ(checkedChange.scalar().toInt(), 5);
    db::RemoteDb owner(PgFixture::adminConninfo());
    ASSERT_TRUE(owner.begin());
    ASSERT_EQ(owner.query("SELECT 1 FROM 用户表 WHERE 用户号 = 'Alice' FOR UPDATE").size(), 1u);
    // Answered "busy" while the row is held; waiting for it would end in the statement timeout.
    const QString result = "SELECT 结果 FROM zv_change_password_result(?, ?)";
    EXPECT_EQ(pvn.query(result, {alice, checkedChange[0].at(1)}).scalar().toInt(), 4);
    EXPECT_EQ(pvn.query("SELECT 结果 FROM zv_change_password(?, 'Alice', '', 'Newer2')", {boss}).scalar().toInt(), 4);
    owner.rollback();
    // The ticket stays good for the retry once the row is free.
    EXPECT_EQ(pvn.query(result, {alice, checkedChange[0].at(1)}).scalar().toInt(), 2);
    EXPECT_EQ(ownerValue("SELECT crypt('Newer1', 密码) = 密码 FROM 用户表 WHERE 用户号 = 'Alice'").toInt(), 1);
    EXPECT_EQ(pvn.query("SELECT 结果 FROM zv_change_password(?, 'Alice', '', 'Newer2')", {boss}).scalar().toInt(), 2);
    EXPECT_EQ(ownerValue("SELECT crypt('Newer2', 密码) = 密码 FROM 用户表 WHERE 用户号 = 'Alice'").toInt(), 1);
}

// The work a call does is counted in its own transaction: the bcrypt calls (public.crypt) the
// server made for it, read before the transaction is rolled back.
TEST_F(RemoteSecurityTest, EveryComparisonCostsOneHashWhateverTheAnswerAndADelayCostsNone) {
    const QString database = ownerValue("SELECT current_database()").toString();
    ASSERT_TRUE(
        PgFixture::adminExec(QStringLiteral("ALTER DATABASE \"%1\" SET track_functions = 'all'").arg(database)));
    const QString crypt = ownerValue("SELECT 'public.crypt(text,text)'::regprocedure::oid::text").toString();
    ASSERT_TRUE(
        PgFixture::adminExec("DELETE FROM 考生表 WHERE 考类 = '考试Z'; DELETE FROM 考类表 WHERE 考类 = '考试Z';"
                             "INSERT INTO 考类表 (考类, 有效日) VALUES ('考试Z', now() + interval '10 days');"
                             "INSERT INTO 考生表 (考类, 考试人, 有效日, 密码) VALUES "
                             "('考试Z', 'E1', now() + interval '10 days', zv_exam_hash('135790')),"
                             "('考试Z', 'E0', now() + interval '10 days', '');"));
    const QString alice = login("Alice", "Secret1");
    ASSERT_EQ(alice.size(), 64);
    // A session opened after the database's new setting, not one kept in the program's pool.
    db::RemotePool fresh;
    const db::RemotePool::Scope afterTheSetting(fresh);
    db::RemoteDb pvn(PgFixture::conninfo());
    // Runs sql in a transaction that is rolled back: its first column, and the hashes it paid
    // (the session's count of calls not yet reported, read before and after: a session reports
    // them only between transactions).
    const QString hashCount = QStringLiteral("SELECT coalesce(pg_stat_get_xact_function_calls(%1), 0)").arg(crypt);
    const auto measured = [&](const QString& sql, const db::Params& params) -> std::pair<int, int> {
        EXPECT_TRUE(pvn.begin());
        const int before = pvn.query(hashCount).scalar().toInt();
        const db::Rows r = pvn.query(sql, params);
        const int hashes = pvn.query(hashCount).scalar().toInt() - before;
        pvn.rollback();
        return {r.ok() && r.size() == 1 ? r.scalar().toInt() : -100, hashes};
    };
    const QString over(73, QLatin1Char('p'));
    const QString loginCheck = "SELECT 结果, 票据 FROM zv_login(?, ?)";
    const QString loginClaim = "SELECT 结果 FROM zv_login_result(?)";
    const QString changeCheck = "SELECT 结果, 票据 FROM zv_change_password(?, 'Alice', ?, 'Newer12')";
    const QString changeClaim = "SELECT 结果 FROM zv_change_password_result(?, ?)";
    const QString examCheck = "SELECT 结果, 等待秒数, 票据 FROM zv_exam_check('考试Z', ?, ?)";
    const QString examClaim = "SELECT 结果 FROM zv_exam_identity(?)";
    struct Case {
        const char* what;
        QString check;
        db::Params checkParams;
        QString claim;  // with the ticket as its last parameter
        db::Params claimParams;
        int result, hashes;
    } cases[] = {
        {"login, right password", loginCheck, {"Alice", "Secret1"}, loginClaim, {}, 2, 1},
        {"login, wrong password", loginCheck, {"Alice", "nope"}, loginClaim, {}, 0, 1},
        {"login, empty password", loginCheck, {"Alice", ""}, loginClaim, {}, 0, 1},
        {"login, password over 72 bytes", loginCheck, {"Alice", over}, loginClaim, {}, 0, 1},
        {"login, unknown id", loginCheck, {"Nobody", "Secret1"}, loginClaim, {}, 0, 1},
        {"change, right old password", changeCheck, {alice, "Secret1"}, changeClaim, {alice}, 2, 2},
        {"change, wrong old password", changeCheck, {alice, "nope"}, changeClaim, {alice}, 1, 2},
        {"change, empty old password", changeCheck, {alice, ""}, changeClaim, {alice}, 1, 2},
        {"exam, right password", examCheck, {"E1", "135790"}, examClaim, {}, 1, 1},
        {"exam, wrong password", examCheck, {"E1", "135791"}, examClaim, {}, 0, 1},
        {"exam, empty box", examCheck, {"E1", ""}, examClaim, {}, 0, 1},
        {"exam, none given out, empty box", examCheck, {"E0", ""}, examClaim, {}, 1, 1},
        {"exam, none given out, a typed one", examCheck, {"E0", "135790"}, examClaim, {}, 0, 1},
        {"exam, unknown examinee", examCheck, {"E9", "135790"}, examClaim, {}, 0, 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(PgFixture::adminExec("DELETE FROM zv_login_attempt"));
        // The check itself compares nothing.
        EXPECT_EQ(measured(c.check, c.checkParams), std::make_pair(c.check == changeCheck ? 5 : 0, 0)) << c.what;
        const db::Rows check = pvn.query(c.check, c.checkParams);
        ASSERT_TRUE(check.ok() && check.size() == 1) << c.what << ": " << pvn.lastError().toStdString();
        db::Params claim = c.claimParams;
        claim.push_back(check[0].at(check[0].size() - 1));
        EXPECT_EQ(measured(c.claim, claim), std::make_pair(c.result, c.hashes)) << c.what;
    }
    EXPECT_EQ(ownerValue("SELECT crypt('Secret1', 密码) = 密码 FROM 用户表 WHERE 用户号 = 'Alice'").toInt(), 1);

    // A delay is answered without a hash: at the check, and at a claim that other checks of the
    // id from the same address overtook.
    ASSERT_TRUE(PgFixture::adminExec("DELETE FROM zv_login_attempt"));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(outcome(pvn, ticket(pvn, "Alice", "nope")), 0) << i;
    const QString overtaken = ticket(pvn, "Alice", "Secret1");
    ASSERT_EQ(overtaken.size(), 64);
    // A check of the same address recorded beside it, as a parallel client's would be.
    ASSERT_TRUE(
        PgFixture::adminExec("INSERT INTO zv_login_attempt (用户号, 成功, 地址) VALUES ('Alice', false, '127.0.0.1')"));
    EXPECT_EQ(measured(loginCheck, {"Alice", "Secret1"}), std::make_pair(3, 0));
    EXPECT_EQ(measured(loginClaim, {overtaken}), std::make_pair(3, 0));
    EXPECT_TRUE(PgFixture::adminExec(QStringLiteral("ALTER DATABASE \"%1\" RESET track_functions").arg(database)));
}

TEST_F(RemoteSecurityTest, AComparisonRolledBackStillCounts) {
    db::RemoteDb pvn(PgFixture::conninfo());
    // The right and wrong passwords alike: their outcome seen inside a transaction rolled back,
    // and each one counted all the same.
    for (int i = 0; i < 5; ++i) {
        const bool right = i % 2 == 0;
        const QString t = ticket(pvn, "Alice", right ? "Secret1" : "nope");
        ASSERT_EQ(t.size(), 64) << i;
        db::RemoteDb held(PgFixture::conninfo());
        ASSERT_TRUE(held.begin());
        EXPECT_EQ(outcome(held, t), right ? 1 : 0) << i;  // still the first login: none was committed
        ASSERT_TRUE(held.rollback());
    }
    EXPECT_EQ(failures("Alice"), 5);
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("Alice", "Secret1"), KvoYongHu::LoginLocked);
    EXPECT_GT(KvoYongHu::LoginWaitSeconds, 30);
    // The same for an old password checked through a session token.
    ASSERT_TRUE(PgFixture::adminExec("DELETE FROM zv_login_attempt"));
    const QString alice = login("Alice", "Secret1");
    for (int i = 0; i < 5; ++i) {
        const db::Rows r = pvn.query("SELECT 结果, 票据 FROM zv_change_password(?, 'Alice', ?, 'Newer12')",
                                     {alice, "guess" + QString::number(i)});
        ASSERT_EQ(r.scalar().toInt(), 5) << i;
        db::RemoteDb held(PgFixture::conninfo());
        ASSERT_TRUE(held.begin());
        EXPECT_EQ(held.query("SELECT 结果 FROM zv_change_password_result(?, ?)", {alice, r[0].at(1)}).scalar().toInt(),
                  1);
        ASSERT_TRUE(held.rollback());
    }
    EXPECT_EQ(
        pvn.query("SELECT 结果 FROM zv_change_password(?, 'Alice', 'Secret1', 'Newer12')", {alice}).scalar().toInt(),
        3);
    EXPECT_EQ(ownerValue("SELECT crypt('Secret1', 密码) = 密码 FROM 用户表 WHERE 用户号 = 'Alice'").toInt(), 1);
}

TEST_F(RemoteSecurityTest, FailuresFromAnotherAddressDelayOnlyThatAddressUntilTheIdsBound) {
    const std::unique_ptr<LoopbackRelay> relay = farRelay();
    ASSERT_GT(relay->port(), 0);
    db::RemoteDb far(relay->conninfo(PgFixture::conninfo()));
    ASSERT_TRUE(far.isOpen()) << far.lastError().toStdString();
    ASSERT_EQ(far.query("SELECT host(inet_client_addr())").scalar().toString(), "127.0.0.2");
    db::RemoteDb near(PgFixture::conninfo());
    ASSERT_EQ(near.query("SELECT host(inet_client_addr())").scalar().toString(), "127.0.0.1");
    const auto backdate = [](int seconds) {
        return PgFixture::adminExec(
            QStringLiteral("UPDATE zv_login_attempt SET 时间 = 时间 - interval '%1 seconds'").arg(seconds));
    };
    const auto check = [](db::RemoteDb& db, const QString& password) {
        return db.query("SELECT 结果 FROM zv_login('Alice', ?)", {password}).scalar().toInt();
    };
    for (int i = 0; i < 5; ++i) EXPECT_EQ(outcome(far, ticket(far, "Alice", "nope")), 0) << i;
    EXPECT_EQ(ownerValue("SELECT count(*) FROM zv_login_attempt WHERE 地址 = '127.0.0.2'").toInt(), 5);
    // The far address waits; the near one is not held up, and its success frees only itself.
    EXPECT_EQ(check(far, "Secret1"), 3);
    EXPECT_EQ(outcome(near, ticket(near, "Alice", "Secret1")), 1);  // Alice's first login
    EXPECT_EQ(check(far, "Secret1"), 3);
    // After the wait the right password passes from the far address too.
    ASSERT_TRUE(backdate(61));
    EXPECT_EQ(outcome(far, ticket(far, "Alice", "Secret1")), 2);

    // Past the id's own bound (here 8) every address that failed on it waits, the near one
    // after three failures of its own, and the right password passes after the wait.
    ASSERT_TRUE(PgFixture::adminExec(
        "DELETE FROM zv_login_attempt; UPDATE zv_setting SET 值 = 8 WHERE 名称 = 'lockout_id_failures';"));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(outcome(far, ticket(far, "Alice", "nope")), 0) << i;
    for (int i = 0; i < 2; ++i) EXPECT_EQ(outcome(near, ticket(near, "Alice", "nope")), 0) << i;
    EXPECT_EQ(check(near, "nope"), 0);  // the eighth failure
    EXPECT_EQ(check(near, "Secret1"), 3);
    ASSERT_TRUE(backdate(61));
    EXPECT_EQ(outcome(near, ticket(near, "Alice", "Secret1")), 2);
}

TEST_F(RemoteSecurityTest, LongArgumentsAreRefusedBeforeAnyWorkAndAttemptRowsStayBounded) {
    const QString alice = login("Alice", "Secret1");
    ASSERT_EQ(alice.size(), 64);
    const QString big(8 * 1024 * 1024, QLatin1Char('x'));
    db::RemoteDb pvn(PgFixture::conninfo());
    struct Case {
        const char* what;
        QString sql;
        db::Params params;
        const char* state;
    } refused[] = {
        {"examinees of a category", "SELECT * FROM zv_exam_examinees(?)", {big}, "22001"},
        {"exam check, category", "SELECT * FROM zv_exam_check(?, 'S1', '1')", {big}, "22001"},
        {"exam check, examinee", "SELECT * FROM zv_exam_check('考试A', ?, '1')", {big}, "22001"},
        {"account read", "SELECT * FROM zv_account_read(?, ?)", {alice, big}, "22001"},
        {"password change, id", "SELECT * FROM zv_change_password(?, ?, 'a', 'b')", {alice, big}, "22001"},
        {"user read, token", "SELECT * FROM zv_user_read(?)", {big}, "28000"},
        {"account read, token", "SELECT * FROM zv_account_read(?, 'Alice')", {big}, "28000"},
        {"list rows", "SELECT * FROM zv_list_rows(?)", {big}, "22023"},
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(pvn.query(c.sql, c.params).ok()) << c.what;
        EXPECT_EQ(pvn.lastSqlState(), c.state) << c.what << ": " << pvn.lastError().left(200).toStdString();
        EXPECT_LT(pvn.lastError().size(), 300) << c.what;
    }
    EXPECT_FALSE(pvn.query("SELECT zv_logout(?)", {big}).scalar().toBool());
    // Checks that go on, each recorded under a bounded key: a long id is cut, a long password
    // fails, a long category and examinee make a key of the hash of the whole text, so that two
    // categories that differ only at their end count apart.
    EXPECT_EQ(outcome(pvn, ticket(pvn, big, "Secret1")), 0);
    EXPECT_EQ(outcome(pvn, ticket(pvn, "Alice", big)), 0);
    const QString longName(130, QChar(0x8003));  // 390 bytes
    const QString otherName = longName.chopped(1) + QLatin1Char('x');
    EXPECT_EQ(pvn.query("SELECT 结果 FROM zv_exam_check(?, ?, '1')", {longName, longName}).scalar().toInt(), 0);
    EXPECT_EQ(pvn.query("SELECT 结果 FROM zv_exam_check(?, ?, '1')", {otherName, longName}).scalar().toInt(), 0);
    EXPECT_EQ(ownerValue("SELECT count(*) FROM zv_login_attempt WHERE NOT 成功").toInt(), 4);
    EXPECT_EQ(ownerValue("SELECT count(DISTINCT 用户号) FROM zv_login_attempt WHERE 种类 = 'exam'").toInt(), 2);
    EXPECT_LE(ownerValue("SELECT max(length(用户号)) FROM zv_login_attempt").toInt(), 100);
}

TEST_F(RemoteSecurityTest, AttemptRowsOfOneKeyAndAddressStayBoundedHoweverManyChecksFail) {
    // No wait at all (a base of 0 s), so that every check sent is recorded; with the id's bound
    // at 8 a key keeps 8 + 32 rows from one address, as many as the counts read.
    ASSERT_TRUE(PgFixture::adminExec("UPDATE zv_setting SET 值 = 0 WHERE 名称 = 'lockout_base_seconds';"
                                     "UPDATE zv_setting SET 值 = 8 WHERE 名称 = 'lockout_id_failures';"));
    constexpr int kKept = 8 + 32;
    db::RemoteDb pvn(PgFixture::conninfo());
    const auto rowsOf = [](const char* kind) {
        return ownerValue(QStringLiteral("SELECT count(*) FROM zv_login_attempt WHERE 种类 = '%1'").arg(kind)).toInt();
    };
    const auto fail = [&pvn](const QString& sql, int times) {
        for (int i = 0; i < times; ++i) ASSERT_EQ(pvn.query(sql).scalar().toInt(), 0) << sql.toStdString() << " " << i;
    };
    fail("SELECT 结果 FROM zv_login('Bob', 'nope')", 3);
    EXPECT_EQ(failures("Bob"), 3);
    for (const int times : {100, 200}) {
        fail("SELECT 结果 FROM zv_login('Alice', 'nope')", times);
        fail("SELECT 结果 FROM zv_exam_check('考试Z', 'E1', '000000')", times);
        EXPECT_EQ(failures("Alice"), kKept) << times;
        EXPECT_EQ(rowsOf("exam"), kKept) << times;
    }
    EXPECT_EQ(failures("Bob"), 3);  // another key keeps its own
    // What is kept still counts: with a wait again, the id waits.
    ASSERT_TRUE(PgFixture::adminExec("UPDATE zv_setting SET 值 = 60 WHERE 名称 = 'lockout_base_seconds'"));
    EXPECT_EQ(pvn.query("SELECT 结果 FROM zv_login('Alice', 'Secret1')").scalar().toInt(), 3);
    EXPECT_EQ(pvn.query("SELECT 结果 FROM zv_exam_check('考试Z', 'E1', '000000')").scalar().toInt(), 3);
}

// The table of checks has a ceiling whatever keys a client sends: checks of ever new keys that
// exist nowhere (ids, examinees) keep only the newest 'attempt_rows_unknown' of them, and no
// secret; a real id's failures are not pushed out by them and still lock it. Checks of ids that
// exist have a ceiling of their own ('attempt_rows_known').
TEST_F(RemoteSecurityTest, AFloodOfNewKeysStaysUnderTheCeilingAndARealIdStaysLocked) {
    ASSERT_TRUE(PgFixture::adminExec(
        "UPDATE zv_setting SET 值 = 50 WHERE 名称 = 'attempt_rows_unknown';"
        "UPDATE zv_setting SET 值 = 30 WHERE 名称 = 'attempt_rows_known';"));
    db::RemoteDb pvn(PgFixture::conninfo());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(outcome(pvn, ticket(pvn, "Alice", "nope")), 0) << i;
    EXPECT_EQ(pvn.query("SELECT 结果 FROM zv_login('Alice', 'Secret1')").scalar().toInt(), 3);
    // The flood: 400 made-up ids and 400 made-up examinees, none of them twice.
    for (int i = 0; i < 400; ++i) {
        ASSERT_EQ(pvn.query("SELECT 结果 FROM zv_login(?, 'x')", {QStringLiteral("n%1").arg(i)}).scalar().toInt(), 0);
        ASSERT_EQ(pvn.query("SELECT 结果 FROM zv_exam_check('无此考类', ?, '1')", {QStringLiteral("E%1").arg(i)})
                      .scalar()
                      .toInt(),
                  0);
    }
    EXPECT_LE(ownerValue("SELECT count(*) FROM zv_login_attempt").toInt(), 50 + 5);  // with Alice's five
    EXPECT_GE(ownerValue("SELECT count(*) FROM zv_login_attempt WHERE NOT 已知").toInt(), 40);
    EXPECT_EQ(ownerValue("SELECT count(*) FROM zv_login_attempt WHERE NOT 已知 AND 密文 IS NOT NULL").toInt(), 0);
    // Alice's failures are all there, and she still waits.
    EXPECT_EQ(failures("Alice"), 5);
    EXPECT_EQ(pvn.query("SELECT 结果 FROM zv_login('Alice', 'Secret1')").scalar().toInt(), 3);
    // A made-up id's check still fails as before, at the claim (nothing kept to compare).
    EXPECT_EQ(outcome(pvn, ticket(pvn, "Nobody", "Secret1")), 0);
    // Checks of real ids have their ceiling too: Bob's failures without a wait (base 0 s) keep
    // only the newest 30 of the known checks, Alice's 5 among the oldest to go.
    ASSERT_TRUE(PgFixture::adminExec("UPDATE zv_setting SET 值 = 0 WHERE 名称 = 'lockout_base_seconds'"));
    for (int i = 0; i < 60; ++i) ASSERT_EQ(outcome(pvn, ticket(pvn, "Bob", "nope")), 0) << i;
    EXPECT_LE(ownerValue("SELECT count(*) FROM zv_login_attempt WHERE 已知").toInt(), 30);
    EXPECT_EQ(failures("Bob"), 30);
}

// One key keeps as many rows without a device token as the counts read, from all addresses
// together (the id's bound, here 8, and its margin of 32): a client cycling addresses grows the
// table no further, and the id's own bound still makes every address that failed on it wait.
TEST_F(RemoteSecurityTest, AttemptRowsOfOneKeyStayBoundedAcrossAddresses) {
    ASSERT_TRUE(PgFixture::adminExec("UPDATE zv_setting SET 值 = 0 WHERE 名称 = 'lockout_base_seconds';"
                                     "UPDATE zv_setting SET 值 = 8 WHERE 名称 = 'lockout_id_failures';"));
    const std::unique_ptr<LoopbackRelay> relay = farRelay();
    ASSERT_GT(relay->port(), 0);
    db::RemoteDb far(relay->conninfo(PgFixture::conninfo()));
    ASSERT_TRUE(far.isOpen()) << far.lastError().toStdString();
    db::RemoteDb near(PgFixture::conninfo());
    for (db::RemoteDb* db : {&far, &near})
        for (int i = 0; i < 30; ++i) ASSERT_EQ(outcome(*db, ticket(*db, "Alice", "nope")), 0) << i;
    // 60 failures from two addresses: the newest 40, 30 near and 10 far.
    EXPECT_EQ(failures("Alice"), 8 + 32);
    EXPECT_EQ(ownerValue("SELECT count(*) FROM zv_login_attempt WHERE 用户号 = 'Alice' AND 地址 = '127.0.0.2'").toInt(),
              10);
    // Both addresses wait again once there is a wait.
    ASSERT_TRUE(PgFixture::adminExec("UPDATE zv_setting SET 值 = 60 WHERE 名称 = 'lockout_base_seconds'"));
    EXPECT_EQ(far.query("SELECT 结果 FROM zv_login('Alice', 'Secret1')").scalar().toInt(), 3);
    EXPECT_EQ(near.query("SELECT 结果 FROM zv_login('Alice', 'Secret1')").scalar().toInt(), 3);
}

TEST_F(RemoteSecurityTest, AttemptsADayOldArePurgedAFewAtATimeAsChecksRun) {
    ASSERT_TRUE(PgFixture::adminExec(
        "INSERT INTO zv_login_attempt (用户号, 成功, 时间, 事务号) "
        "SELECT 'Old' || g, false, now() - interval '25 hours', 1 FROM generate_series(1, 30) g;"
        "INSERT INTO zv_login_attempt (用户号, 成功, 时间, 事务号) VALUES ('Recent', false, now() - interval '23 hours', 1);"));
    const auto old = [] {
        return ownerValue("SELECT count(*) FROM zv_login_attempt WHERE 用户号 LIKE 'Old%'").toInt();
    };
    db::RemoteDb pvn(PgFixture::conninfo());
    ASSERT_FALSE(ticket(pvn, "Bob", "nope").isEmpty());
    EXPECT_EQ(old(), 10);
    ASSERT_FALSE(ticket(pvn, "Bob", "nope").isEmpty());
    EXPECT_EQ(old(), 0);
    EXPECT_EQ(ownerValue("SELECT count(*) FROM zv_login_attempt WHERE 用户号 = 'Recent'").toInt(), 1);
}

// Loaded as SQL or with psql -f as an operator would (psql goes on after an error unless told
// otherwise), the demo data stops at its guard on a real server and changes nothing.
TEST_F(RemoteSecurityTest, TheDemoDataRefusesADatabaseThatIsNotAThrowawayOne) {
    const QString plain = PgFixture::plainDatabase("demo");
    ASSERT_FALSE(plain.isEmpty());
    {
        db::RemoteDb owner(plain);
        ASSERT_TRUE(
            owner.execScript("INSERT INTO zv_admin (用户号, 顶级) VALUES ('zvadmin', true);"
                             "SELECT zv_create_account('zvadmin', 'RealPass9', 9);"));
        const auto unchanged = [&owner](const char* how) {
            // The administrator's password is the real one still, and no demo account was made.
            EXPECT_EQ(owner.query("SELECT crypt('RealPass9', 密码) = 密码 FROM 用户表 WHERE 用户号 = 'zvadmin'")
                          .scalar()
                          .toInt(),
                      1)
                << how;
            EXPECT_EQ(owner.query("SELECT count(*) FROM 用户表").scalar().toInt(), 1) << how;
            EXPECT_EQ(owner.query("SELECT count(*) FROM 列类别").scalar().toInt(), 0) << how;
        };
        EXPECT_FALSE(owner.execScript(PgFixture::demoServerScript()));
        EXPECT_TRUE(owner.lastError().contains("演示数据只能装入")) << owner.lastError().toStdString();
        owner.rollback();  // the file is one transaction, which its guard failed
        unchanged("as SQL");
        QProcess psql;
        psql.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-d"), plain,
                                            QStringLiteral("-f"),
                                            TempProgramFolder::schemaDir() + QStringLiteral("/demo_server.sql")});
        ASSERT_TRUE(psql.waitForFinished(60000)) << psql.errorString().toStdString();
        EXPECT_NE(psql.exitCode(), 0);
        EXPECT_TRUE(QString::fromUtf8(psql.readAllStandardError()).contains("演示数据只能装入"));
        unchanged("with psql -f");
    }
    PgFixture::dropPlainDatabase("demo");
}

TEST_F(RemoteSecurityTest, OnlyALevelNineAdministratorSavesAnotherAccount) {
    ASSERT_TRUE(
        PgFixture::adminExec("UPDATE 用户表 SET 信誉度 = 8 WHERE 用户号 = 'Bob';"
                             "INSERT INTO zv_admin (用户号, 顶级) VALUES ('Bob', false);"));
    const QString save =
        "SELECT zv_account_save(?, 'Alice', '', 4, '', '', '', '', '', '', '', false, false, '', '', "
        "'', '', '', '', '', '', NULL, NULL, 0, 0, 50)";
    db::RemoteDb pvn(PgFixture::conninfo());
    EXPECT_FALSE(pvn.query(save, {login("Bob", "Secret2")}).ok());
    EXPECT_EQ(pvn.lastSqlState(), "42501") << pvn.lastError().toStdString();
    EXPECT_EQ(ownerValue("SELECT 信誉度::text || '/' || 虚拟金 FROM 用户表 WHERE 用户号 = 'Alice'").toString(), "3/5");
    EXPECT_EQ(pvn.query(save, {login("Boss", "Secret3")}).scalar().toInt(), 1);
    EXPECT_EQ(ownerValue("SELECT 信誉度::text || '/' || 虚拟金 FROM 用户表 WHERE 用户号 = 'Alice'").toString(), "4/50");
}

TEST_F(RemoteSecurityTest, TheLoginsOwnRoleSettingsMoveNeitherFormatsNorTheServersClock) {
    const QString database = ownerValue("SELECT current_database()").toString();
    {
        db::RemoteDb pvn(PgFixture::conninfo());
        // What the shared login can still do to itself, kept to this test's database.
        ASSERT_GE(
            pvn.exec(
                QStringLiteral("ALTER ROLE pvn IN DATABASE \"%1\" SET TimeZone = 'Pacific/Kiritimati'").arg(database)),
            0)
            << pvn.lastError().toStdString();
        ASSERT_GE(
            pvn.exec(QStringLiteral("ALTER ROLE pvn IN DATABASE \"%1\" SET DateStyle = 'SQL, DMY'").arg(database)), 0);
        ASSERT_GE(
            pvn.exec(QStringLiteral("ALTER ROLE pvn IN DATABASE \"%1\" SET extra_float_digits = -15").arg(database)),
            0);
        ASSERT_GE(
            pvn.exec(
                QStringLiteral("ALTER ROLE pvn IN DATABASE \"%1\" SET IntervalStyle = 'sql_standard'").arg(database)),
            0);
    }
    db::RemoteDb pvn(PgFixture::conninfo());
    const db::Rows r = pvn.query(
        "SELECT current_setting('TimeZone'), current_setting('DateStyle'), "
        "current_setting('extra_float_digits'), current_setting('IntervalStyle')");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].at(0).toString(), "UTC");
    EXPECT_EQ(r[0].at(1).toString(), "ISO, YMD");
    EXPECT_EQ(r[0].at(2).toString(), "1");
    EXPECT_EQ(r[0].at(3).toString(), "postgres");
    // Even a session's own zone does not move the server's clock.
    ASSERT_GE(pvn.exec("SET TimeZone = 'Pacific/Kiritimati'"), 0);
    const auto drift = [](const QString& stamp) {
        return std::abs(stamp.toInt() - ownerValue("SELECT extract(epoch FROM localtimestamp(0))::bigint").toInt());
    };
    EXPECT_LE(drift(pvn.query("SELECT extract(epoch FROM \"SqlNow\")::bigint FROM \"ReadRq7SqlVersion\"()")
                        .scalar()
                        .toString()),
              5);
    ASSERT_FALSE(login("Alice", "Secret1").isEmpty());
    EXPECT_LE(
        drift(ownerValue("SELECT extract(epoch FROM 加入日期)::bigint FROM 用户表 WHERE 用户号 = 'Alice'").toString()),
        5);
    // A zone the connection text names is kept.
    db::RemoteDb zoned(PgFixture::conninfo().replace("options='", "options='-c TimeZone=Asia/Shanghai "));
    EXPECT_EQ(zoned.query("SELECT current_setting('TimeZone')").scalar().toString(), "Asia/Shanghai");
    EXPECT_TRUE(PgFixture::adminExec(QStringLiteral("ALTER ROLE pvn IN DATABASE \"%1\" RESET ALL").arg(database)));
}

TEST_F(RemoteSecurityTest, NoLargeObjectsAndNoOtherDatabase) {
    db::RemoteDb pvn(PgFixture::conninfo());
    for (const char* sql : {"SELECT lo_from_bytea(0, 'x')", "SELECT lo_create(0)", "SELECT lo_creat(-1)",
                            "SELECT lo_import('/etc/hostname')", "SELECT lo_import('/etc/hostname', 4242)"}) {
        EXPECT_FALSE(pvn.query(sql).ok()) << sql;
        EXPECT_TRUE(pvn.lastError().contains("permission denied")) << sql << ": " << pvn.lastError().toStdString();
    }
    EXPECT_EQ(ownerValue("SELECT count(*) FROM pg_largeobject_metadata").toInt(), 0);
    QString other = PgFixture::conninfo();
    other.replace(QRegularExpression("dbname=\\S+"), "dbname=template1");
    db::RemoteDb db(other, 5);
    EXPECT_FALSE(db.isOpen());
    EXPECT_TRUE(db.lastError().contains("permission denied")) << db.lastError().toStdString();
}

// The program's end of a connection is TLS. So is the server's, unless the program goes through
// the pooler: the pooler reaches the server on its private socket as the cluster's owner (peer),
// and no client off the machine reaches that socket.
TEST_F(RemoteSecurityTest, TheConnectionIsTlsAndATextWithoutTheRootCertificateIsRefused) {
    db::RemoteDb pvn(PgFixture::conninfo());
    ASSERT_TRUE(pvn.isOpen());
    EXPECT_EQ(PQsslInUse(pvn.handle()), 1);
    EXPECT_TRUE(QString::fromUtf8(PQsslAttribute(pvn.handle(), "protocol")).startsWith("TLSv1."));
    const db::Rows r = pvn.query(
        "SELECT ssl, version, inet_client_addr() IS NULL AS private_socket FROM pg_stat_ssl WHERE pid = "
        "pg_backend_pid()");
    ASSERT_EQ(r.size(), 1u);
    const bool throughPooler = PgFixture::conninfo() == PgFixture::poolerConninfo();
    EXPECT_EQ(r[0].at(0).toBool(), !throughPooler);
    EXPECT_EQ(r[0].at(2).toBool(), throughPooler);
    if (!throughPooler) {
        EXPECT_TRUE(r[0].at(1).toString().startsWith("TLSv1."));
    }
    // pvn on the private socket: only the pooler, run by the cluster's owner, gets in (peer);
    // another system user does not, whatever password it gives.
    QString socket = PgFixture::adminConninfo();
    socket.replace(QRegularExpression("user=\\S+"), "user=pvn");
    EXPECT_FALSE(db::RemoteDb(socket, 5).isOpen());
    const QRegularExpressionMatch password =
        QRegularExpression("password='(?:[^'\\\\]|\\\\.)*'").match(PgFixture::conninfo());
    ASSERT_TRUE(password.hasMatch());
    EXPECT_FALSE(db::RemoteDb(socket + " " + password.captured(0), 5).isOpen());

    const QString base = PgFixture::conninfo();
    QString noRoot = base;
    noRoot.replace(QRegularExpression("sslrootcert=\\S+"), "sslrootcert=/nonexistent/root.crt");
    QString plain = base;
    plain.replace(QRegularExpression("sslmode=\\S+"), "sslmode=disable");
    QString otherName = base;
    otherName.replace(QRegularExpression("host=\\S+"), "hostaddr=127.0.0.1 host=zorvik.example.org");
    for (const QString& text : {noRoot, plain, otherName}) {
        db::RemoteDb db(text, 5);
        EXPECT_FALSE(db.isOpen()) << text.section("password", 0, 0).toStdString();
        EXPECT_FALSE(db.lastError().contains("Pvn3873")) << db.lastError().toStdString();
    }
    // Over the network a text without full certificate checking is refused before connecting;
    // the owner's Unix socket needs no TLS.
    for (const QString mode : {"require", "verify-ca", "prefer"}) {
        QString weak = base;
        weak.replace(QRegularExpression("sslmode=\\S+"), "sslmode=" + mode);
        db::RemoteDb db(weak, 5);
        EXPECT_FALSE(db.isOpen()) << mode.toStdString();
        EXPECT_TRUE(db.lastError().contains("sslmode=verify-full")) << db.lastError().toStdString();
    }
    QString unnamed = base;
    unnamed.replace(QRegularExpression("sslmode=\\S+"), "");
    EXPECT_FALSE(db::RemoteDb(unnamed, 5).isOpen());
    EXPECT_TRUE(db::RemoteDb(PgFixture::adminConninfo(), 5).isOpen());
}

TEST_F(RemoteSecurityTest, TheProgramsServerTextFindsTheRootCertificateInTheProgramFolder) {
    // The text the program builds for a server, pointed at the test server's port and database.
    const QString test = PgFixture::conninfo();
    const auto value = [&test](const char* key) {
        return QRegularExpression(QStringLiteral("(?:^|\\s)%1=(\\S+)").arg(key)).match(test).captured(1);
    };
    QString text =
        KvoBiaoZhun::ServerConnectionText("127.0.0.1", qEnvironmentVariable("ZORVIK_PG_PASSWORD", "Pvn3873_Demo"));
    text.replace("port=3873", "port=" + value("port")).replace("dbname=PvnRiRe100", "dbname=" + value("dbname"));
    QTemporaryDir folder;
    db::RemoteDb::setCertificateFolder(folder.path());
    {
        db::RemoteDb db(text, 5);
        EXPECT_FALSE(db.isOpen());  // no root certificate in the folder yet
    }
    ASSERT_TRUE(QFile::copy(value("sslrootcert"), folder.filePath(KvoBiaoZhun::RootCertificateFile)));
    {
        db::RemoteDb db(text, 5);
        EXPECT_FALSE(db.isOpen());  // no client certificate in the folder yet: no password lets pvn in
    }
    // The program's client certificate and its key beside it: the stored text, unchanged, connects.
    const QString key = folder.filePath(QString::fromLatin1(db::RemoteDb::kClientKeyFile));
    ASSERT_TRUE(QFile::copy(value("sslcert"), folder.filePath(QString::fromLatin1(db::RemoteDb::kClientCertificateFile))));
    ASSERT_TRUE(QFile::copy(value("sslkey"), key));
    ASSERT_TRUE(QFile::setPermissions(key, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_FALSE(text.contains("sslcert"));
    db::RemoteDb db(text, 5);
    ASSERT_TRUE(db.isOpen()) << db.lastError().toStdString();
    EXPECT_EQ(PQsslInUse(db.handle()), 1);
    EXPECT_EQ(db.query("SELECT current_setting('statement_timeout')").scalar().toString(), "15s");
    db::RemoteDb::setCertificateFolder(QString());
}

}  // namespace
