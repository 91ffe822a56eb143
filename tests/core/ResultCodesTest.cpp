// The result codes named on both sides: the program's enums (core/RemoteResults.h) and the
// server's zv_result_codes() against the one table tests/data/result_codes.tsv, and the
// server's account functions driven to each of their codes. The exam's codes are driven in
// tests/exams/RemoteExamResultCodesTest.cpp.
#include "PgFixture.h"
#include "ResultCodes.h"
#include "StoreLogCapture.h"
#include "core/KvoBiaoZhunRemote.h"
#include "core/KvoSqlKu.h"
#include "core/KvoYongHu.h"
#include "core/RemoteResults.h"
#include "core/db/RemoteDb.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

using namespace RemoteResults;

// One pairing of a server call and a code name with the value the program's enum gives it.
struct Named {
    const char* call;
    const char* name;
    int value;
};

// Every enum member of core/RemoteResults.h under the name the table gives it.
const Named kProgramCodes[] = {
    {"zv_login", "recorded", LoginCheck::Recorded},
    {"zv_login", "wait", LoginCheck::Wait},
    {"zv_login_result", "refused", LoginResult::Refused},
    {"zv_login_result", "first_login", LoginResult::FirstLogin},
    {"zv_login_result", "later_login", LoginResult::LaterLogin},
    {"zv_login_result", "wait", LoginResult::Wait},
    {"zv_login_result", "ticket_refused", LoginResult::TicketRefused},
    {"zv_change_password", "no_such_account", PasswordCheck::NoSuchAccount},
    {"zv_change_password", "changed", PasswordCheck::Changed},
    {"zv_change_password", "wait", PasswordCheck::Wait},
    {"zv_change_password", "busy", PasswordCheck::Busy},
    {"zv_change_password", "recorded", PasswordCheck::Recorded},
    {"zv_change_password_result", "wrong_old_password", PasswordResult::WrongOldPassword},
    {"zv_change_password_result", "changed", PasswordResult::Changed},
    {"zv_change_password_result", "wait", PasswordResult::Wait},
    {"zv_change_password_result", "busy", PasswordResult::Busy},
    {"zv_change_password_result", "ticket_refused", PasswordResult::TicketRefused},
    {"zv_exam_check", "recorded", ExamCheck::Recorded},
    {"zv_exam_check", "wait", ExamCheck::Wait},
    {"zv_exam_signin", "wrong_password", ExamSignIn::WrongPassword},
    {"zv_exam_signin", "done", ExamSignIn::Done},
    {"zv_exam_signin", "expired", ExamSignIn::Expired},
    {"zv_exam_signin", "identity_incomplete", ExamSignIn::IdentityIncomplete},
    {"zv_exam_signin", "wait", ExamSignIn::Wait},
    {"zv_exam_signin", "ticket_refused", ExamSignIn::TicketRefused},
    {"zv_exam_signin", "no_category", ExamSignIn::NoCategory},
    {"zv_exam_answer", "handed_in", ExamAnswer::HandedIn},
    {"zv_exam_answer", "stored", ExamAnswer::Stored},
    {"zv_exam_answer", "time_used_up", ExamAnswer::TimeUsedUp},
    {"zv_exam_examinee_add", "already_there", ExamineeAdd::AlreadyThere},
    {"zv_exam_examinee_add", "added", ExamineeAdd::Added},
};

// The shared table must have at least 20 entries. Every program pair must appear in the table with
// the same value, and every table pair must be named by the program.
TEST(ResultCodesTest, TheProgramsNamedCodesAreTheTablesBothWays) {
    const auto table = readResultCodes();
    ASSERT_GE(table.size(), 20) << "tests/data/result_codes.tsv is missing or short";
    QMap<QPair<QString, QString>, int> program;
    for (const Named& c : kProgramCodes) program.insert({c.call, c.name}, c.value);
    for (auto it = program.cbegin(); it != program.cend(); ++it) {
        ASSERT_TRUE(table.contains(it.key()))
            << "not in the table: " << it.key().first.toStdString() << " " << it.key().second.toStdString();
        EXPECT_EQ(table.value(it.key()), it.value())
            << it.key().first.toStdString() << " " << it.key().second.toStdString();
    }
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        EXPECT_TRUE(program.contains(it.key()))
            << "the program does not name " << it.key().first.toStdString() << " " << it.key().second.toStdString();
    // Within one call no two names share a value: an answer means one thing.
    QSet<QPair<QString, int>> values;
    // For example, if zv_login gave "recorded" and "wait" the same value, the second pair would
    // find (zv_login, value) already in the set and fail.
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        const QPair<QString, int> v{it.key().first, it.value()};
        EXPECT_FALSE(values.contains(v)) << it.key().first.toStdString() << " answers " << it.value() << " twice";
        values.insert(v);
    }
}

// SetUp clears attempts, sessions and admins and sets the free failures to 5. The
// recordFailuresBeside(…, 5) calls below rely on that number. It seeds two plain users and a
// top-level admin, then opens pvn on the ordinary, non-admin text.
class ResultCodesServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZV_REQUIRE_PG();
        ASSERT_TRUE(PgFixture::adminExec(
            "DELETE FROM zv_login_attempt; DELETE FROM zv_session; DELETE FROM zv_admin;"
            "UPDATE zv_setting SET 值 = 5 WHERE 名称 = 'lockout_free_failures';"
            "DELETE FROM 用户表 WHERE 用户号 IN ('Codes1', 'Codes2', 'CodesAdm');"
            "INSERT INTO 用户表 (用户号, 密码, 信誉度, 加入日期) VALUES "
            "('Codes1', zv_hash_password('Secret1'), 3, NULL), ('Codes2', zv_hash_password('Secret2'), 3, NULL),"
            "('CodesAdm', zv_hash_password('Admin123'), 9, NULL);"
            "INSERT INTO zv_admin (用户号, 顶级) VALUES ('CodesAdm', true);"));
        pvn.open(PgFixture::conninfo());
        ASSERT_TRUE(pvn.isOpen()) << pvn.lastError().toStdString();
    }

    // (结果, 票据) of a login check.
    db::Row check(const QString& id, const QString& password) {
        // zv_login gives one row holding the code and a ticket. The helper returns an empty Row
        // unless exactly one row came back.
        const db::Rows r = pvn.query("SELECT 结果, 票据 FROM zv_login(?, ?)", {id, password});
        EXPECT_TRUE(r.ok() && r.size() == 1) << r.error().toStdString();
        return r.ok() && r.size() == 1 ? r[0] : db::Row();
    }
    int loginResult(const QString& ticket) {
        // The query gives the claim's code, or -100 when no integer comes back, so a failed query
        // cannot read as 0.
        return pvn.query("SELECT 结果 FROM zv_login_result(?)", {ticket}).scalar().toInt(-100);
    }
    QString token(const QString& id, const QString& password) { return PgFixture::loginToken(id, password); }
    db::RemoteDb pvn;
};

// Read over the admin connection, the server's own list must equal the shared table pair for pair.
// The ordinary pvn connection must be refused the call.
TEST_F(ResultCodesServerTest, TheServersTableIsTheSharedTable) {
    db::RemoteDb owner(PgFixture::adminConninfo());
    const db::Rows r = owner.query("SELECT call, name, value FROM zv_result_codes()");
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    QMap<QPair<QString, QString>, int> server;
    for (const db::Row& row : r) server.insert({row.at(0).toString(), row.at(1).toString()}, row.at(2).toInt());
    EXPECT_EQ(server, readResultCodes());
    EXPECT_FALSE(pvn.query("SELECT * FROM zv_result_codes()").ok()) << "pvn may not call it";
}

TEST_F(ResultCodesServerTest, TheLoginAnswersEachOfItsCodes) {
    // A ticket of the same 64-character length as a real one that the server never issued.
    const QString bogus(64, QLatin1Char('a'));
    // First and later login, a wrong password, an unknown or used ticket.
    db::Row c = check("Codes1", "Secret1");
    EXPECT_EQ(c.at(0).toInt(), resultCode("zv_login", "recorded"));
    // A ticket gives its answer once: the first claim reports the first login, and the second
    // claim of the same ticket is refused.
    EXPECT_EQ(loginResult(c.at(1).toString()), resultCode("zv_login_result", "first_login"));
    EXPECT_EQ(loginResult(c.at(1).toString()), resultCode("zv_login_result", "ticket_refused"));
    EXPECT_EQ(loginResult(bogus), resultCode("zv_login_result", "ticket_refused"));
    c = check("Codes1", "Secret1");
    EXPECT_EQ(loginResult(c.at(1).toString()), resultCode("zv_login_result", "later_login"));
    c = check("Codes1", "wrong");
    EXPECT_EQ(loginResult(c.at(1).toString()), resultCode("zv_login_result", "refused"));
    // Other checks recorded meanwhile make a claim wait; past the free failures the check waits.
    c = check("Codes2", "Secret2");
    // Five failures recorded beside this ticket reach the five free failures set in SetUp. The
    // claim then answers wait, and a fresh check waits as well.
    ASSERT_TRUE(PgFixture::recordFailuresBeside(c.at(1).toString(), 5));
    EXPECT_EQ(loginResult(c.at(1).toString()), resultCode("zv_login_result", "wait"));
    EXPECT_EQ(check("Codes2", "Secret2").at(0).toInt(), resultCode("zv_login", "wait"));
}

TEST_F(ResultCodesServerTest, ThePasswordChangeAnswersEachOfItsCodes) {
    const QString own = token("Codes1", "Secret1");
    const QString admin = token("CodesAdm", "Admin123");
    ASSERT_FALSE(own.isEmpty());
    ASSERT_FALSE(admin.isEmpty());
    // zv_change_password gives a code and a ticket; the new password is always Fresh123.
    const auto change = [this](const QString& t, const QString& id, const QString& old) {
        const db::Rows r = pvn.query("SELECT 结果, 票据 FROM zv_change_password(?, ?, ?, 'Fresh123')", {t, id, old});
        EXPECT_TRUE(r.ok() && r.size() == 1) << r.error().toStdString();
        return r.ok() && r.size() == 1 ? r[0] : db::Row();
    };
    const auto result = [this](const QString& t, const QString& ticket) {
        return pvn.query("SELECT 结果 FROM zv_change_password_result(?, ?)", {t, ticket}).scalar().toInt(-100);
    };
    // An administrator's change: at once, or no such account, or busy while the row is held.
    EXPECT_EQ(change(admin, "Nobody", "x").at(0).toInt(), resultCode("zv_change_password", "no_such_account"));
    {
        // An open transaction holds Codes2's row with FOR UPDATE. The admin's change answers busy
        // while the row is held, and rollback releases the lock before the next change.
        db::RemoteDb holder(PgFixture::adminConninfo());
        ASSERT_TRUE(holder.begin());
        ASSERT_EQ(holder.query("SELECT 1 FROM 用户表 WHERE 用户号 = 'Codes2' FOR UPDATE").size(), 1u);
        EXPECT_EQ(change(admin, "Codes2", "x").at(0).toInt(), resultCode("zv_change_password", "busy"));
        holder.rollback();
    }
    // With the row free, the admin's change succeeds. The old password "x" is not checked.
    EXPECT_EQ(change(admin, "Codes2", "x").at(0).toInt(), resultCode("zv_change_password", "changed"));
    // The user's own change: recorded, then wrong, busy (the ticket stays good), changed, used.
    db::Row c = change(own, "Codes1", "wrong");
    EXPECT_EQ(c.at(0).toInt(), resultCode("zv_change_password", "recorded"));
    EXPECT_EQ(result(own, c.at(1).toString()), resultCode("zv_change_password_result", "wrong_old_password"));
    c = change(own, "Codes1", "Secret1");
    {
        db::RemoteDb holder(PgFixture::adminConninfo());
        ASSERT_TRUE(holder.begin());
        ASSERT_EQ(holder.query("SELECT 1 FROM 用户表 WHERE 用户号 = 'Codes1' FOR UPDATE").size(), 1u);
        // While the row is locked the claim answers busy. The ticket stays good, so the next claim
        // can still answer changed.
        EXPECT_EQ(result(own, c.at(1).toString()), resultCode("zv_change_password_result", "busy"));
        holder.rollback();
    }
    EXPECT_EQ(result(own, c.at(1).toString()), resultCode("zv_change_password_result", "changed"));
    // Once the ticket has answered changed, any further claim of it is refused.
    EXPECT_EQ(result(own, c.at(1).toString()), resultCode("zv_change_password_result", "ticket_refused"));
    // Checks recorded meanwhile make the claim wait; past the free failures the check waits.
    c = change(own, "Codes1", "Fresh123");
    ASSERT_TRUE(PgFixture::recordFailuresBeside(c.at(1).toString(), 5));
    EXPECT_EQ(result(own, c.at(1).toString()), resultCode("zv_change_password_result", "wait"));
    EXPECT_EQ(change(own, "Codes1", "Fresh123").at(0).toInt(), resultCode("zv_change_password", "wait"));
}

// A failed call gives its reason to the caller; the log names the module and the server's
// SQLSTATE, never the server's words (they may repeat what a user sent).
TEST_F(ResultCodesServerTest, AFailedCallGivesItsReasonAndLogsOnlyTheServersState) {
    // The remote state is reset and pointed at the ordinary connection, so the app-level calls
    // below reach the seeded users.
    KvoSqlKu::ResetRemoteState();
    KvoBiaoZhun::SetChosenServer(PgFixture::conninfo());
    ASSERT_EQ(KvoYongHu::LoginRemoteUser("Codes1", "Secret1"), 1);
    KvoSqlKu::RemoteLoggedIn = true;
    StoreLogCapture log;
    QString error;
    // Codes1's session tries to change Codes2's password and gets -1. The reason says only one's
    // own password may be changed, and the log carries just SQLSTATE 42501, PostgreSQL's
    // insufficient_privilege.
    EXPECT_EQ(KvoYongHu::ChangeRemotePassword("Codes2", "Secret2", "Fresh123", nullptr, &error), -1);
    EXPECT_TRUE(error.contains("只能修改自己的密码")) << error.toStdString();
    EXPECT_EQ(log.lines(), QStringList{"KvoYongHu: the server refused the call (SQLSTATE 42501)"});

    log.clear();
    error.clear();
    // This is the same closed port 1 text the other test file uses as an unreachable server.
    KvoBiaoZhun::SetChosenServer(
        QStringLiteral("host=127.0.0.1 port=1 dbname=PvnRiRe100 user=pvn password=x connect_timeout=2"));
    EXPECT_EQ(KvoYongHu::LoginRemoteUser("Codes1", "Secret1", &error), -1);
    EXPECT_FALSE(error.isEmpty());
    // An unreachable server still gives the caller a reason, while the log line carries no
    // SQLSTATE.
    EXPECT_EQ(log.lines(), QStringList{"KvoYongHu: the server was not reached or gave no answer"});
    // Reset again so the session and flag opened here do not carry into later tests.
    KvoSqlKu::ResetRemoteState();
}

}  // namespace
