// The remote login window on the real server: the stand-alone user, a stored account, the
// button's login with its messages, and the lockout after repeated failures.
#include "ExchangeFixture.h"
#include "exchange/FrmYcZhuCe.h"
#include "exchange/KvoMyShangXia.h"
#include "core/db/RemotePool.h"
#include "widgets/LongWork.h"

#include <QThreadPool>

#include <QPushButton>
#include <QRegularExpression>

namespace {

class FrmYcZhuCeTest : public ExchangeFixture {
protected:
    int attempts() { return serverValue("SELECT count(*) FROM zv_login_attempt").toInt(); }
};

// The tests that need the test server; skipped without one.
using FrmYcZhuCeServerTest = WithServer<FrmYcZhuCeTest>;

TEST_F(FrmYcZhuCeServerTest, StandaloneUserTypesIdAndPasswordAndNothingIsAsked) {
    FrmYcZhuCe w;
    EXPECT_EQ(w.windowTitle(), " Zorvik -- 远程用户登录");
    EXPECT_TRUE(find<QLineEdit>(&w, "Text用户")->isEnabled());
    EXPECT_EQ(text(&w, "Text用户"), "");
    EXPECT_EQ(text(&w, "Text密码"), "");
    EXPECT_EQ(find<QLineEdit>(&w, "Text密码")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(text(&w, "Lab用户"), "注册用户名");
    EXPECT_EQ(text(&w, "LabXinYu"), "0");
    EXPECT_EQ(text(&w, "LabelRead"), KvoBanBen::VersionRecord.备注);
    EXPECT_TRUE(find<QPushButton>(&w, "dcBut注册")->isEnabled());
    EXPECT_EQ(prompts().count(), 0);
    EXPECT_EQ(attempts(), 0);
}

TEST_F(FrmYcZhuCeServerTest, ASuccessfulLoginHoldsTheTokenAdoptsTheAccountAndCloses) {
    FrmYcZhuCe w;
    type(&w, "Text用户", " alice ");
    type(&w, "Text密码", "Secret1 ");
    click(&w, "dcBut注册");
    EXPECT_EQ(prompts().count(), 0) << said().join('|').toStdString();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_TRUE(KvoSqlKu::RemoteLoggedIn);
    EXPECT_EQ(KvoSqlKu::SessionToken().size(), 64);
    EXPECT_EQ(text(&w, "Text用户"), "Alice");  // the server's spelling
    EXPECT_EQ(text(&w, "LabXinYu"), "7");
    EXPECT_EQ(text(&w, "LabJiFen"), "11");
    EXPECT_EQ(text(&w, "LabUbi"), "5");
    EXPECT_EQ(KvoMain::CurrentUser.用户号, "Alice");
    EXPECT_EQ(KvoMain::CurrentUser.信誉度, 7);  // no cap at 6 once logged in
    EXPECT_EQ(KvoMain::CurrentUser.位关联, "甲单位");
    // The local row keeps only the marker of a password.
    EXPECT_EQ(scalar("SELECT 密码 FROM 用户表 WHERE 用户号 = 'Alice'").toString(), KvoYongHu::RememberedPasswordMarker);
    EXPECT_EQ(scalar("SELECT 信誉度 FROM 用户表 WHERE 用户号 = 'Alice'").toInt(), 7);
}

// The pool holds one connection for one server and login: the library after a login takes the
// login's connection (whose calls wait longer, for pictures) and opens no new one.
TEST_F(FrmYcZhuCeServerTest, TheLibraryAfterALoginTakesTheLoginsConnection) {
    const auto newestBackend = [] {
        return serverValue("SELECT max(backend_start)::text FROM pg_stat_activity WHERE usename = 'pvn'").toString();
    };
    FrmYcZhuCe w;
    type(&w, "Text用户", "alice");
    type(&w, "Text密码", "Secret1");
    click(&w, "dcBut注册");
    ASSERT_TRUE(KvoSqlKu::RemoteLoggedIn) << said().join('|').toStdString();
    ASSERT_FALSE(newestBackend().isEmpty());
    // The program's own connections, not the server's newest (other test programs connect as the
    // same login meanwhile): a list that opened one of its own would give it back beside the
    // login's.
    const int idle = db::RemotePool::shared().idleCount();
    const db::Rows library = KvoMyShangXia::RemotePaperList(QString(), false);
    ASSERT_TRUE(library.ok()) << library.error().toStdString();
    EXPECT_EQ(db::RemotePool::shared().idleCount(), idle);
}

// The login window opens the login's connection while the id and password are typed, through
// the long-work door: the click finds it waiting and opens none of its own.
TEST_F(FrmYcZhuCeServerTest, TheLoginWindowOpensItsConnectionWhileThePasswordIsTyped) {
    db::RemotePool::shared().clear();
    FrmYcZhuCe w;
    ASSERT_TRUE(LongWork::Pool().waitForDone(30000));
    EXPECT_EQ(db::RemotePool::shared().idleCount(), 1);
    ASSERT_FALSE(
        serverValue("SELECT max(backend_start)::text FROM pg_stat_activity WHERE usename = 'pvn'").toString().isEmpty());
    // Counted in the program (other test programs connect as the same login meanwhile): a click
    // that opened a connection of its own would give it back beside the one opened ahead.
    const int idle = db::RemotePool::shared().idleCount();
    type(&w, "Text用户", "alice");
    type(&w, "Text密码", "Secret1");
    click(&w, "dcBut注册");
    ASSERT_TRUE(KvoSqlKu::RemoteLoggedIn) << said().join('|').toStdString();
    EXPECT_EQ(db::RemotePool::shared().idleCount(), idle);
}

// Another user logging in ends the session of the one before on the server; the same user
// logging in again goes on with the new token only.
TEST_F(FrmYcZhuCeServerTest, ALoginOfAnotherUserLogsTheUserBeforeOut) {
    const auto live = [](const char* id) {
        return serverValue(QStringLiteral("SELECT count(*) FROM zv_live_session WHERE 用户号 = '%1'").arg(id)).toInt();
    };
    const auto login = [this](const char* id, const char* password) {
        FrmYcZhuCe w;
        type(&w, "Text用户", id);
        type(&w, "Text密码", password);
        click(&w, "dcBut注册");
        EXPECT_EQ(w.result(), QDialog::Accepted) << said().join('|').toStdString();
        return KvoSqlKu::SessionToken();
    };
    const QString alice = login("Alice", "Secret1");
    ASSERT_EQ(live("Alice"), 1);
    const QString bob = login("Bob", "Secret2");
    EXPECT_NE(bob, alice);
    EXPECT_EQ(live("Alice"), 0);
    EXPECT_EQ(serverValue("SELECT count(*) FROM zv_session WHERE 用户号 = 'Alice'").toInt(), 0);
    EXPECT_EQ(live("Bob"), 1);
    EXPECT_EQ(KvoMain::CurrentUser.用户号, "Bob");
    const QString bobAgain = login("Bob", "Secret2");
    EXPECT_EQ(live("Bob"), 1);
    EXPECT_TRUE(KvoYongHu::ReloadRemoteUser("Bob"));
    EXPECT_EQ(KvoSqlKu::SessionToken(), bobAgain);
}

// A token means something only to the server that gave it: once logged in, the user's calls
// and the logout go to the server of the login, also after another server is chosen (here one
// that nothing answers on); before a login, the chosen server is the one asked.
TEST_F(FrmYcZhuCeServerTest, TheLoggedInUsersCallsGoToTheServerOfTheLoginWhicheverIsChosenSince) {
    FrmYcZhuCe w;
    type(&w, "Text用户", "Alice");
    type(&w, "Text密码", "Secret1");
    click(&w, "dcBut注册");
    ASSERT_EQ(w.result(), QDialog::Accepted) << said().join('|').toStdString();
    const QString login = KvoBiaoZhun::ChosenServer();
    QString nowhere = login;
    nowhere.replace(QRegularExpression(QStringLiteral("\\bport=\\d+")), QStringLiteral("port=1"));
    ASSERT_NE(nowhere, login);
    KvoBiaoZhun::SetChosenServer(nowhere);
    EXPECT_EQ(KvoSqlKu::SessionServer(), login);
    EXPECT_TRUE(KvoYongHu::ReloadRemoteUser("Alice"));
    EXPECT_TRUE(KvoMyShangXia::RemotePaperTable(QString(), true).ok());
    KvoSqlKu::Logout();
    EXPECT_EQ(serverValue("SELECT count(*) FROM zv_live_session WHERE 用户号 = 'Alice'").toInt(), 0);
    // Without a session the chosen server is asked, and it does not answer.
    EXPECT_EQ(KvoSqlKu::SessionServer(), nowhere);
    EXPECT_LT(KvoYongHu::LoginRemoteUser("Alice", "Secret1"), 0);
}

TEST_F(FrmYcZhuCeServerTest, EmptyIdOrPasswordIsRefusedWithoutAServerCall) {
    struct Case {
        const char* id;
        const char* password;
        const char* message;
    };
    const Case cases[] = {{"", "Secret1", "用户名不能为空！"},
                          {"   ", "Secret1", "用户名不能为空！"},
                          {"Alice", "  ", "密码不能为空！"},
                          {"Alice", "", "密码不能为空！"}};
    for (const Case& c : cases) {
        FrmYcZhuCe w;
        prompts().clear();
        type(&w, "Text用户", QString::fromUtf8(c.id));
        type(&w, "Text密码", QString::fromUtf8(c.password));
        click(&w, "dcBut注册");
        EXPECT_EQ(said(), QStringList{QString::fromUtf8(c.message)}) << c.id;
        EXPECT_EQ(text(&w, "Text密码"), QString::fromUtf8(c.password).trimmed());
        EXPECT_TRUE(find<QPushButton>(&w, "dcBut注册")->isEnabled());  // an empty field does not block
    }
    EXPECT_EQ(attempts(), 0);
    EXPECT_FALSE(KvoSqlKu::RemoteLoggedIn);
}

TEST_F(FrmYcZhuCeServerTest, AWrongPasswordBlocksTheButtonAndChangesNothing) {
    FrmYcZhuCe w;
    type(&w, "Text用户", "Alice");
    type(&w, "Text密码", "secret1");
    click(&w, "dcBut注册");
    EXPECT_EQ(said(), QStringList{FrmYcZhuCe::NoSuchUserText()});
    EXPECT_FALSE(find<QPushButton>(&w, "dcBut注册")->isEnabled());
    EXPECT_FALSE(KvoSqlKu::RemoteLoggedIn);
    EXPECT_EQ(KvoMain::CurrentUser.用户号, KvoMain::StandaloneUserId);
    EXPECT_EQ(serverValue("SELECT 积分数 FROM 用户表 WHERE 用户号 = 'Alice'").toInt(), 10);
}

TEST_F(FrmYcZhuCeServerTest, ALockedIdSaysHowLongToWait) {
    for (int i = 0; i < 5; ++i) ASSERT_EQ(KvoYongHu::LoginRemoteUser("Alice", "wrong"), 0);
    FrmYcZhuCe w;
    type(&w, "Text用户", "Alice");
    type(&w, "Text密码", "Secret1");
    click(&w, "dcBut注册");
    ASSERT_EQ(prompts().count(), 1);
    EXPECT_TRUE(said()[0].startsWith("此用户的密码已连续输错多次，暂时不能登录！")) << said()[0].toStdString();
    // The wait left of the lock's 60 seconds, counted by the server's clock from the fifth
    // failure: a loaded machine may have used a few of them before the window asks.
    const QRegularExpressionMatch wait = QRegularExpression("请在(\\d+)秒后再试").match(said()[0]);
    ASSERT_TRUE(wait.hasMatch()) << said()[0].toStdString();
    EXPECT_GE(wait.captured(1).toInt(), 1);
    EXPECT_LE(wait.captured(1).toInt(), 60);
    EXPECT_FALSE(KvoSqlKu::RemoteLoggedIn);
}

TEST_F(FrmYcZhuCeServerTest, AStoredAccountWithOnlyTheMarkerAsksForThePassword) {
    KvoMain::CurrentUser.用户号 = "Alice";
    KvoMain::CurrentUser.密码 = KvoYongHu::RememberedPasswordMarker;
    FrmYcZhuCe w;
    EXPECT_FALSE(find<QLineEdit>(&w, "Text用户")->isEnabled());
    EXPECT_EQ(text(&w, "Text用户"), "Alice");
    EXPECT_EQ(text(&w, "Text密码"), "");
    EXPECT_EQ(prompts().count(), 0);
    EXPECT_EQ(attempts(), 0);  // no look-up with the marker as a password
    type(&w, "Text密码", "Secret1");
    click(&w, "dcBut注册");
    EXPECT_TRUE(KvoSqlKu::RemoteLoggedIn);
}

TEST_F(FrmYcZhuCeServerTest, AStoredAccountIsLookedUpAtLoadAndTheButtonLogsInAgain) {
    KvoMain::CurrentUser.用户号 = "Alice";
    KvoMain::CurrentUser.密码 = "Secret1";
    FrmYcZhuCe w;
    EXPECT_EQ(prompts().count(), 0);
    EXPECT_EQ(text(&w, "LabXinYu"), "7");
    EXPECT_FALSE(KvoSqlKu::RemoteLoggedIn);  // the look-up alone does not log in
    click(&w, "dcBut注册");
    EXPECT_TRUE(KvoSqlKu::RemoteLoggedIn);
    EXPECT_EQ(serverValue("SELECT 积分数 FROM 用户表 WHERE 用户号 = 'Alice'").toInt(), 12);

    // A stored password that no longer matches: the message, and the button stays blocked.
    KvoSqlKu::ResetRemoteState();
    KvoMain::CurrentUser.密码 = "Changed";
    prompts().clear();
    FrmYcZhuCe again;
    EXPECT_EQ(said(), QStringList{FrmYcZhuCe::NoSuchUserText()});
    EXPECT_FALSE(find<QPushButton>(&again, "dcBut注册")->isEnabled());
    EXPECT_FALSE(find<QLineEdit>(&again, "Text用户")->isEnabled());
}

TEST_F(FrmYcZhuCeServerTest, TheLookUpOfTheLoggedInAccountKeepsItsSessionAlive) {
    loginAs("Alice", "Secret1");
    {
        FrmYcZhuCe w;  // the administrators' door opens it without a test; closed without a login
        EXPECT_EQ(prompts().count(), 0);
    }
    EXPECT_TRUE(KvoSqlKu::RemoteLoggedIn);
    EXPECT_TRUE(KvoYongHu::ReloadRemoteUser("Alice"));  // the new token, since the old one ended
    EXPECT_TRUE(KvoSqlKu::RemoteLoggedIn);
}

TEST_F(FrmYcZhuCeTest, AnUnreachableServerShowsTheRemoteErrorText) {
    KvoBiaoZhun::SetChosenServer(
        QStringLiteral("host=127.0.0.1 port=1 dbname=PvnRiRe100 user=pvn password=x connect_timeout=2"));
    FrmYcZhuCe w;
    type(&w, "Text用户", "Alice");
    type(&w, "Text密码", "Secret1");
    click(&w, "dcBut注册");
    EXPECT_EQ(said(), QStringList{KvoSqlKu::RemoteErrorText});
    EXPECT_FALSE(find<QPushButton>(&w, "dcBut注册")->isEnabled());
}

}  // namespace
