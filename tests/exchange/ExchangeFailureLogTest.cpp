// The paper exchange's failures on the log: each failure is written once with its reason, the
// caller gets the same text as before, and nothing of the connection text or the session token
// reaches the log (a failed server call is logged by its SQLSTATE only).
#include "PaperExchangeFixture.h"

#include "StoreLogCapture.h"
#include "core/KvoSqlKu.h"

#include <functional>

using namespace KvoMyShangXia;

namespace {

const QString kNotReached = QStringLiteral("KvoMyShangXia: the server was not reached or gave no answer");

class ExchangeFailureLogTest : public PaperExchangeFixture {};

TEST_F(ExchangeFailureLogTest, LocalFailuresAreLoggedWithTheReasonTheCallerGets) {
    addLocalPaper("AbcPaper01", "abc", 2);
    addLocalPaper("AbcPaper02", "abc", 2);
    run("UPDATE 试卷库 SET 名称 = NULL WHERE 编号 = 'AbcPaper02'");
    const struct {
        const char* paper;
        QString reason;
    } cases[] = {
        {"NoSuchPaper", QStringLiteral("本地数据库中没有这套试卷。")},
        {"AbcPaper02", QStringLiteral("本地试卷的【名称】为空。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paper);
        StoreLogCapture log;
        QString error;
        EXPECT_EQ(UploadPaperRecord(QString::fromUtf8(c.paper), &error), PaperLocalFailed);
        EXPECT_EQ(error, c.reason);
        EXPECT_EQ(log.lines(), QStringList{QStringLiteral("KvoMyShangXia: ") + c.reason});
    }
}

TEST_F(ExchangeFailureLogTest, NoRemoteLoginIsLoggedAsSuch) {
    StoreLogCapture log;
    QString error;
    EXPECT_EQ(CountOwnRemotePapers(&error), -1);
    EXPECT_EQ(error, QStringLiteral("没有远程登录。"));
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("KvoMyShangXia: 没有远程登录。")});
}

// libpq's message for a connection text it cannot read repeats the word it stopped at: here a
// piece of the password. The caller is told as before; the log only that no server answered.
TEST_F(ExchangeFailureLogTest, AConnectionFailureLeavesTheConnectionTextAndTheTokenOffTheLog) {
    const QString token = QStringLiteral("tok-7f3a9c0e5b");
    KvoSqlKu::StartSession(token);
    const struct {
        const char* conninfo;
        const char* secret;
        bool messageNamesIt;  // the caller's message repeats the secret: what the log must not get
    } cases[] = {
        {"host=/nonexistent-zv port=1 dbname=x user=pvn password=ab Kq7secretword", "Kq7secretword", true},
        {"host=/nonexistent-zv port=1 dbname=x user=pvn password=Kq7Geheim connect_timeout=2", "Kq7Geheim", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.conninfo);
        useServerText(QString::fromUtf8(c.conninfo));
        StoreLogCapture log;
        QString error;
        EXPECT_EQ(CountOwnRemotePapers(&error), -1);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_NE(error, QStringLiteral("没有远程登录。"));
        EXPECT_EQ(error.contains(QString::fromUtf8(c.secret)), c.messageNamesIt) << error.toStdString();
        EXPECT_EQ(log.lines(), QStringList{kNotReached});
        for (const QString& line : log.lines()) {
            EXPECT_FALSE(line.contains(QString::fromUtf8(c.secret)));
            EXPECT_FALSE(line.contains(token));
        }
    }
}

class ExchangeFailureLogServerTest : public WithServer<PaperExchangeFixture> {};

// A refusal by the server: the caller gets the server's reason, the log its SQLSTATE.
TEST_F(ExchangeFailureLogServerTest, AServerRefusalIsLoggedByItsStateOnly) {
    loginAs("Bob", "Secret2");  // level 3: no moderation
    StoreLogCapture log;
    QString why;
    EXPECT_EQ(Moderate(Moderation::Delete, "BobPaper01", 0, &why), ModerationFailed);
    EXPECT_TRUE(why.contains(QStringLiteral("权限"))) << why.toStdString();
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("KvoMyShangXia: the server refused the call (SQLSTATE 42501)")});
}

// The library list refused (the session ended on the server): both forms of the list log the
// refusal once, by its state, and never the token.
TEST_F(ExchangeFailureLogServerTest, ARefusedLibraryListIsLoggedOnce) {
    const std::function<bool()> lists[] = {
        [] { return RemotePaperList(QString(), false).ok(); },
        [] { return RemotePaperTable(QString(), false).ok(); },
    };
    for (const auto& list : lists) {
        loginAs("Bob", "Secret2");  // the refusal ends the login
        const QString token = KvoSqlKu::SessionToken();
        ASSERT_TRUE(PgFixture::adminExec("DELETE FROM zv_session"));
        StoreLogCapture log;
        EXPECT_FALSE(list());
        ASSERT_EQ(log.lines().size(), 1) << log.lines().join('|').toStdString();
        EXPECT_TRUE(log.lines()[0].startsWith(QStringLiteral("KvoMyShangXia: "))) << log.lines()[0].toStdString();
        EXPECT_TRUE(log.lines()[0].contains(QStringLiteral("SQLSTATE"))) << log.lines()[0].toStdString();
        EXPECT_FALSE(log.lines()[0].contains(token));
    }
}

}  // namespace
