// The remote probe with its switch to the backup text, the online test, and the remote login.
#include "PgFixture.h"
#include "TempProgramFolder.h"
#include "core/KvoBiaoZhunRemote.h"
#include "core/KvoMain.h"
#include "core/KvoSqlKu.h"
#include "core/KvoYongHu.h"
#include "core/Prompts.h"
#include "core/db/RemoteDb.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The tests use this text as a server that does not answer: the loopback address on port 1, with
// connect_timeout=2 bounding each attempt to two seconds so the failing cases finish quickly.
const QString kClosed = QStringLiteral("host=127.0.0.1 port=1 dbname=PvnRiRe100 user=pvn password=x connect_timeout=2");

// The remote state, the remote user and the current user are static and shared across tests, so
// every test starts by clearing whatever an earlier test left in them.
class RemoteServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        KvoSqlKu::ResetRemoteState();
        KvoSqlKu::ResetRemoteUser();
        KvoMain::ResetCurrentUser();
    }
};

// A probe that answers fills both version numbers and ServerTime, and a probe that fails sets them
// back to 0 and DateTimeNotSet.
TEST_F(RemoteServerTest, ProbeAnswersAndFailureLeavesTheFailureValues) {
    ZV_REQUIRE_PG();
    ASSERT_TRUE(KvoSqlKu::ReadServerVersions(PgFixture::conninfo()));
    EXPECT_GT(KvoSqlKu::RemoteProgramVersion, 0.0f);
    EXPECT_GT(KvoSqlKu::RemoteParameterVersion, 0.0f);
    // The server's clock must be within 300 seconds of this machine's clock, in either direction.
    EXPECT_LT(std::abs(KvoSqlKu::ServerTime.secsTo(QDateTime::currentDateTime())), 300);

    // The chosen server is set to the working text before the failed probe, so the last check can
    // show that the probe left it alone.
    KvoBiaoZhun::SetChosenServer(PgFixture::conninfo());
    EXPECT_FALSE(KvoSqlKu::TestConnectionString(kClosed));
    EXPECT_EQ(KvoSqlKu::RemoteProgramVersion, 0.0f);
    EXPECT_EQ(KvoSqlKu::RemoteParameterVersion, 0.0f);
    EXPECT_EQ(KvoSqlKu::ServerTime, KvoMain::DateTimeNotSet());
    EXPECT_EQ(KvoBiaoZhun::ChosenServer(), PgFixture::conninfo());  // a probe never switches
}

// A statement sent without waiting: its answer (a bytea parameter back), then a failing one
// whose error and SQLSTATE come with receive(), and the connection still answers.
TEST_F(RemoteServerTest, SendThenReceiveAnswersAsQueryDoes) {
    ZV_REQUIRE_PG();
    db::RemoteDb db(PgFixture::conninfo());
    ASSERT_TRUE(db.isOpen()) << db.lastError().toStdString();
    // The explicit size of 3 keeps the leading zero byte from ending the array, so the bytes are
    // 00, 01 and ff.
    const QByteArray picture("\x00\x01\xff", 3);
    // Parameters bind to the ? marks in order: 41 goes to the first, and the same picture goes to
    // both octet_length and the echoed column.
    ASSERT_TRUE(db.send("SELECT ?::integer + 1 AS n, octet_length(?) AS size, ? AS bytes", {41, picture, picture}));
    const db::Rows r = db.receive();
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    EXPECT_EQ(r[0]["n"].toInt(), 42);
    EXPECT_EQ(r[0]["size"].toInt(), 3);
    EXPECT_EQ(r[0]["bytes"].toBytes(), picture);

    // With 1 bound, the divisor 1 - 1 is zero, and PostgreSQL reports division by zero as SQLSTATE
    // 22012.
    ASSERT_TRUE(db.send("SELECT 1 / (? - 1)", {1}));
    EXPECT_FALSE(db.receive().ok());
    EXPECT_EQ(db.lastSqlState(), "22012");
    // A plain query after the failed receive shows that the connection is still usable.
    EXPECT_EQ(db.query("SELECT 7").scalar().toInt(), 7);
}

// The primary and chosen texts both point at the closed port and only the backup answers, so the
// check must switch to the backup and succeed without showing any prompt.
TEST_F(RemoteServerTest, CheckSwitchesToTheBackupWhenThePrimaryFails) {
    ZV_REQUIRE_PG();
    Prompts::ScopedScript prompts;
    KvoBiaoZhun::PrimaryRemoteString = kClosed;
    KvoBiaoZhun::SetChosenServer(kClosed);
    KvoBiaoZhun::BackupRemoteString = PgFixture::conninfo();
    EXPECT_TRUE(KvoSqlKu::CheckRemoteServer());
    EXPECT_EQ(KvoBiaoZhun::ChosenServer(), PgFixture::conninfo());
    EXPECT_EQ(prompts->count(), 0);
    // On the second call the chosen text is already the backup, so it is tried directly and no
    // switch happens.
    EXPECT_TRUE(KvoSqlKu::CheckRemoteServer());  // stays on the backup
    EXPECT_EQ(KvoBiaoZhun::ChosenServer(), PgFixture::conninfo());
}

// Both texts point at closed ports, so this test needs no database. Port 2 differs from kClosed,
// so the move to the backup shows in ChosenServer.
TEST_F(RemoteServerTest, CheckWithBothDownShowsOneMessageEachTime) {
    Prompts::ScopedScript prompts;
    const QString otherClosed = QStringLiteral("host=127.0.0.1 port=2 dbname=x user=pvn connect_timeout=2");
    KvoBiaoZhun::SetChosenServer(kClosed);
    KvoBiaoZhun::BackupRemoteString = otherClosed;
    EXPECT_FALSE(KvoSqlKu::CheckRemoteServer());
    // Exactly one prompt is shown per failed check; its text opens with the message that both
    // connection texts are unusable.
    ASSERT_EQ(prompts->count(), 1);
    EXPECT_TRUE(prompts->last().text.startsWith(
        QStringLiteral("两个【远程数据库连接串】都无法使用? 远程服务器无法应答！ \r\n\r\n")));
    EXPECT_TRUE(prompts->last().text.endsWith(
        QStringLiteral("如在局域网内部，可安装【微软局域网及互联网数据补丁SQLNCLI.MSI】后再试！")));
    // The chosen text becomes the backup even though the backup failed too.
    EXPECT_EQ(KvoBiaoZhun::ChosenServer(), otherClosed);

    // Because the chosen text now equals the backup, the check takes its other branch and shows
    // the message that the backup also is unusable.
    EXPECT_FALSE(KvoSqlKu::CheckRemoteServer());  // now the backup is the current text
    ASSERT_EQ(prompts->count(), 2);
    EXPECT_TRUE(prompts->last().text.startsWith(
        QStringLiteral("备用【远程数据库连接串】也无法使用? 远程服务器无法应答！\r\n\r\n")));
}

TEST_F(RemoteServerTest, OnlineWhenTheServerIsThisMachine) {
    // A loopback address and a host starting with "/" (a socket directory, in libpq's host syntax)
    // both count as this machine.
    KvoBiaoZhun::SetChosenServer(QStringLiteral("host=127.0.0.1 port=3873 dbname=PvnRiRe100"));
    EXPECT_TRUE(KvoSqlKu::IsOnline());
    KvoBiaoZhun::SetChosenServer(QStringLiteral("host=/tmp/sock port=3873 dbname=PvnRiRe100"));
    EXPECT_TRUE(KvoSqlKu::IsOnline());
}

// The seeded users cover one ordinary account, an id and password containing apostrophes (written
// as '' inside the SQL literals) with points one below 999999999, and an account whose password is
// NULL. Login attempts and sessions are cleared, so earlier failures do not carry over.
class RemoteLoginTest : public RemoteServerTest {
protected:
    void SetUp() override {
        RemoteServerTest::SetUp();
        ZV_REQUIRE_PG();
        ASSERT_TRUE(
            PgFixture::adminExec("DELETE FROM 用户表; DELETE FROM zv_login_attempt; DELETE FROM zv_session;"
                                 "INSERT INTO 用户表 (用户号, 密码, 信誉度, 位关联, 位置, 虚拟金, 积分数) VALUES "
                                 "('ZhangSan', zv_hash_password('Secret1'), 9, '单位', '01', 12.5, 10),"
                                 "('O''Neil', zv_hash_password('it''s'), 3, NULL, NULL, 0, 999999998),"
                                 "('NoPass', NULL, 3, NULL, NULL, 0, 0);"));
        KvoBiaoZhun::SetChosenServer(PgFixture::conninfo());
    }
    // The row is read over the admin connection. An unknown id gives an empty Row, so callers get
    // null values instead of indexing an empty result.
    db::Row row(const QString& id) {
        db::RemoteDb db(PgFixture::adminConninfo());
        const db::Rows r = db.query("SELECT * FROM 用户表 WHERE 用户号 = ?", {id});
        return r.empty() ? db::Row() : r[0];
    }
};

TEST_F(RemoteLoginTest, FirstAndLaterLoginStampTheServersClock) {
    // The first login returns 1, matches the id regardless of letter case, and raises the points
    // from 10 to 11. 登录日期 stays unset, and 加入日期 is set near the current time.
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("zhangsan", "Secret1"), 1);  // the id in other letter case
    EXPECT_EQ(KvoMain::RemoteUser.用户号, "ZhangSan");
    EXPECT_EQ(KvoMain::RemoteUser.信誉度, 9);
    EXPECT_EQ(KvoMain::RemoteUser.位置, "01");
    EXPECT_DOUBLE_EQ(KvoMain::RemoteUser.虚拟金, 12.5);
    EXPECT_DOUBLE_EQ(KvoMain::RemoteUser.积分数, 11);
    EXPECT_EQ(KvoMain::RemoteUser.登录日期, KvoMain::DateTimeNotSet());
    EXPECT_LT(std::abs(KvoMain::RemoteUser.加入日期.secsTo(QDateTime::currentDateTime())), 300);
    const QDateTime joined = KvoMain::RemoteUser.加入日期;
    EXPECT_FALSE(row("ZhangSan")["加入日期"].isNull());

    // A failed probe must not lead to a 2010-1-1 stamp: the server's own clock is used.
    KvoSqlKu::ServerTime = KvoMain::DateTimeNotSet();
    // The second login returns 2 and leaves 加入日期 unchanged. Points go from 11 to 12, and 登录日期
    // carries the current year even though ServerTime was reset.
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("ZhangSan", "Secret1"), 2);
    EXPECT_EQ(KvoMain::RemoteUser.加入日期, joined);
    const db::Row r = row("ZhangSan");
    EXPECT_EQ(r["积分数"].toInt(), 12);
    EXPECT_TRUE(r["登录日期"].toString().startsWith(QString::number(QDate::currentDate().year())));
}

TEST_F(RemoteLoginTest, WrongPasswordsAndUnknownIdsChangeNothing) {
    struct Case {
        const char* id;
        const char* password;
    };
    // The cases are a password in the wrong letter case, an empty password, an unknown id, an
    // empty password against the NULL-password account, and two texts made of quotes and OR.
    const Case cases[] = {{"ZhangSan", "secret1"}, {"ZhangSan", ""},     {"Nobody", "Secret1"},
                          {"NoPass", ""},          {"' OR '1'='1", "x"}, {"ZhangSan", "' OR '1'='1"}};
    for (const auto& c : cases) {
        EXPECT_EQ(KvoYongHu::LoginRemoteUser(QString::fromUtf8(c.id), QString::fromUtf8(c.password)), 0) << c.id;
        EXPECT_EQ(KvoMain::RemoteUser.用户号, QString());
    }
    // After all six refusals the points are still the seeded 10 and 加入日期 is still null, so a
    // refused login writes nothing.
    EXPECT_EQ(row("ZhangSan")["积分数"].toInt(), 10);
    EXPECT_TRUE(row("ZhangSan")["加入日期"].isNull());
}

TEST_F(RemoteLoginTest, IdWithAnApostropheAndThePointsCeiling) {
    // The id typed in lower case comes back in its stored form, and the points move from 999999998
    // to 999999999.
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("o'neil", "it's"), 1);
    EXPECT_EQ(KvoMain::RemoteUser.用户号, "O'Neil");
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("O'Neil", "it's"), 2);
    // A further login still returns 2, but the points stay at 999999999 instead of passing it.
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("O'Neil", "it's"), 2);
    EXPECT_EQ(row("O'Neil")["积分数"].toLongLong(), 999999999);
}

TEST_F(RemoteLoginTest, ServerUnreachableIsAFailure) {
    KvoBiaoZhun::SetChosenServer(kClosed);
    // An unreachable server gives -1, which is kept apart from the 0 of a refused login.
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("ZhangSan", "Secret1"), -1);
    EXPECT_FALSE(KvoYongHu::ReloadRemoteUser("ZhangSan"));
}

TEST_F(RemoteLoginTest, ReloadTakesTheIdentityButNeverAPassword) {
    // Reload needs a session, and no login has happened yet.
    EXPECT_FALSE(KvoYongHu::ReloadRemoteUser("zhangsan"));  // no session yet
    ASSERT_EQ(KvoYongHu::LoginRemoteUser("ZhangSan", "Secret1"), 1);
    EXPECT_FALSE(KvoSqlKu::RemoteLoggedIn);  // the window takes the token over only on success
    KvoSqlKu::RemoteLoggedIn = true;
    ASSERT_TRUE(KvoSqlKu::RemoteLoggedIn);
    // The session token is 64 characters long and is readable only while RemoteLoggedIn is true.
    EXPECT_EQ(KvoSqlKu::SessionToken().size(), 64);
    // A typed password is set first, so the next checks can show that reload copies the account
    // fields but keeps this password.
    KvoMain::CurrentUser.密码 = "typed";
    ASSERT_TRUE(KvoYongHu::ReloadRemoteUser("zhangsan"));
    EXPECT_EQ(KvoMain::CurrentUser.用户号, "ZhangSan");
    EXPECT_EQ(KvoMain::CurrentUser.信誉度, 9);
    EXPECT_EQ(KvoMain::CurrentUser.位关联, "单位");
    EXPECT_EQ(KvoMain::CurrentUser.密码, "typed");
    EXPECT_EQ(KvoMain::RemoteUser.位置, QString());  // a reload does not read the codes

    // The copy taken here shows that a reload refused for another id leaves CurrentUser as it was.
    const KvoMain::UserRecord before = KvoMain::CurrentUser;
    EXPECT_FALSE(KvoYongHu::ReloadRemoteUser("Nobody"));  // the session is ZhangSan's
    EXPECT_EQ(KvoMain::CurrentUser.用户号, before.用户号);

    KvoSqlKu::RemoteLoggedIn = false;  // the token goes with the flag
    EXPECT_TRUE(KvoSqlKu::SessionToken().isEmpty());
    EXPECT_FALSE(KvoYongHu::ReloadRemoteUser("ZhangSan"));
}

}  // namespace

namespace {

// R1 holds ten bytes of picture data and R2 holds none. The picture owner and a second user are
// seeded with the same password.
TEST(RemotePicture, ExtractWritesTheServersPictureAndNeverLeavesAnOldOne) {
    ZV_REQUIRE_PG();
    ASSERT_TRUE(PgFixture::adminExec(
        "DELETE FROM 总题库; DELETE FROM 用户表 WHERE 用户号 IN ('PicOwner', 'Other');"
        "INSERT INTO 用户表 (用户号, 密码, 信誉度) VALUES ('PicOwner', zv_hash_password('Secret1'), 3),"
        "('Other', zv_hash_password('Secret1'), 6);"
        "INSERT INTO 总题库 (发表号, 用户号, 图片, 位图) VALUES "
        "('R1', 'PicOwner', 'png', '\\x89504e470d0a1a0a0001'::bytea),"
        "('R2', 'PicOwner', NULL, NULL)"));
    KvoSqlKu::ResetRemoteState();
    KvoBiaoZhun::SetChosenServer(PgFixture::conninfo());
    QTemporaryDir dir;
    const QString path = dir.filePath("MyTempTu.png");
    // Another user's session gets nothing, and an old file goes.
    QFile(path).open(QIODevice::WriteOnly);
    ASSERT_EQ(KvoYongHu::LoginRemoteUser("Other", "Secret1"), 1);
    KvoSqlKu::RemoteLoggedIn = true;
    // The session belongs to another user, so the extract fails and the stale file is removed.
    EXPECT_FALSE(KvoSqlKu::ExtractRemotePicture("R1", path, 1));
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_EQ(KvoYongHu::LoginRemoteUser("PicOwner", "Secret1"), 1);
    KvoSqlKu::RemoteLoggedIn = true;
    ASSERT_TRUE(KvoSqlKu::ExtractRemotePicture("R1", path, 1));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file holds exactly the bytea stored on the server.
    EXPECT_EQ(f.readAll(), QByteArray::fromHex("89504e470d0a1a0a0001"));
    f.close();
    EXPECT_FALSE(KvoSqlKu::ExtractRemotePicture("R2", path, 1));  // no picture: the old file goes
    EXPECT_FALSE(QFile::exists(path));
    // A good picture is written again, so the next line shows that an unknown id also removes it.
    ASSERT_TRUE(KvoSqlKu::ExtractRemotePicture("R1", path, 1));
    EXPECT_FALSE(KvoSqlKu::ExtractRemotePicture("missing", path, 1));
    EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
