// The exam's functions driven to each of their result codes, compared with the shared table
// tests/data/result_codes.tsv (whose names the program's core/RemoteResults.h carries).
#include "RemoteExamFixture.h"
#include "ResultCodes.h"

namespace {

using exams::kExamPassword;

// Each test starts with examinees C1 to C5 prepared on the server and five free failures before a
// check must wait; every helper below goes through the one connection pvn.
class RemoteExamResultCodesTest : public ::testing::Test, protected exams::RemoteExamFixture {
protected:
    void SetUp() override {
        ZV_REQUIRE_PG();
        ASSERT_TRUE(prepareServer({"C1", "C2", "C3", "C4", "C5"}));
        ASSERT_TRUE(PgFixture::adminExec("UPDATE zv_setting SET 值 = 5 WHERE 名称 = 'lockout_free_failures';"));
        pvn.open(PgFixture::conninfo());
        ASSERT_TRUE(pvn.isOpen()) << pvn.lastError().toStdString();
    }
    // (结果, 票据) of a password check.
    db::Row check(const QString& examinee, const QString& password) {
        const db::Rows r = pvn.query("SELECT 结果, 票据 FROM zv_exam_check('考试A', ?, ?)", {examinee, password});
        EXPECT_TRUE(r.ok() && r.size() == 1) << r.error().toStdString();
        // On a failed or multi-row answer the helper returns an empty row after the failing
        // expectation, so the test goes on and the later comparisons fail instead.
        return r.ok() && r.size() == 1 ? r[0] : db::Row();
    }
    int identity(const QString& ticket) {
        return pvn.query("SELECT 结果 FROM zv_exam_identity(?)", {ticket}).scalar().toInt(-100);
    }
    int signIn(const QString& ticket, const QString& name = QStringLiteral("张三")) {
        return pvn.query("SELECT 结果 FROM zv_exam_signin(?, ?, '财务部', '12345678')", {ticket, name})
            .scalar()
            .toInt(-100);
    }
    // Each call checks the password afresh and claims the new ticket, so no ticket is used twice.
    int signInWith(const QString& examinee, const QString& password) {
        return signIn(check(examinee, password).at(1).toString());
    }

    db::RemoteDb pvn;
};

TEST_F(RemoteExamResultCodesTest, TheSignInAnswersEachOfItsCodes) {
    const int recorded = resultCode("zv_exam_check", "recorded");
    db::Row c = check("C1", kExamPassword);
    EXPECT_EQ(c.at(0).toInt(), recorded);
    // The same ticket claimed twice: the first claim is done and the second is refused, because a
    // ticket serves once.
    EXPECT_EQ(identity(c.at(1).toString()), resultCode("zv_exam_signin", "done"));
    EXPECT_EQ(identity(c.at(1).toString()), resultCode("zv_exam_signin", "ticket_refused"));
    // A ticket of the right length, 64 characters, that was never handed out.
    EXPECT_EQ(signIn(QString(64, QLatin1Char('a'))), resultCode("zv_exam_signin", "ticket_refused"));
    // A wrong password still yields a ticket from the check; the refusal comes only when that
    // ticket is claimed.
    EXPECT_EQ(signInWith("C1", "wrong1"), resultCode("zv_exam_signin", "wrong_password"));
    EXPECT_EQ(signInWith("C1", kExamPassword), resultCode("zv_exam_signin", "done"));
    // The sign-in's own checks, in their order: identity, category, validity.
    EXPECT_EQ(signIn(check("C2", kExamPassword).at(1).toString(), QStringLiteral("张")),
              resultCode("zv_exam_signin", "identity_incomplete"));
    // The validity date is moved to yesterday so that only the validity check can refuse C3.
    ASSERT_TRUE(PgFixture::adminExec("UPDATE 考生表 SET 有效日 = now() - interval '1 day' WHERE 考试人 = 'C3'"));
    EXPECT_EQ(signInWith("C3", kExamPassword), resultCode("zv_exam_signin", "expired"));
    // C6 belongs to 考试B, for which the sign-in answers no_category; the row is written directly
    // because it is not among the prepared examinees.
    ASSERT_TRUE(PgFixture::adminExec(
        "INSERT INTO 考生表 (考类, 考试人, 有效日, 密码) VALUES ('考试B', 'C6', now() + interval '10 days', "
        "zv_exam_hash('246810'))"));
    {
        const db::Rows r = pvn.query("SELECT 结果, 票据 FROM zv_exam_check('考试B', 'C6', ?)", {kExamPassword});
        ASSERT_TRUE(r.ok() && r.size() == 1) << r.error().toStdString();
        EXPECT_EQ(signIn(r[0].at(1).toString()), resultCode("zv_exam_signin", "no_category"));
    }
    // Checks recorded meanwhile make the claim wait; past the free failures the check waits.
    c = check("C4", kExamPassword);
    // Five failures recorded beside the ticket reach the free-failure count set in SetUp, so
    // claiming the ticket waits and a fresh check of C4 waits too.
    ASSERT_TRUE(PgFixture::recordFailuresBeside(c.at(1).toString(), 5));
    EXPECT_EQ(signIn(c.at(1).toString()), resultCode("zv_exam_signin", "wait"));
    EXPECT_EQ(check("C4", kExamPassword).at(0).toInt(), resultCode("zv_exam_check", "wait"));
}

TEST_F(RemoteExamResultCodesTest, TheAnswerAndTheExamineeAddAnswerEachOfTheirCodes) {
    const QString admin = adminToken();
    ASSERT_TRUE(buildSets(admin, {"C1", "C2"}));
    const auto firstRow = [this](const QString& token) {
        return pvn.query("SELECT 主键 FROM zv_exam_sheet(?) LIMIT 1", {token}).scalar().toString();
    };
    // Passing no row reads the sheet's first key at the time of the call; C2 passes a key read
    // earlier instead.
    const auto answer = [this, &firstRow](const QString& token, QString row = QString()) {
        if (row.isEmpty()) row = firstRow(token);
        return pvn.query("SELECT 结果 FROM zv_exam_answer(?, ?, 'A')", {token, row}).scalar().toInt(-100);
    };
    const QString c1 = examToken("C1");
    ASSERT_FALSE(c1.isEmpty());
    EXPECT_EQ(answer(c1), resultCode("zv_exam_answer", "stored"));
    // C1 is handed in before it answers again, so the second answer meets handed_in.
    ASSERT_TRUE(pvn.query("SELECT * FROM zv_exam_hand_in(?)", {c1}).ok()) << pvn.lastError().toStdString();
    EXPECT_EQ(answer(c1), resultCode("zv_exam_answer", "handed_in"));
    const QString c2 = examToken("C2");
    ASSERT_FALSE(c2.isEmpty());
    const QString row = firstRow(c2);  // read while the exam is open: the sheet settles the clock too
    ASSERT_TRUE(
        PgFixture::adminExec("UPDATE 考生表 SET 计时起点 = 计时起点 - interval '31 minutes' WHERE 考试人 = 'C2'"));
    EXPECT_EQ(answer(c2, row), resultCode("zv_exam_answer", "time_used_up"));

    const auto add = [this, &admin](const char* id) {
        return pvn.query("SELECT zv_exam_examinee_add(?, '考试A', ?)", {admin, QString::fromUtf8(id)})
            .scalar()
            .toInt(-100);
    };
    EXPECT_EQ(add("C9"), resultCode("zv_exam_examinee_add", "added"));
    EXPECT_EQ(add("c9"), resultCode("zv_exam_examinee_add", "already_there"));  // ids ignore letter case
}

}  // namespace
