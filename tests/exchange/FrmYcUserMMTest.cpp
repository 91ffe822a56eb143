// The password change window on the real server.
#include "ExchangeFixture.h"
#include "exchange/FrmYcUserMM.h"
#include "exchange/FrmYcZhuCe.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

class FrmYcUserMMTest : public ExchangeFixture {
protected:
    void fill(QWidget* w, const QString& id, const QString& old, const QString& new1, const QString& new2) {
        type(w, "TextUser", id);
        type(w, "TextMiMa", old);
        type(w, "TextNew1", new1);
        type(w, "TextNew2", new2);
    }
};

// The tests that need the test server; skipped without one.
using FrmYcUserMMServerTest = WithServer<FrmYcUserMMTest>;

TEST_F(FrmYcUserMMTest, OnlyABuiltInAdministratorAtLevelEightMayUseIt) {
    struct Case {
        QString id;
        int level;
        bool usable;
    };
    const Case cases[] = {{KvoMain::SuperAdminId(), 8, true},
                          {KvoMain::AdminId(), 9, true},
                          {KvoMain::SuperAdminId(), 7, false},
                          {"Alice", 9, false}};
    for (const Case& c : cases) {
        KvoMain::CurrentUser.用户号 = c.id;
        KvoMain::CurrentUser.信誉度 = c.level;
        FrmYcUserMM w;
        EXPECT_EQ(w.windowTitle(), "修改远程用户的登陆密码：");
        EXPECT_EQ(find<QPushButton>(&w, "CmdXiuGaiMM")->isEnabled(), c.usable) << c.id.toStdString();
        EXPECT_EQ(find<QLineEdit>(&w, "TextUser")->isEnabled(), c.usable);
        EXPECT_EQ(text(&w, "TextUser"), c.id);
        EXPECT_EQ(text(&w, "TextNew1"), "TextNew1");  // the design texts stay
    }
}

// The id and old-password boxes take whatever is typed or pasted; the length messages decide,
// so a 9-character id is refused rather than silently sent as another 8-character id.
TEST_F(FrmYcUserMMTest, OverLongIdOrOldPasswordIsTakenWholeAndRefusedByItsMessage) {
    struct Case {
        const char* box;
        const char* typed;
        const char* message;
    };
    const Case cases[] = {
        {"TextUser", "Abcdefghi", "要求用户名由3-8位汉字、数字或字母组成，请重新输入。"},
        {"TextUser", "张三李四王五赵六钱", "要求用户名由3-8位汉字、数字或字母组成，请重新输入。"},
        {"TextMiMa", "Secret1234567890abcde", "必须输入原始密码！要求密码由5-20位字符组成，严格区分大小写。"},
    };
    KvoMain::CurrentUser.用户号 = KvoMain::SuperAdminId();
    KvoMain::CurrentUser.信誉度 = 9;
    for (const Case& c : cases) {
        FrmYcUserMM w;
        prompts().clear();
        fill(&w, "Alice", "Secret1", "Abcde1", "Abcde1");
        auto* box = find<QLineEdit>(&w, QString::fromUtf8(c.box));
        const QString typed = QString::fromUtf8(c.typed);
        box->clear();
        if (typed.toLatin1() == c.typed) {  // key by key (Qt's test keys are ASCII only)
            QTest::keyClicks(box, typed);
            EXPECT_EQ(box->text(), typed);
            box->clear();
        }
        box->insert(QString::fromUtf8(c.typed));  // as a paste inserts it
        EXPECT_EQ(box->text(), QString::fromUtf8(c.typed));
        click(&w, "CmdXiuGaiMM");
        EXPECT_EQ(said(), QStringList{QString::fromUtf8(c.message)}) << c.typed;
    }
}

TEST_F(FrmYcUserMMTest, TypedValuesAreCheckedBeforeAnythingIsSent) {
    struct Case {
        const char* id;
        const char* old;
        const char* new1;
        const char* new2;
        const char* message;
    };
    const Case cases[] = {
        {"ab", "Secret1", "Abcde1", "Abcde1", "要求用户名由3-8位汉字、数字或字母组成，请重新输入。"},
        {"Alice", "abcd", "Abcde1", "Abcde1", "必须输入原始密码！要求密码由5-20位字符组成，严格区分大小写。"},
        {"Alice", "Secret1", "TextNew1", "TextNew2", "两次输入的新密码不同，请重新输入密码！"},
        {"Alice", "Secret1", "Ab'cd", "Abcd",
         "必须输入新密码！要求新密码由5-12位汉字、数字或字母组成，严格区分大小写。"},
        {"Alice", "Secret1", "Abcdefghijklm", "Abcdefghijklm",
         "必须输入新密码！要求新密码由5-12位汉字、数字或字母组成，严格区分大小写。"},
    };
    KvoMain::CurrentUser.用户号 = KvoMain::SuperAdminId();
    KvoMain::CurrentUser.信誉度 = 9;
    for (const Case& c : cases) {
        FrmYcUserMM w;
        prompts().clear();
        fill(&w, c.id, c.old, c.new1, c.new2);
        click(&w, "CmdXiuGaiMM");
        EXPECT_EQ(said(), QStringList{QString::fromUtf8(c.message)}) << c.id << c.new1;
    }
    FrmYcUserMM w;
    fill(&w, "Alice", "Secret1", " Ab cd'e ", "Abcde");
    prompts().clear();
    useServerText(QStringLiteral("host=127.0.0.1 port=1 dbname=PvnRiRe100 user=pvn password=x connect_timeout=2"));
    KvoBiaoZhun::BackupRemoteString = KvoBiaoZhun::ChosenServer();
    click(&w, "CmdXiuGaiMM");
    EXPECT_EQ(text(&w, "TextNew1"), "Abcde");  // blanks and apostrophes go before the comparison
    ASSERT_EQ(prompts().count(), 2);           // the probe's own message, then the remote error
    EXPECT_EQ(said()[1], KvoSqlKu::RemoteErrorText);
}

TEST_F(FrmYcUserMMServerTest, AnAdministratorChangesAnotherAccountWithoutItsOldPassword) {
    loginAs(KvoMain::SuperAdminId(), "Admin123");
    const QString before = KvoMain::CurrentUser.密码;
    FrmYcUserMM w;
    fill(&w, "Alice", "anything", "Fresh123", "Fresh123");
    click(&w, "CmdXiuGaiMM");
    EXPECT_EQ(said(), QStringList{"远程用户已经存在，您成功修改了用户的远程登陆密码。"});
    EXPECT_GT(KvoYongHu::LoginRemoteUser("Alice", "Fresh123"), 0);
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("Alice", "Secret1"), 0);
    EXPECT_EQ(KvoMain::CurrentUser.密码, before);  // another user's password is not the current one
    EXPECT_TRUE(serverValue("SELECT 密码 FROM 用户表 WHERE 用户号 = 'Alice'").toString().startsWith("$2"));
    EXPECT_EQ(serverValue("SELECT count(*) FROM zv_audit WHERE 键 = 'Alice' AND 列名 = '密码'").toInt(), 1);

    prompts().clear();
    fill(&w, "Nobody", "anything", "Fresh123", "Fresh123");
    click(&w, "CmdXiuGaiMM");
    EXPECT_EQ(said(), QStringList{"出错了！远程用户不存在了，你输入了错误的用户名！"});
}

TEST_F(FrmYcUserMMServerTest, AnAccountRowBeingChangedElsewhereIsSaidAtOnce) {
    loginAs(KvoMain::SuperAdminId(), "Admin123");
    db::RemoteDb owner(PgFixture::adminConninfo());
    ASSERT_TRUE(owner.begin());
    ASSERT_EQ(owner.query("SELECT 1 FROM 用户表 WHERE 用户号 = 'Alice' FOR UPDATE").size(), 1u);
    FrmYcUserMM w;
    fill(&w, "Alice", "anything", "Fresh123", "Fresh123");
    // A few short tries, never a wait for the lock: waiting would end in the statement
    // timeout, an error rather than the busy message. The tries come from the window's timer,
    // not from a sleep: between two of them nothing is said and the button waits.
    click(&w, "CmdXiuGaiMM");
    auto* retry = w.findChild<QTimer*>("RetryTimer");
    ASSERT_NE(retry, nullptr);
    int tries = 0;
    while (retry->isActive() && tries <= KvoYongHu::RetryLimit) {
        EXPECT_TRUE(said().isEmpty());
        EXPECT_FALSE(find<QPushButton>(&w, "CmdXiuGaiMM")->isEnabled());
        EXPECT_EQ(retry->interval(), KvoYongHu::RetryMilliseconds);
        ++tries;
        w.RetryTimer_Timer();
    }
    EXPECT_EQ(tries, KvoYongHu::RetryLimit);
    EXPECT_FALSE(retry->isActive());
    EXPECT_EQ(said(), QStringList{FrmYcZhuCe::BusyText()});
    EXPECT_TRUE(find<QPushButton>(&w, "CmdXiuGaiMM")->isEnabled());
    owner.rollback();
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("Alice", "Secret1"), 2);
}

// A retry goes on with the check the server recorded: the old password is checked once, so a
// busy row never counts as more failed checks; the window's next try after the row is free
// changes the password.
TEST_F(FrmYcUserMMServerTest, ATryAfterABusyRowClaimsTheSameCheck) {
    loginAs("Bob", "Secret2");
    db::RemoteDb owner(PgFixture::adminConninfo());
    ASSERT_TRUE(owner.begin());
    ASSERT_EQ(owner.query("SELECT 1 FROM 用户表 WHERE 用户号 = 'Bob' FOR UPDATE").size(), 1u);
    KvoYongHu::PasswordRetry retry;
    EXPECT_EQ(KvoYongHu::ChangeRemotePassword("Bob", "Secret2", "Fresh123", &retry), KvoYongHu::TryAgain);
    EXPECT_FALSE(retry.ticket.isEmpty());
    EXPECT_EQ(KvoYongHu::RetryRemotePasswordChange(retry), KvoYongHu::TryAgain);
    owner.rollback();
    EXPECT_EQ(KvoYongHu::RetryRemotePasswordChange(retry), 2);
    // One check recorded for the three tries, and it passed.
    EXPECT_EQ(serverValue("SELECT count(*) FROM zv_login_attempt WHERE 用户号 = 'Bob' AND 种类 = 'password'").toInt(),
              1);
    EXPECT_TRUE(
        serverValue("SELECT bool_and(成功) FROM zv_login_attempt WHERE 用户号 = 'Bob' AND 种类 = 'password'").toBool());
    EXPECT_GT(KvoYongHu::LoginRemoteUser("Bob", "Fresh123"), 0);
    // Without a retry of the caller's, a busy row is said at once.
    loginAs("Bob", "Fresh123");
    ASSERT_TRUE(owner.begin());
    ASSERT_EQ(owner.query("SELECT 1 FROM 用户表 WHERE 用户号 = 'Bob' FOR UPDATE").size(), 1u);
    EXPECT_EQ(KvoYongHu::ChangeRemotePassword("Bob", "Fresh123", "Other123"), KvoYongHu::Busy);
    owner.rollback();
}

TEST_F(FrmYcUserMMServerTest, ChangingTheOwnPasswordKeepsOnlyTheMarker) {
    loginAs(KvoMain::SuperAdminId(), "Admin123");
    run("INSERT INTO 用户表 (用户号, 密码) VALUES (?, 'old')", {KvoMain::SuperAdminId()});
    FrmYcUserMM w;
    fill(&w, KvoMain::SuperAdminId(), "Admin123", "Fresh123", "Fresh123");
    click(&w, "CmdXiuGaiMM");
    EXPECT_EQ(said(), QStringList{"远程用户已经存在，您成功修改了用户的远程登陆密码。"});
    EXPECT_EQ(KvoMain::CurrentUser.密码, KvoYongHu::RememberedPasswordMarker);
    EXPECT_EQ(scalar("SELECT 密码 FROM 用户表 WHERE 用户号 = ?", {KvoMain::SuperAdminId()}).toString(),
              KvoYongHu::RememberedPasswordMarker);
}

TEST_F(FrmYcUserMMServerTest, TheServerChecksTheOldPasswordOfAnOrdinaryUserAndRefusesOtherAccounts) {
    loginAs("Bob", "Secret2");
    EXPECT_EQ(KvoYongHu::ChangeRemotePassword("Bob", "wrong", "Fresh123"), 1);
    EXPECT_EQ(KvoYongHu::ChangeRemotePassword("Alice", "Secret1", "Fresh123"), -1);
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("Alice", "Secret1"), 2);
    KvoSqlKu::RemoteLoggedIn = true;                                                       // the session is Alice's now
    EXPECT_EQ(KvoYongHu::ChangeRemotePassword("Alice", "Secret1", QString(73, 'x')), -1);  // over 72 bytes
    EXPECT_EQ(KvoYongHu::ChangeRemotePassword("Alice", "Secret1", "Fresh123"), 2);
    EXPECT_GT(KvoYongHu::LoginRemoteUser("Alice", "Fresh123"), 0);
}

}  // namespace
