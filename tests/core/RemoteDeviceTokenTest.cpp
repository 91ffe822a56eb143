// Device tokens on the real server: a program that has passed a check of an id before presents
// the token the server handed it then, and its checks are counted apart from everyone else's.
// So a client that loops failures on the id from the same address (every client of a pooler
// has the pooler's address) cannot keep the real user out; without the token, or with a forged,
// another id's or an expired one, the old lock-out holds. The program keeps the token in its
// local database, enciphered. Time moves by the stamps of the server's own rows, never by a
// sleep.
#include "PgFixture.h"
#include "ProgramFolderFixture.h"
#include "core/KvoBiaoZhunRemote.h"
#include "core/KvoDeviceTokens.h"
#include "core/KvoSqlKu.h"
#include "core/KvoYongHu.h"
#include "core/db/RemoteDb.h"

#include <QRandomGenerator>

namespace {

class RemoteDeviceTokenTest : public ProgramFolderFixture {
protected:
    void SetUp() override {
        ZV_REQUIRE_PG();
        ProgramFolderFixture::SetUp();
        KvoSqlKu::ResetRemoteState();
    }
    void TearDown() override {
        KvoSqlKu::ResetRemoteState();
        ProgramFolderFixture::TearDown();
    }

    // Fresh accounts and no checks, tokens or sessions on the server; none kept locally.
    void startAfresh() {
        ASSERT_TRUE(PgFixture::adminExec(
            "DELETE FROM zv_login_attempt; DELETE FROM zv_device_token; DELETE FROM zv_session;"
            "UPDATE zv_setting SET 值 = 60 WHERE 名称 = 'lockout_base_seconds';"
            "UPDATE zv_setting SET 值 = 100 WHERE 名称 = 'lockout_id_failures';"
            "DELETE FROM 用户表 WHERE 用户号 IN ('Alice', 'Bob');"
            "INSERT INTO 用户表 (用户号, 密码, 信誉度) VALUES "
            "('Alice', zv_hash_password('Secret1'), 3), ('Bob', zv_hash_password('Secret2'), 3);"));
        run(QStringLiteral("DELETE FROM 设备令牌表"));
        KvoSqlKu::ResetRemoteState();
    }

    // The server directly and, when the tests have one, through PgBouncer: the attacker and the
    // user always share the address the server sees.
    static QStringList routes() {
        QStringList out{PgFixture::conninfo()};
        const QString pooler = PgFixture::poolerConninfo();
        if (!pooler.isEmpty() && pooler != out.first()) out << pooler;
        return out;
    }

    // A client without a token failing on Alice until the server makes it wait: the failures it
    // recorded (each one compared, as a real guess is).
    static int attack(db::RemoteDb& attacker) {
        int recorded = 0;
        for (int i = 0; i < 20; ++i) {
            const db::Rows r =
                attacker.query("SELECT 结果, 票据 FROM zv_login('Alice', ?)", {QStringLiteral("guess%1").arg(i)});
            EXPECT_TRUE(r.ok()) << attacker.lastError().toStdString();
            if (!r.ok() || r.scalar().toInt() != 0) break;
            ++recorded;
            EXPECT_EQ(attacker.query("SELECT 结果 FROM zv_login_result(?)", {r[0].at(1)}).scalar().toInt(), 0);
        }
        return recorded;
    }
    static int check(db::RemoteDb& db, const QString& password, const db::Value& device = db::Value()) {
        return db.query("SELECT 结果 FROM zv_login('Alice', ?, ?)", {password, device}).scalar().toInt(-1);
    }
    // Every wait so far is over: the stamps of the recorded checks go back past the longest wait.
    static bool waitsOver() {
        return PgFixture::adminExec("UPDATE zv_login_attempt SET 时间 = 时间 - interval '301 seconds'");
    }
    static db::Value owner(const QString& sql, const db::Params& params = {}) {
        db::RemoteDb db(PgFixture::adminConninfo());
        return db.query(sql, params).scalar();
    }
    static QString aliceToken(const QString& route) {
        return KvoDeviceTokens::Find(route, KvoDeviceTokens::LoginKey(QStringLiteral("Alice")));
    }
};

TEST_F(RemoteDeviceTokenTest, TheRealUserWithItsTokenGetsInAtOnceWhileAnotherClientLoopsFailuresOnItsId) {
    for (const QString& route : routes()) {
        SCOPED_TRACE(route == PgFixture::conninfo() ? "directly" : "through the pooler");
        startAfresh();
        KvoBiaoZhun::SetChosenServer(route);
        // Alice's program logs in once and keeps the token the server handed it, enciphered.
        ASSERT_EQ(KvoYongHu::LoginRemoteUser("Alice", "Secret1"), 1);
        const QString token = aliceToken(route);
        ASSERT_EQ(token.size(), 64);
        EXPECT_EQ(owner("SELECT count(*) FROM zv_device_token WHERE 用户号 = 'Alice' AND 令牌哈希 = sha256(convert_to(?, 'UTF8'))",
                        {token})
                      .toInt(),
                  1);
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM 设备令牌表")).toInt(), 1);
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM 设备令牌表 WHERE 令牌 = ?"), {token}).toInt(), 0);

        db::RemoteDb attacker(route);
        ASSERT_TRUE(attacker.isOpen()) << attacker.lastError().toStdString();
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(round);
            // The attacker fails until it must wait: five at first, one after each wait.
            EXPECT_EQ(attack(attacker), round == 0 ? 5 : 1);
            // Every client without the token waits, the right password too...
            EXPECT_EQ(check(attacker, "Secret1"), 3);
            // ...while Alice's program gets in at once.
            EXPECT_EQ(KvoYongHu::LoginRemoteUser("Alice", "Secret1"), 2);
            EXPECT_EQ(KvoYongHu::LoginWaitSeconds, 0);
            // Her success frees nothing for the others.
            EXPECT_EQ(check(attacker, "Secret1"), 3);
            ASSERT_TRUE(waitsOver());
        }
        // The token lives on (renewed, not replaced): one on the server, the same one kept here.
        EXPECT_EQ(aliceToken(route), token);
        EXPECT_EQ(owner("SELECT count(*) FROM zv_device_token WHERE 用户号 = 'Alice'").toInt(), 1);

        // The old password of a change is checked on the token too.
        EXPECT_EQ(attack(attacker), 1);
        EXPECT_EQ(KvoYongHu::LoginRemoteUser("Alice", "Secret1"), 2);
        KvoSqlKu::RemoteLoggedIn = true;
        EXPECT_EQ(KvoYongHu::ChangeRemotePassword("Alice", "Secret1", "Secret9"), 2);
        EXPECT_EQ(owner("SELECT crypt('Secret9', 密码) = 密码 FROM 用户表 WHERE 用户号 = 'Alice'").toInt(), 1);
        KvoSqlKu::ResetRemoteState();
    }
}

TEST_F(RemoteDeviceTokenTest, WithoutTheTokenOrWithAForgedAnotherIdsOrAnExpiredOneTheLockOutHolds) {
    const QString route = routes().last();
    startAfresh();
    KvoBiaoZhun::SetChosenServer(route);
    ASSERT_EQ(KvoYongHu::LoginRemoteUser("Alice", "Secret1"), 1);
    ASSERT_EQ(KvoYongHu::LoginRemoteUser("Bob", "Secret2"), 1);
    const QString token = aliceToken(route);
    const QString bobs = KvoDeviceTokens::Find(route, KvoDeviceTokens::LoginKey(QStringLiteral("Bob")));
    ASSERT_EQ(token.size(), 64);
    ASSERT_EQ(bobs.size(), 64);
    ASSERT_NE(token, bobs);
    db::RemoteDb attacker(route);
    EXPECT_EQ(attack(attacker), 5);

    QString forged;
    for (int i = 0; i < 8; ++i) forged += QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    struct Case {
        const char* what;
        db::Value device;
    } none[] = {
        {"no token", db::Value()},
        {"an empty one", QStringLiteral("")},
        {"a forged one", forged},
        {"another id's", bobs},
        {"in capitals", token.toUpper()},
        {"one character more", token + QLatin1Char('0')},
        {"a text of 8 MB", QString(8 * 1024 * 1024, QLatin1Char('a'))},
    };
    for (const Case& c : none) EXPECT_EQ(check(attacker, "Secret1", c.device), 3) << c.what;
    // The real one is recorded at once, and with the right password passes, wherever it comes from.
    const db::Rows withToken = attacker.query("SELECT 结果, 票据 FROM zv_login('Alice', 'Secret1', ?)", {token});
    ASSERT_EQ(withToken.scalar().toInt(), 0);
    EXPECT_EQ(attacker.query("SELECT 结果, 设备令牌 FROM zv_login_result(?)", {withToken[0].at(1)}).scalar().toInt(), 2);

    // Alice's program without its token waits as before.
    run(QStringLiteral("DELETE FROM 设备令牌表"));
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("Alice", "Secret1"), KvoYongHu::LoginLocked);
    EXPECT_GT(KvoYongHu::LoginWaitSeconds, 30);
    // With it, expired on the server, too.
    KvoDeviceTokens::Keep(route, KvoDeviceTokens::LoginKey(QStringLiteral("Alice")), token);
    ASSERT_TRUE(PgFixture::adminExec("UPDATE zv_device_token SET 过期 = now() - interval '1 second'"));
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("Alice", "Secret1"), KvoYongHu::LoginLocked);
    ASSERT_TRUE(PgFixture::adminExec("UPDATE zv_device_token SET 过期 = now() + interval '1 day'"));
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("Alice", "Secret1"), 2);

    // Failures with the token are counted on the token: past the free ones it waits in turn,
    // and a success with it clears neither the attacker's count nor its own earlier one's wait.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(KvoYongHu::LoginRemoteUser("Alice", "wrong"), 0) << i;
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("Alice", "Secret1"), KvoYongHu::LoginLocked);
    EXPECT_GT(KvoYongHu::LoginWaitSeconds, 30);
    EXPECT_EQ(check(attacker, "Secret1"), 3);
    ASSERT_TRUE(waitsOver());
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("Alice", "Secret1"), 2);

    // Past the bound of tokens of one id, the ones used longest ago go.
    ASSERT_TRUE(PgFixture::adminExec("UPDATE zv_setting SET 值 = 3 WHERE 名称 = 'device_tokens_per_key';"
                                     "DELETE FROM zv_login_attempt"));
    for (int i = 0; i < 5; ++i) {
        run(QStringLiteral("DELETE FROM 设备令牌表"));  // another program of Alice's each time
        ASSERT_EQ(KvoYongHu::LoginRemoteUser("Alice", "Secret1"), 2) << i;
    }
    EXPECT_EQ(owner("SELECT count(*) FROM zv_device_token WHERE 用户号 = 'Alice'").toInt(), 3);
    EXPECT_EQ(owner("SELECT count(*) FROM zv_device_token WHERE 令牌哈希 = sha256(convert_to(?, 'UTF8'))", {token}).toInt(),
              0);
    ASSERT_TRUE(PgFixture::adminExec("UPDATE zv_setting SET 值 = 10 WHERE 名称 = 'device_tokens_per_key'"));
}

}  // namespace
