// The remote exam held by the real server: what the shared login may do without and with an
// exam token, the keys only after the hand-in, answers refused after it or past the time,
// the server's points against the shared table of cases, refused sign-ins, filters that try
// to run other SQL, and the report and ranking of a small category by hand.
#include "ProgramFolderFixture.h"
#include "RemoteExamFixture.h"
#include "ScoreCases.h"
#include "core/JobProgress.h"
#include "core/Prompts.h"
#include "core/KvoAnswerRules.h"
#include "core/KvoDeviceTokens.h"
#include "core/db/RemotePool.h"
#include "exams/KvoRemoteExamSheet.h"

#include <QRegularExpression>
#include <QSet>

#include <thread>

namespace {

using exams::kExamPassword;

class RemoteExamServerTest : public ::testing::Test, protected exams::RemoteExamFixture {
protected:
    void SetUp() override {
        ZV_REQUIRE_PG();
        ASSERT_TRUE(prepareServer({"S1", "S2", "S3"}));
        KvoSqlKu::ResetRemoteState();
        admin = adminToken();
        ASSERT_EQ(admin.size(), 64);
        db::RemoteDb pvn(PgFixture::conninfo());
        for (const char* e : {"S1", "S2", "S3"})
            ASSERT_EQ(
                pvn.query("SELECT zv_exam_build_set(?, ?, '考试A')", {admin, QString::fromUtf8(e)}).scalar().toInt(),
                12)
                << pvn.lastError().toStdString();
    }
    QString admin;
};

TEST_F(RemoteExamServerTest, WithoutATokenTheSharedLoginReadsAndWritesNothingOfTheExam) {
    db::RemoteDb pvn(PgFixture::conninfo());
    for (const char* table : {"考题库", "考生表", "考类表"}) {
        const QString t = QString::fromUtf8(table);
        for (const QString& sql : {"SELECT * FROM " + t, "UPDATE " + t + " SET 考类 = 考类", "DELETE FROM " + t,
                                   "INSERT INTO " + t + " (考类) VALUES ('x')"}) {
            EXPECT_LT(pvn.exec(sql), 0) << sql.toStdString();
            EXPECT_TRUE(pvn.lastError().contains("permission denied")) << pvn.lastError().toStdString();
        }
    }
    const QString none(64, QLatin1Char('0'));
    for (const char* sql : {"SELECT * FROM zv_exam_sheet(?)", "SELECT * FROM zv_exam_answer(?, 1, 'A')",
                            "SELECT zv_exam_me(?)", "SELECT * FROM zv_exam_hand_in(?)", "SELECT zv_exam_report(?)",
                            "SELECT zv_exam_seal(?)", "SELECT * FROM zv_exam_tick(?)"}) {
        EXPECT_FALSE(pvn.query(sql, {none}).ok()) << sql;
        EXPECT_TRUE(pvn.lastError().contains("考试登录已失效")) << sql << ": " << pvn.lastError().toStdString();
    }
    // Which functions the shared login may call at all: tests/core/RemoteCatalogTest.cpp.
    // An examinee's token is no administrator's: it cannot build, score or read passwords.
    const QString exam = examToken("S1");
    ASSERT_FALSE(exam.isEmpty());
    EXPECT_FALSE(pvn.query("SELECT zv_exam_build_set(?, 'S1', '考试A')", {exam}).ok());
    EXPECT_FALSE(pvn.query("SELECT * FROM zv_exam_regenerate_passwords(?, '考试A')", {exam}).ok());
    // No function answers a password hash.
    const QString me = pvn.query("SELECT zv_exam_me(?)", {exam}).scalar().toString();
    EXPECT_FALSE(me.contains("$2a$")) << me.toStdString();
    EXPECT_FALSE(me.contains("密码"));
    EXPECT_FALSE(me.contains("条件串"));
}

TEST_F(RemoteExamServerTest, TheSheetHasKeysOnlyAfterTheHandInAndAnswersAreRefusedAfterIt) {
    const QString token = examToken("S1");
    db::RemoteDb pvn(PgFixture::conninfo());
    const db::Rows before = pvn.query("SELECT 主键, 答案, 解答, 性质, 顺序号 FROM zv_exam_sheet(?)", {token});
    ASSERT_TRUE(before.ok()) << before.error().toStdString();
    ASSERT_EQ(before.size(), 12u);
    for (const db::Row& r : before) {
        EXPECT_TRUE(r.at(1).isNull());
        EXPECT_TRUE(r.at(2).isNull());
    }
    // Numbered by type: the true/false questions first.
    EXPECT_EQ(before[0].at(4).toInt(), 1);
    EXPECT_EQ(before[0].at(3).toString(), "1");
    const qint64 row = before[0].at(0).toLongLong();
    const db::Rows stored = pvn.query("SELECT * FROM zv_exam_answer(?, ?, 'a')", {token, row});
    ASSERT_TRUE(stored.ok()) << stored.error().toStdString();
    EXPECT_EQ(stored[0].at(0).toInt(), 1);
    EXPECT_EQ(stored[0].columns()->names(), (QStringList{"结果", "考试时间"}));  // no points before the hand-in
    // The category's points, not 总题库's 9, kept on the server.
    EXPECT_FLOAT_EQ(static_cast<float>(owner("SELECT 考试得分 FROM 考题库 WHERE 主键 = ?", {row}).toDouble()), 1.0f);

    // The hand-in answers its score only to a later call, once it has committed.
    const db::Rows first = pvn.query("SELECT 百分分, 报告 FROM zv_exam_hand_in(?)", {token});
    ASSERT_TRUE(first.ok()) << first.error().toStdString();
    EXPECT_TRUE(first[0].at(0).isNull());
    EXPECT_TRUE(first[0].at(1).isNull());
    const db::Rows handIn = pvn.query("SELECT 百分分, 报告 FROM zv_exam_hand_in(?)", {token});
    ASSERT_TRUE(handIn.ok()) << handIn.error().toStdString();
    // 2×1 + 3×1 + 4×2 + 2×2 + 1×5 = 22 points possible, 1 earned.
    EXPECT_FLOAT_EQ(static_cast<float>(handIn[0].at(0).toDouble()), 4.55f);
    // Repeating the hand-in changes nothing.
    EXPECT_EQ(pvn.query("SELECT 报告 FROM zv_exam_hand_in(?)", {token}).scalar().toString(),
              handIn[0].at(1).toString());
    EXPECT_EQ(pvn.query("SELECT zv_exam_report(?)", {token}).scalar().toString(), handIn[0].at(1).toString());

    const db::Rows after = pvn.query("SELECT 答案, 解答 FROM zv_exam_sheet(?)", {token});
    ASSERT_EQ(after.size(), 12u);
    for (const db::Row& r : after) {
        EXPECT_FALSE(r.at(0).toString().isEmpty());
        EXPECT_TRUE(r.at(1).toString().startsWith("解答"));
    }
    const db::Rows late = pvn.query("SELECT 结果 FROM zv_exam_answer(?, ?, 'B')", {token, row});
    EXPECT_EQ(late.scalar().toInt(), 0);
    EXPECT_EQ(owner("SELECT 考试回答 FROM 考题库 WHERE 主键 = ?", {row}).toString(), "A");
}

TEST_F(RemoteExamServerTest, TheServersClockHandsInWhenTheTimeIsUsedUp) {
    const QString token = examToken("S2");
    db::RemoteDb pvn(PgFixture::conninfo());
    const qint64 row = pvn.query("SELECT 主键 FROM zv_exam_sheet(?) LIMIT 1", {token}).scalar().toLongLong();
    // Three minutes and a half pass on the server without a tick: they count all the same.
    ASSERT_TRUE(
        PgFixture::adminExec("UPDATE 考生表 SET 计时起点 = 计时起点 - interval '210 seconds' WHERE 考试人 = 'S2'"));
    db::Rows tick = pvn.query("SELECT 已用分钟, 考试分钟, 考毕否 FROM zv_exam_tick(?)", {token});
    ASSERT_TRUE(tick.ok()) << tick.error().toStdString();
    EXPECT_EQ(tick[0].at(0).toInt(), 3);
    EXPECT_FALSE(tick[0].at(2).toBool());
    // Sealing counts the unfinished minute and stops the clock.
    EXPECT_EQ(pvn.query("SELECT zv_exam_seal(?)", {token}).scalar().toInt(), 4);
    EXPECT_TRUE(owner("SELECT 计时起点 IS NULL FROM 考生表 WHERE 考试人 = 'S2'").toBool());
    EXPECT_FALSE(pvn.query("SELECT * FROM zv_exam_tick(?)", {token}).ok());  // the token ended

    // Signed in again, the clock runs on from 4; past the 30 minutes the answer is refused and
    // the exam handed in.
    const QString again = examToken("S2");
    ASSERT_TRUE(
        PgFixture::adminExec("UPDATE 考生表 SET 计时起点 = 计时起点 - interval '26 minutes' WHERE 考试人 = 'S2'"));
    EXPECT_EQ(pvn.query("SELECT 结果 FROM zv_exam_answer(?, ?, 'A')", {again, row}).scalar().toInt(), 2);
    EXPECT_TRUE(owner("SELECT 考毕否 FROM 考生表 WHERE 考试人 = 'S2'").toBool());
    EXPECT_EQ(owner("SELECT 已用分钟 FROM 考生表 WHERE 考试人 = 'S2'").toInt(), 30);
    EXPECT_TRUE(owner("SELECT 考试回答 FROM 考题库 WHERE 主键 = ?", {row}).toString().isEmpty());
}

// An answer is stored in its normal form (fill-in and worked answers cut to 20 characters) and
// scored with the category's points, whatever the question's type; a later answer replaces it.
TEST_F(RemoteExamServerTest, AnswersAreStoredInTheirNormalFormAndScoredForEachType) {
    const QString token = examToken("S1");
    db::RemoteDb pvn(PgFixture::conninfo());
    const struct {
        const char* type;
        const char* given;
        const char* stored;
        float points;
    } cases[] = {
        {"1", "a", "A", 1},         {"2", "ＢＡ", "AB", 0},
        {"8", "da", "AD", 1},  // two right options at 0.5 each
        {"8", "ＡｂD", "ABD", 2},   {"8", "AC", "AC", 0},
        {"14", "４ ２", "42", 2},   {"14", "１２３４５６７８９０１２３４５６７８９０１２３", "12345678901234567890", 0},
        {"15", "x + 1,", "x+1", 5},
    };
    for (const auto& c : cases) {
        const qint64 row =
            pvn.query("SELECT 主键 FROM zv_exam_sheet(?) WHERE 性质 = ? LIMIT 1", {token, QString::fromUtf8(c.type)})
                .scalar()
                .toLongLong();
        ASSERT_GT(row, 0) << c.given;
        ASSERT_EQ(pvn.query("SELECT 结果 FROM zv_exam_answer(?, ?, ?)", {token, row, QString::fromUtf8(c.given)})
                      .scalar()
                      .toInt(),
                  1)
            << c.given << ": " << pvn.lastError().toStdString();
        EXPECT_EQ(owner("SELECT 考试回答 FROM 考题库 WHERE 主键 = ?", {row}).toString(), QString::fromUtf8(c.stored))
            << c.given;
        EXPECT_FLOAT_EQ(static_cast<float>(owner("SELECT 考试得分 FROM 考题库 WHERE 主键 = ?", {row}).toDouble()),
                        c.points)
            << c.given;
    }
}

// The examinee's minutes and clock as an administrator may leave them: an answer brings the clock
// up to date first where the exam may have run out, and otherwise stores as it would.
TEST_F(RemoteExamServerTest, AnAnswerSettlesTheClockFirstWhereTheMinutesOrTheClockCallForIt) {
    const QString token = examToken("S1");
    db::RemoteDb pvn(PgFixture::conninfo());
    const qint64 row = pvn.query("SELECT 主键 FROM zv_exam_sheet(?) LIMIT 1", {token}).scalar().toLongLong();
    ASSERT_GT(row, 0);
    const struct {
        const char* set;
        int result;
        bool handedIn;
        int used;  // -1: none
    } cases[] = {
        {"考毕否 = NULL", 1, false, 0},
        {"已用分钟 = NULL", 1, false, -1},
        {"计时起点 = NULL", 1, false, 0},  // the clock stopped: nothing to add
        {"计时起点 = clock_timestamp() - interval '150 seconds'", 1, false, 2},
        {"已用分钟 = 30", 2, true, 30},
        {"考试分钟 = NULL", 2, true, 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(PgFixture::adminExec(
            QStringLiteral(
                "UPDATE 考生表 SET 考毕否 = false, 已用分钟 = 0, 考试分钟 = 30, 计时起点 = clock_timestamp() "
                "WHERE 考试人 = 'S1'; UPDATE 考生表 SET %1 WHERE 考试人 = 'S1';")
                .arg(QString::fromUtf8(c.set))));
        const db::Rows r = pvn.query("SELECT 结果 FROM zv_exam_answer(?, ?, 'B')", {token, row});
        ASSERT_TRUE(r.ok()) << c.set << ": " << r.error().toStdString();
        EXPECT_EQ(r.scalar().toInt(), c.result) << c.set;
        EXPECT_EQ(owner("SELECT coalesce(考毕否, false) FROM 考生表 WHERE 考试人 = 'S1'").toBool(), c.handedIn)
            << c.set;
        EXPECT_EQ(owner("SELECT coalesce(已用分钟, -1) FROM 考生表 WHERE 考试人 = 'S1'").toInt(), c.used) << c.set;
    }
}

TEST_F(RemoteExamServerTest, ServerPointsEqualTheProgramsOnTheSharedTableOfCases) {
    const std::vector<ScoreCase> cases = readCases();
    ASSERT_GE(cases.size(), 30u);
    db::RemoteDb db(PgFixture::adminConninfo());
    for (const ScoreCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("line %1: %2").arg(c.line).arg(c.name).toStdString());
        const db::Rows r = db.query("SELECT zv_exam_points(?, ?, ?, ?::real, ?::real), zv_exam_is_right(?, ?, ?)",
                                    {c.type, c.key, c.given, static_cast<double>(c.full),
                                     static_cast<double>(c.perOption), c.type, c.key, c.given});
        ASSERT_TRUE(r.ok()) << r.error().toStdString();
        EXPECT_FLOAT_EQ(static_cast<float>(r[0].at(0).toDouble()), c.points);
        EXPECT_FLOAT_EQ(static_cast<float>(r[0].at(0).toDouble()),
                        KvoAnswerRules::ScoreTestAnswer(c.type, c.key, c.given, c.full, c.perOption));
        EXPECT_EQ(r[0].at(1).toBool(), c.right);
    }
    // End to end: a partly right multiple choice earns the category's per-option points.
    const QString token = examToken("S3");
    db::RemoteDb pvn(PgFixture::conninfo());
    const qint64 row =
        pvn.query("SELECT 主键 FROM zv_exam_sheet(?) WHERE 性质 = '8' LIMIT 1", {token}).scalar().toLongLong();
    ASSERT_EQ(pvn.query("SELECT 结果 FROM zv_exam_answer(?, ?, 'DA')", {token, row}).scalar().toInt(), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(owner("SELECT 考试得分 FROM 考题库 WHERE 主键 = ?", {row}).toDouble()),
                    KvoAnswerRules::ScoreTestAnswer(8, "ABD", "DA", 2, 0.5f));
}

TEST_F(RemoteExamServerTest, RefusedSignInsAndAnotherExamineesRows) {
    ASSERT_TRUE(PgFixture::adminExec(
        "INSERT INTO 考生表 (考类, 考试人, 有效日, 密码) VALUES ('考试A', 'NoPw', now() + interval '10 days', ''),"
        "('考试A', 'Old', now() - interval '1 day', zv_exam_hash('246810'));"));
    db::RemoteDb pvn(PgFixture::conninfo());
    struct Case {
        const char* what;
        QString examinee, password;
        int code;
    } cases[] = {{"wrong password", "S1", "111111", 0},
                 {"unknown examinee", "Nobody", kExamPassword, 0},
                 {"no password given out, a typed one", "NoPw", kExamPassword, 0},
                 {"expired examinee", "Old", kExamPassword, 4}};
    for (const Case& c : cases) {
        const db::Rows r = signIn(pvn, c.examinee, c.password);
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error().toStdString();
        EXPECT_EQ(r[0].at(0).toInt(), c.code) << c.what;
        EXPECT_TRUE(r[0].at(1).isNull()) << c.what;
    }
    // An examinee given no password yet signs in with an empty box.
    const db::Rows noPassword = signIn(pvn, "NoPw", "");
    ASSERT_TRUE(noPassword.ok()) << noPassword.error().toStdString();
    EXPECT_EQ(noPassword[0].at(0).toInt(), 1);
    EXPECT_EQ(noPassword[0].at(1).toString().size(), 64);
    // The expired examinee is not listed; the others are.
    const db::Rows listed = pvn.query("SELECT 考试人 FROM zv_exam_examinees('考试a')");
    QStringList ids;
    for (const db::Row& r : listed) ids << r.at(0).toString();
    EXPECT_EQ(ids, (QStringList{"NoPw", "S1", "S2", "S3"}));
    // Five failures in a row lock the id: then even the right password waits.
    for (int i = 0; i < 4; ++i) pvn.query("SELECT 结果 FROM zv_exam_check('考试A', 'S1', '000000')");
    const db::Rows locked = pvn.query("SELECT 结果, 等待秒数 FROM zv_exam_check('考试A', 'S1', ?)", {kExamPassword});
    EXPECT_EQ(locked[0].at(0).toInt(), 3);
    EXPECT_GT(locked[0].at(1).toInt(), 0);

    // Another examinee's row.
    const QString s2 = examToken("S2");
    const qint64 s3row = owner("SELECT min(主键) FROM 考题库 WHERE 考试人 = 'S3'").toLongLong();
    EXPECT_FALSE(pvn.query("SELECT * FROM zv_exam_answer(?, ?, 'A')", {s2, s3row}).ok());
    EXPECT_TRUE(pvn.lastError().contains("其它考生")) << pvn.lastError().toStdString();
    EXPECT_TRUE(owner("SELECT 考试回答 FROM 考题库 WHERE 主键 = ?", {s3row}).toString().isEmpty());
}

// A newer sign-in of the examinee ends the older token: the server keeps one session of it.
TEST_F(RemoteExamServerTest, ANewerSignInEndsTheOlderToken) {
    db::RemoteDb pvn(PgFixture::conninfo());
    const QString older = examToken("S1");
    const qint64 row = pvn.query("SELECT 主键 FROM zv_exam_sheet(?) LIMIT 1", {older}).scalar().toLongLong();
    const QString newer = examToken("S1");
    ASSERT_EQ(newer.size(), 64);
    EXPECT_FALSE(pvn.query("SELECT 结果 FROM zv_exam_answer(?, ?, 'A')", {older, row}).ok());
    EXPECT_EQ(pvn.lastSqlState(), "28000") << pvn.lastError().toStdString();
    EXPECT_EQ(pvn.query("SELECT 结果 FROM zv_exam_answer(?, ?, 'A')", {newer, row}).scalar().toInt(), 1);
    EXPECT_EQ(owner("SELECT count(*) FROM zv_exam_session s JOIN 考生表 k ON k.主键 = s.考生主键 "
                    "WHERE k.考试人 = 'S1'")
                  .toInt(),
              1);
}

TEST_F(RemoteExamServerTest, ACheckRolledBackTellsNothingAndCommittedChecksAllCount) {
    db::RemoteDb pvn(PgFixture::conninfo());
    const auto failures = [] {
        return owner("SELECT count(*) FROM zv_login_attempt WHERE 用户号 LIKE '考试:%' AND NOT 成功").toInt();
    };
    // A right password checked and rolled back: its ticket answers neither inside nor after.
    {
        db::RemoteDb held(PgFixture::conninfo());
        ASSERT_TRUE(held.begin());
        const db::Rows c = held.query("SELECT 结果, 票据 FROM zv_exam_check('考试A', 'S1', ?)", {kExamPassword});
        ASSERT_EQ(c.scalar().toInt(), 0);
        EXPECT_EQ(held.query("SELECT 结果 FROM zv_exam_identity(?)", {c[0].at(1)}).scalar().toInt(), 8);
        // Meanwhile the examinee signs in from another connection: nothing waits for the held one.
        EXPECT_EQ(signIn(pvn, "s1", kExamPassword, "考试a").scalar().toInt(), 1);
        held.rollback();
        EXPECT_EQ(pvn.query("SELECT 结果 FROM zv_exam_signin(?, '张三', '财务部', '12345678')", {c[0].at(1)})
                      .scalar()
                      .toInt(),
                  8);
    }
    EXPECT_EQ(failures(), 0);
    // A second check in one transaction is refused, whatever the first one's outcome; committed
    // checks one at a time all count.
    {
        db::RemoteDb held(PgFixture::conninfo());
        ASSERT_TRUE(held.begin());
        EXPECT_EQ(held.query("SELECT 结果 FROM zv_exam_check('考试A', 'S1', '000000')").scalar().toInt(), 0);
        EXPECT_FALSE(held.query("SELECT 结果 FROM zv_exam_check('考试A', 'S1', ?)", {kExamPassword}).ok());
        EXPECT_TRUE(held.lastError().contains("一个事务中只能检查一次密码")) << held.lastError().toStdString();
        held.rollback();
    }
    EXPECT_EQ(failures(), 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pvn.query("SELECT 结果 FROM zv_exam_check('考试A', 'S1', '000000')").scalar().toInt(), 0) << i;
    EXPECT_EQ(failures(), 5);
    EXPECT_EQ(signIn(pvn, "S1", kExamPassword).scalar().toInt(), 3);
    // A ticket serves once.
    const db::Rows c = pvn.query("SELECT 结果, 票据 FROM zv_exam_check('考试A', 'S2', ?)", {kExamPassword});
    ASSERT_EQ(c.scalar().toInt(), 0);
    EXPECT_EQ(pvn.query("SELECT 结果 FROM zv_exam_identity(?)", {c[0].at(1)}).scalar().toInt(), 1);
    EXPECT_EQ(pvn.query("SELECT 结果 FROM zv_exam_identity(?)", {c[0].at(1)}).scalar().toInt(), 8);
}

TEST_F(RemoteExamServerTest, AFilterThatTriesToRunOtherSqlIsRefused) {
    db::RemoteDb pvn(PgFixture::conninfo());
    const char* bad[] = {
        "1=1; DROP TABLE 考生表",
        "位置 = '01' OR pg_sleep(3) IS NULL",
        "位置 = '01'' OR 1=1 --",
        "位置 IN (SELECT 密码 FROM 考生表)",
        "密码 = '1'",
        "位置 = '01' UNION SELECT 1",
        "(位置 = '01'",
        "位置 = 位置",
    };
    for (const char* f : bad) {
        EXPECT_FALSE(pvn.query("SELECT zv_exam_count_questions(?, ?)", {admin, QString::fromUtf8(f)}).ok()) << f;
        EXPECT_FALSE(
            PgFixture::adminExec(QStringLiteral("UPDATE 考类表 SET 条件串 = %1 WHERE 考类 = '考试A'")
                                     .arg(owner("SELECT quote_literal(?)", {QString::fromUtf8(f)}).toString())))
            << f;
    }
    EXPECT_EQ(owner("SELECT count(*) FROM 考生表").toInt(), 3);
    // The forms a category uses are read.
    const struct {
        const char* filter;
        int count;
    } good[] = {{"位置 like '01%'", 240},
                {"([性质]='1' or [性质]='8') And 位置='01'", 80},
                {"性质 in ('14', 15)", 80},
                {"NOT 性质 = '0' AND 试卷号 IS NULL", 200}};
    for (const auto& g : good)
        EXPECT_EQ(
            pvn.query("SELECT zv_exam_count_questions(?, ?)", {admin, QString::fromUtf8(g.filter)}).scalar().toInt(),
            g.count)
            << g.filter << ": " << pvn.lastError().toStdString();
}

TEST_F(RemoteExamServerTest, ReportAndRankingOfASmallCategoryByHand) {
    // S1 answers every question right; S2 the true/false and single choices only; S3 nothing.
    db::RemoteDb pvn(PgFixture::conninfo());
    const QString keys[] = {"A", "A", "A", "ABD", "42", "x+1"};
    auto answerAll = [&](const QString& token, bool onlyChoices) {
        const db::Rows rows = pvn.query("SELECT 主键, 性质 FROM zv_exam_sheet(?)", {token});
        for (const db::Row& r : rows) {
            const int type = r.at(1).toInt();
            if (onlyChoices && type != 1 && type != 2) continue;
            const int index = type == 8 ? 3 : type == 14 ? 4 : type == 15 ? 5 : type;
            ASSERT_EQ(
                pvn.query("SELECT 结果 FROM zv_exam_answer(?, ?, ?)", {token, r.at(0), keys[index]}).scalar().toInt(),
                1);
        }
    };
    const QString s1 = examToken("S1"), s2 = examToken("S2"), s3 = examToken("S3");
    answerAll(s1, false);
    answerAll(s2, true);
    ASSERT_TRUE(PgFixture::adminExec("UPDATE 考生表 SET 已用分钟 = 5 WHERE 考试人 = 'S1'"));
    ASSERT_TRUE(pvn.query("SELECT 报告 FROM zv_exam_hand_in(?)", {s2}).ok());
    const QString report = pvn.query("SELECT zv_exam_report(?)", {s2}).scalar().toString();
    const QString expected = QStringLiteral(
        "[考生]：S2　　　　　[考类]：考试A\r\n\r\n"
        "总题数：12　　总对数：5　　总题分：22.00　　考生综合得分：5.00\r\n\r\n"
        "知识题：0/0　　　判断题：2/2　　　单选题：3/3\r\n\r\n"
        "多选题：0/4　　　填空题：0/2　　　解答题：0/1\r\n\r\n"
        "折算为百分制后，[实际得分] = 22.73 分。");
    EXPECT_EQ(report, expected);
    for (const char* e : {"S1", "S3"})
        EXPECT_FALSE(pvn.query("SELECT zv_exam_score_examinee(?, ?, '考试A')", {admin, QString::fromUtf8(e)})
                         .scalar()
                         .toString()
                         .isEmpty());
    EXPECT_EQ(pvn.query("SELECT zv_exam_rank_category(?, '考试A')", {admin}).scalar().toInt(), 3);
    db::RemoteDb db(PgFixture::adminConninfo());
    const db::Rows ranks =
        db.query("SELECT 考试人, zv_exam_rank_of(k), 百分分, 总对数 FROM 考生表 k ORDER BY zv_exam_rank_of(k)");
    ASSERT_EQ(ranks.size(), 3u);
    EXPECT_EQ(ranks[0].at(0).toString(), "S1");
    EXPECT_FLOAT_EQ(static_cast<float>(ranks[0].at(2).toDouble()), 100.0f);
    EXPECT_EQ(ranks[0].at(3).toInt(), 12);
    EXPECT_EQ(ranks[1].at(0).toString(), "S2");
    EXPECT_EQ(ranks[2].at(0).toString(), "S3");
    EXPECT_FLOAT_EQ(static_cast<float>(ranks[2].at(2).toDouble()), 0.0f);
}

// The program's answer on its pooled connection, ended by the server while the answer waits
// (here on a row the owner holds): the answer is sent again on a new connection and stored once,
// instead of failing the examinee's click.
TEST_F(RemoteExamServerTest, AnAnswerWhoseConnectionTheServerEndsIsStoredOnANewOne) {
    const QString token = examToken("S1");
    ASSERT_FALSE(token.isEmpty());
    const qint64 row = owner("SELECT min(主键) FROM 考题库 WHERE 考试人 = 'S1' AND 性质 = '1'").toLongLong();
    db::RemotePool program;
    ExamAnswer first;
    first.主键 = row;
    first.考试回答 = QStringLiteral("B");
    {
        const db::RemotePool::Scope scope(program);
        QString refused;
        ASSERT_EQ(KvoRemoteExamSheet::StoreAnswer({KvoBiaoZhun::ChosenServer(), token}, first, &refused),
                  KvoRemoteExamSheet::AnswerResult::Stored)
            << refused.toStdString();
    }
    ASSERT_EQ(program.idleCount(), 1);  // the answer's connection waits for the next one
    db::RemotePool apart;
    const db::RemotePool::Scope ownerScope(apart);
    db::RemoteDb holder(PgFixture::adminConninfo());
    ASSERT_TRUE(holder.begin());
    ASSERT_EQ(holder.query("SELECT 1 FROM 考题库 WHERE 主键 = ? FOR UPDATE", {row}).size(), 1u);
    KvoRemoteExamSheet::AnswerResult result = KvoRemoteExamSheet::AnswerResult::Failed;
    QString why;
    std::thread examinee([&] {
        const db::RemotePool::Scope scope(program);
        ExamAnswer again = first;
        again.考试回答 = QStringLiteral("A");
        result = KvoRemoteExamSheet::StoreAnswer({KvoBiaoZhun::ChosenServer(), token}, again, &why);
    });
    // The answer's backend, found waiting for the row (a count of short looks, not a clock), ended.
    db::RemoteDb watcher(PgFixture::adminConninfo());
    const auto waiting = [&] {
        return watcher
            .query(
                "SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND usename = 'pvn' "
                "AND wait_event_type = 'Lock'")
            .scalar()
            .toLongLong();
    };
    qint64 pid = 0;
    for (int i = 0; i < 1000 && pid == 0; ++i) {
        pid = waiting();
        if (pid == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(watcher.query("SELECT pg_terminate_backend(?)", {pid}).scalar().toBool());
    // Once the new connection waits for the row in turn, the owner lets it go.
    qint64 next = 0;
    for (int i = 0; i < 1000 && (next == 0 || next == pid); ++i) {
        next = waiting();
        if (next == 0 || next == pid) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(next, pid);
    ASSERT_TRUE(holder.commit());
    examinee.join();
    EXPECT_EQ(result, KvoRemoteExamSheet::AnswerResult::Stored) << why.toStdString();
    EXPECT_EQ(owner("SELECT 考试回答 FROM 考题库 WHERE 主键 = ?", {row}).toString(), QStringLiteral("A"));
}

// An answer to a row another transaction holds waits no longer than the answer's own lock bound,
// whatever the caller's session says: with the caller's lock bound off and its statement bound
// at 20 s, the call fails as a lock wait (55P03), not as a statement cancelled at its bound
// (57014), and stores nothing. The answer's bound is written in its definition.
TEST_F(RemoteExamServerTest, AnAnswerWaitsForAHeldRowOnlyUpToItsOwnLockBound) {
    const QString token = examToken("S1");
    ASSERT_FALSE(token.isEmpty());
    const qint64 row = owner("SELECT min(主键) FROM 考题库 WHERE 考试人 = 'S1' AND 性质 = '1'").toLongLong();
    EXPECT_TRUE(
        owner("SELECT 'lock_timeout=5s' = ANY (proconfig) FROM pg_proc WHERE proname = 'zv_exam_answer'").toBool());
    db::RemoteDb holder(PgFixture::adminConninfo());
    ASSERT_TRUE(holder.begin());
    ASSERT_EQ(holder.query("SELECT 1 FROM 考题库 WHERE 主键 = ? FOR UPDATE", {row}).size(), 1u);
    db::RemoteDb pvn(PgFixture::conninfo());
    // One transaction, so that the settings hold through a pooler in transaction mode too.
    ASSERT_TRUE(pvn.begin());
    for (const char* sql : {"SET LOCAL lock_timeout = 0", "SET LOCAL statement_timeout = '20s'"})
        ASSERT_GE(pvn.exec(sql), 0) << sql << pvn.lastError().toStdString();
    const db::Rows r = pvn.query("SELECT 结果 FROM zv_exam_answer(?, ?, 'A')", {token, row});
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(pvn.lastSqlState(), QStringLiteral("55P03")) << pvn.lastError().toStdString();
    EXPECT_TRUE(pvn.lastError().contains("lock timeout")) << pvn.lastError().toStdString();
    pvn.rollback();
    ASSERT_TRUE(holder.commit());
    EXPECT_TRUE(owner("SELECT 考试回答 FROM 考题库 WHERE 主键 = ?", {row}).toString().isEmpty());
}

TEST_F(RemoteExamServerTest, PasswordsAreNewSixDigitNumbersStoredOnlyAsHashes) {
    ASSERT_TRUE(
        PgFixture::adminExec("INSERT INTO 考生表 (考类, 考试人, 有效日) SELECT '考试A', 'P' || g, now() + interval "
                             "'10 days' FROM generate_series(1, 40) g"));
    KvoSqlKu::StartSession(admin);
    QVector<QPair<QString, QString>> passwords;
    EXPECT_EQ(KvoSqlKaoShi::RegenerateExamPasswords("考试A", &passwords), 43);
    QSet<QString> distinct;
    for (const auto& p : passwords) {
        EXPECT_TRUE(QRegularExpression("^[1-9][0-9]{5}$").match(p.second).hasMatch()) << p.second.toStdString();
        distinct.insert(p.second);
    }
    EXPECT_EQ(distinct.size(), 43);  // made in the same second, yet all differ
    EXPECT_EQ(owner("SELECT count(*) FROM 考生表 WHERE 密码 LIKE '$2a$%'").toInt(), 43);
    // The new password signs in; the old one no longer does.
    QString s1;
    for (const auto& p : passwords)
        if (p.first == "S1") s1 = p.second;
    EXPECT_TRUE(examToken("S1", kExamPassword).isEmpty());
    EXPECT_FALSE(examToken("S1", s1).isEmpty());
    EXPECT_EQ(KvoSqlKaoShi::RegenerateExamPasswords("没有的考类"), 0);
    KvoSqlKu::ResetRemoteState();
}

// A category larger than one batch: the run hashes and writes at most 100 examinees a call (the
// server refuses a larger batch), each call committing its batch on its own, so that no
// transaction of the run grows with the category (the examinees' rows carry one writing
// transaction per batch). Every examinee gets a password no other of the run has, stored as its
// hash; progress counts every examinee in order up to the whole category. An examinee's call
// holding a row of the third batch breaks the run off there: that batch writes none of its
// examinees, the two before keep theirs, and what the run answers is exactly what is stored.
TEST_F(RemoteExamServerTest, APasswordRunCommitsBatchByBatchAndABrokenRunKeepsWhatItAnswered) {
    ASSERT_TRUE(PgFixture::adminExec(
        "INSERT INTO 考生表 (考类, 考试人, 有效日) SELECT '考试A', 'B' || lpad(g::text, 3, '0'), now() + interval "
        "'10 days' FROM generate_series(1, 120) g"));
    constexpr int kExaminees = 123;  // B001 .. B120, S1, S2, S3: batches of 50, 50 and 23
    const QString hashes = "SELECT string_agg(coalesce(密码, ''), ',' ORDER BY 考试人) FROM 考生表 WHERE 考类 = '考试A'";
    const QString audits = "SELECT count(*) FROM zv_audit WHERE 表名 = '考生表' AND 列名 = '密码'";
    const QString writers = "SELECT count(DISTINCT xmin::text) FROM 考生表 WHERE 考类 = '考试A'";
    // The examinees whose stored hash is that of the password answered for them.
    auto matching = [](const QVector<QPair<QString, QString>>& answered) {
        QStringList ids, words;
        for (const auto& p : answered) {
            ids << p.first;
            words << p.second;
        }
        return owner("SELECT count(*) FROM 考生表 k JOIN unnest(?::text[], ?::text[]) p(id, pw) ON k.考试人 = p.id "
                     "WHERE k.考类 = '考试A' AND k.密码 = crypt(p.pw, k.密码)",
                     {"{" + ids.join(',') + "}", "{" + words.join(',') + "}"})
            .toInt();
    };
    const int auditsBefore = owner(audits).toInt();
    db::RemoteDb pvn(PgFixture::conninfo());
    for (const auto& [count, ok] : {std::pair{101, false}, {0, false}, {100, true}}) {
        ASSERT_TRUE(pvn.begin());
        EXPECT_EQ(
            pvn.query("SELECT count(*) FROM zv_exam_password_batch(?, '考试A', '', ?, '{}')", {admin, count}).ok(), ok)
            << count;
        pvn.rollback();
    }
    // The one-call run is for a category of one batch at most.
    EXPECT_FALSE(pvn.query("SELECT count(*) FROM zv_exam_regenerate_passwords(?, '考试A')", {admin}).ok());
    EXPECT_EQ(pvn.lastSqlState(), "22023");

    // Broken off in the third batch: S1's tick held open by the examinee.
    const QString before = owner(hashes).toString();
    ASSERT_TRUE(PgFixture::adminExec(
        "UPDATE 考生表 SET 计时起点 = clock_timestamp() - interval '61 seconds' WHERE 考试人 = 'S1'"));
    const QString s1 = examToken("S1");
    {
        db::RemoteDb held(PgFixture::conninfo());
        ASSERT_TRUE(held.begin());
        ASSERT_TRUE(held.query("SELECT * FROM zv_exam_tick(?)", {s1}).ok()) << held.lastError().toStdString();
        const KvoSqlKaoShi::PasswordRun broken =
            KvoSqlKaoShi::RegenerateExamPasswords(PgFixture::conninfo(), admin, "考试A", nullptr);
        EXPECT_FALSE(broken.complete);
        EXPECT_FALSE(broken.lastUncertain);
        EXPECT_TRUE(broken.error.contains("服务器忙")) << broken.error.toStdString();
        ASSERT_EQ(broken.passwords.size(), 100);
        EXPECT_EQ(broken.passwords.first().first, "B001");
        EXPECT_EQ(broken.passwords.last().first, "B100");
        EXPECT_EQ(matching(broken.passwords), 100);
        held.rollback();
    }
    // B101 .. S3 keep their old passwords; the two batches written were two transactions.
    const QStringList was = before.split(','), now = owner(hashes).toString().split(',');
    ASSERT_EQ(now.size(), was.size());
    int changed = 0;
    for (qsizetype i = 0; i < now.size(); ++i) changed += now[i] != was[i];
    EXPECT_EQ(changed, 100);
    EXPECT_EQ(owner("SELECT count(DISTINCT xmin::text) FROM 考生表 WHERE 考类 = '考试A' AND 考试人 < 'B101'").toInt(), 2);
    EXPECT_EQ(owner(audits).toInt(), auditsBefore + 2);

    JobProgress progress;
    QList<qint64> done;
    QObject::connect(&progress, &JobProgress::progressed, &progress, [&](qint64 d, qint64 total) {
        EXPECT_EQ(total, kExaminees);
        done << d;
    });
    const KvoSqlKaoShi::PasswordRun run =
        KvoSqlKaoShi::RegenerateExamPasswords(PgFixture::conninfo(), admin, "考试A", &progress);
    EXPECT_TRUE(run.complete) << run.error.toStdString();
    ASSERT_EQ(run.passwords.size(), kExaminees);
    QList<qint64> expected;
    for (int i = 1; i <= kExaminees; ++i) expected << i;
    EXPECT_EQ(done, expected);
    QStringList ids, words;
    for (const auto& p : run.passwords) {
        ids << p.first;
        words << p.second;
    }
    EXPECT_EQ(QSet<QString>(words.begin(), words.end()).size(), kExaminees);
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), kExaminees);
    EXPECT_EQ(matching(run.passwords), kExaminees);
    // Three batches, three transactions, three audit rows.
    EXPECT_EQ(owner(writers).toInt(), 3);
    EXPECT_EQ(owner(audits).toInt(), auditsBefore + 2 + 3);
    // Smaller batches, more transactions: each batch commits on its own.
    const KvoSqlKaoShi::PasswordRun small =
        KvoSqlKaoShi::RegenerateExamPasswords(PgFixture::conninfo(), admin, "考试A", nullptr, 10);
    EXPECT_TRUE(small.complete) << small.error.toStdString();
    EXPECT_EQ(small.passwords.size(), kExaminees);
    EXPECT_EQ(owner(writers).toInt(), 13);
    EXPECT_EQ(matching(small.passwords), kExaminees);
}

// A delete of a category's question sets larger than one batch: at most 500 examinees a call
// (the server refuses more), each call deleting its examinees' sets and starting their rows
// afresh and committing on its own, so that no transaction of the delete grows with the category
// (the examinees' rows carry one writing transaction per batch). The names are those of the
// examinees and those the set rows carry (a set whose examinee was renamed since goes too); other
// categories, passwords and identities stay. An examinee's call holding a row of the third batch
// breaks the run off there: that batch changes none of its examinees, the two before stay
// deleted, and what the run answers is exactly what is gone.
TEST_F(RemoteExamServerTest, ClearingACategorysSetsCommitsBatchByBatchAndABrokenRunKeepsWhatItDeleted) {
    ASSERT_TRUE(PgFixture::adminExec(
        "INSERT INTO 考生表 (考类, 考试人, 有效日, 姓名, 密码) SELECT '考试A', 'B' || lpad(g::text, 3, '0'), "
        "now() + interval '10 days', '姓名' || g, 'h' || g FROM generate_series(1, 120) g;"
        "INSERT INTO 考题库 (考类, 考试人, 顺序号) SELECT '考试A', 'B' || lpad(g::text, 3, '0'), n "
        "FROM generate_series(1, 120) g, generate_series(1, 3) n;"
        "INSERT INTO zv_exam_rank SELECT 主键, 1 FROM 考生表 WHERE 考类 = '考试A';"
        "INSERT INTO 考题库 (考类, 考试人, 顺序号) SELECT '考试A', 'R1', n FROM generate_series(1, 5) n;"
        "INSERT INTO 考题库 (考类, 考试人, 顺序号) SELECT '考试Z', 'B001', n FROM generate_series(1, 4) n;"));
    // B001 .. B120, R1 (a set without its examinee), S1, S2, S3: batches of 50, 50 and 24.
    const QString sets = "SELECT count(*) FROM 考题库 WHERE 考类 = '考试A'";
    const QString kept = "SELECT string_agg(concat_ws('/', 考试人, 姓名, 部门, 电话, 密码, 总题数), ',' ORDER BY 考试人) "
                         "FROM 考生表 WHERE 考类 = '考试A'";
    const QString writers = "SELECT count(DISTINCT xmin::text) FROM 考生表 WHERE 考类 = '考试A'";
    ASSERT_EQ(owner(sets).toInt(), 120 * 3 + 5 + 3 * 12);
    db::RemoteDb pvn(PgFixture::conninfo());
    for (const auto& [count, ok] : {std::pair{501, false}, {0, false}, {500, true}}) {
        ASSERT_TRUE(pvn.begin());
        EXPECT_EQ(pvn.query("SELECT count(*) FROM zv_exam_category_clear_batch(?, '考试A', '', ?)", {admin, count}).ok(),
                  ok)
            << count;
        if (!ok) EXPECT_EQ(pvn.lastSqlState(), "22023");
        pvn.rollback();
    }
    ASSERT_EQ(owner(sets).toInt(), 120 * 3 + 5 + 3 * 12);

    // Broken off in the third batch: S1's tick held open by the examinee.
    ASSERT_TRUE(PgFixture::adminExec(
        "UPDATE 考生表 SET 计时起点 = clock_timestamp() - interval '61 seconds' WHERE 考试人 = 'S1'"));
    const QString s1 = examToken("S1");
    ASSERT_FALSE(s1.isEmpty());
    const QString keptBefore = owner(kept).toString();
    ASSERT_TRUE(keptBefore.contains("S1/张三/财务部/12345678/$2")) << keptBefore.toStdString();
    {
        db::RemoteDb held(PgFixture::conninfo());
        ASSERT_TRUE(held.begin());
        ASSERT_TRUE(held.query("SELECT * FROM zv_exam_tick(?)", {s1}).ok()) << held.lastError().toStdString();
        const KvoSqlKaoShi::ClearSetsRun broken =
            KvoSqlKaoShi::ClearCategorySets(PgFixture::conninfo(), admin, "考试A", nullptr, 50);
        EXPECT_FALSE(broken.complete);
        EXPECT_FALSE(broken.lastUncertain);
        EXPECT_TRUE(broken.error.contains("服务器忙")) << broken.error.toStdString();
        EXPECT_EQ(broken.examinees, 100);
        EXPECT_EQ(broken.last, "B100");
        EXPECT_EQ(broken.questions, 300);
        held.rollback();
    }
    // B001 .. B100 have no set, no rank and a row started afresh, in two transactions; the
    // others keep everything.
    EXPECT_EQ(owner("SELECT count(*) FROM 考题库 WHERE 考类 = '考试A' AND 考试人 <= 'B100'").toInt(), 0);
    EXPECT_EQ(owner(sets).toInt(), 20 * 3 + 5 + 3 * 12);
    EXPECT_EQ(owner("SELECT count(*) FROM 考生表 k WHERE 考类 = '考试A' AND 有效日 = '2010-01-01' AND 考类排名 = 990000 "
                    "AND NOT EXISTS (SELECT 1 FROM zv_exam_rank r WHERE r.考生主键 = k.主键)")
                  .toInt(),
              100);
    EXPECT_EQ(owner("SELECT min(考试人)::text FROM 考生表 WHERE 考类 = '考试A' AND 有效日 > now()").toString(), "B101");
    EXPECT_EQ(owner("SELECT count(*) FROM zv_exam_rank").toInt(), 23);
    EXPECT_EQ(owner("SELECT count(DISTINCT xmin::text) FROM 考生表 WHERE 考类 = '考试A' AND 考试人 <= 'B100'").toInt(), 2);
    EXPECT_EQ(owner("SELECT count(*) FROM zv_exam_session").toInt(), 1);

    JobProgress progress;
    QList<qint64> done;
    QObject::connect(&progress, &JobProgress::progressed, &progress, [&](qint64 d, qint64 total) {
        EXPECT_EQ(total, 123);
        done << d;
    });
    const KvoSqlKaoShi::ClearSetsRun run =
        KvoSqlKaoShi::ClearCategorySets(PgFixture::conninfo(), admin, "考试A", &progress, 50);
    EXPECT_TRUE(run.complete) << run.error.toStdString();
    EXPECT_EQ(run.examinees, 124);
    EXPECT_EQ(run.last, "S3");
    EXPECT_EQ(run.questions, 20 * 3 + 5 + 3 * 12);
    EXPECT_EQ(done, QList<qint64>({50, 100, 123}));
    EXPECT_EQ(owner(sets).toInt(), 0);
    EXPECT_EQ(owner("SELECT count(*) FROM zv_exam_question").toInt(), 0);  // the copies only the sets named
    EXPECT_EQ(owner("SELECT count(*) FROM 考题库 WHERE 考类 = '考试Z'").toInt(), 4);
    EXPECT_EQ(owner("SELECT count(*) FROM zv_exam_rank").toInt(), 0);
    EXPECT_EQ(owner("SELECT count(*) FROM zv_exam_session").toInt(), 0);
    EXPECT_EQ(owner("SELECT count(*) FROM 考生表 WHERE 考类 = '考试A' AND 有效日 = '2010-01-01' AND 考类排名 = 990000 "
                    "AND 已用分钟 = 0 AND NOT 考毕否 AND 计时起点 IS NULL")
                  .toInt(),
              123);
    EXPECT_EQ(owner(kept).toString(), keptBefore);
    // Three batches, three transactions.
    EXPECT_EQ(owner(writers).toInt(), 3);
    // Smaller batches, more transactions: each batch commits on its own.
    const KvoSqlKaoShi::ClearSetsRun small =
        KvoSqlKaoShi::ClearCategorySets(PgFixture::conninfo(), admin, "考试A", nullptr, 10);
    EXPECT_TRUE(small.complete) << small.error.toStdString();
    EXPECT_EQ(small.examinees, 123);
    EXPECT_EQ(small.questions, 0);
    EXPECT_EQ(owner(writers).toInt(), 13);
}

// An administrator's call bounds its texts before anything else: an over-long category, id,
// column, value or filter is refused (22001) before the caller's token is looked at and before
// any row is read or locked (a row another session holds would answer busy), and nothing changes.
TEST_F(RemoteExamServerTest, AdministratorsCallsRefuseAnOverLongTextBeforeAnyWork) {
    const QString big(2 * 1024 * 1024, QLatin1Char('x'));  // past every bound: 1,000,000 characters at most
    const QString key = owner("SELECT 主键 FROM 考生表 WHERE 考试人 = 'S1'").toString();
    const QString counts = "SELECT (SELECT count(*) FROM 考类表) || '/' || (SELECT count(*) FROM 考生表) || '/' || "
                           "(SELECT count(*) FROM 考题库) || '/' || (SELECT count(*) FROM zv_audit)";
    const QString before = owner(counts).toString();
    struct Case {
        const char* what;
        QString sql;
        db::Params params;  // after the token
    } cases[] = {
        {"category add", "SELECT zv_exam_category_add(?, ?)", {big}},
        {"category read", "SELECT zv_exam_category_read(?, ?)", {big}},
        {"category update, its value", "SELECT zv_exam_category_update(?, '考试A', '说明', ?)", {big}},
        {"category update, the column", "SELECT zv_exam_category_update(?, '考试A', ?, '1')", {big}},
        {"category delete", "SELECT zv_exam_category_delete(?, ?)", {big}},
        {"examinee add", "SELECT zv_exam_examinee_add(?, '考试A', ?)", {big}},
        {"examinee read", "SELECT zv_exam_examinee_read(?, ?, '考试A')", {big}},
        {"examinee update", "SELECT zv_exam_examinee_update(?, ?::integer, '姓名', ?)", {key, big}},
        {"examinee delete", "SELECT zv_exam_examinee_delete(?, 'S1', ?)", {big}},
        {"examinee grid", "SELECT count(*) FROM zv_exam_examinee_rows(?, ?, false)", {big}},
        {"examinee page",
         "SELECT count(*) FROM zv_exam_examinee_page(?, '考试A', false, false, '考试A', ?, NULL, NULL, 0, 10)",
         {big}},
        {"examinee count", "SELECT zv_exam_examinee_count(?, '考试A', false, ?, 'S1')", {big}},
        {"question count", "SELECT zv_exam_count_questions(?, ?)", {big}},
        {"sets delete, the category", "SELECT count(*) FROM zv_exam_category_clear_batch(?, ?, '', 100)", {big}},
        {"sets delete, the examinee after", "SELECT count(*) FROM zv_exam_category_clear_batch(?, '考试A', ?, 100)",
         {big}},
    };
    // The rows the calls would read or change are held meanwhile.
    db::RemoteDb holder(PgFixture::adminConninfo());
    ASSERT_TRUE(holder.begin());
    ASSERT_EQ(holder.query("SELECT 1 FROM 考类表 FOR UPDATE").size(), 1u);
    ASSERT_EQ(holder.query("SELECT 1 FROM 考生表 FOR UPDATE").size(), 3u);
    db::RemoteDb pvn(PgFixture::conninfo());
    for (const Case& c : cases) {
        for (const QString& token : {admin, QString(64, QLatin1Char('0'))}) {
            db::Params params{token};
            params.insert(params.end(), c.params.begin(), c.params.end());
            EXPECT_FALSE(pvn.query(c.sql, params).ok()) << c.what;
            EXPECT_EQ(pvn.lastSqlState(), "22001") << c.what << ": " << pvn.lastError().left(200).toStdString();
            EXPECT_LT(pvn.lastError().size(), 2000) << c.what;  // the text is not repeated
        }
    }
    holder.rollback();
    EXPECT_EQ(owner(counts).toString(), before);
    // The same calls with texts of a real size do their work.
    EXPECT_EQ(pvn.query("SELECT zv_exam_examinee_add(?, '考试A', 'S4')", {admin}).scalar().toInt(), 1);
    EXPECT_TRUE(pvn.query("SELECT zv_exam_category_update(?, '考试A', '说明', '期末')", {admin}).ok())
        << pvn.lastError().toStdString();
    EXPECT_EQ(owner("SELECT 说明 FROM 考类表 WHERE 考类 = '考试A'").toString(), "期末");
}

}  // namespace

namespace {

class RemoteExamBuildTest : public ::testing::Test, protected exams::RemoteExamFixture {
protected:
    void SetUp() override {
        ZV_REQUIRE_PG();
        ASSERT_TRUE(prepareServer({"S1", "S2"}));
        admin = adminToken();
    }
    int build(const QString& examinee) {
        db::RemoteDb pvn(PgFixture::conninfo());
        const db::Rows r = pvn.query("SELECT zv_exam_build_set(?, ?, '考试A')", {admin, examinee});
        return r.ok() ? r.scalar().toInt() : -1;
    }
    QString admin;
};

TEST_F(RemoteExamBuildTest, CountsBeyondTheBankEmptyCountsAndAnEmptyFilter) {
    // More than the bank holds of a group: the set is smaller and its statistics say so.
    ASSERT_TRUE(PgFixture::adminExec(
        "UPDATE 考类表 SET 判断题数 = 50, 单选题数 = 0, 多选题数 = 0, 填空题数 = 0, 解答题数 = 1"));
    EXPECT_EQ(build("S1"), 41);
    EXPECT_EQ(
        owner("SELECT 总题数 || '/' || 判断题数 || '/' || 解答题数 || '/' || 总题分 FROM 考生表 WHERE 考试人 = 'S1'")
            .toString(),
        "41/40/1/45");
    EXPECT_EQ(owner("SELECT count(DISTINCT 发表号) FROM 考题库 WHERE 考试人 = 'S1'").toInt(), 41);
    EXPECT_EQ(owner("SELECT string_agg(顺序号::text, ',' ORDER BY 顺序号) = string_agg(g::text, ',' ORDER BY g) "
                    "FROM 考题库, generate_series(1, 41) g WHERE 考试人 = 'S1' AND g = 顺序号")
                  .toBool(),
              true);
    // No count at all: an empty set, the statistics zero.
    ASSERT_TRUE(PgFixture::adminExec("UPDATE 考类表 SET 判断题数 = 0, 解答题数 = 0"));
    EXPECT_EQ(build("S1"), 0);
    EXPECT_EQ(owner("SELECT 总题数 || '/' || 总题分 FROM 考生表 WHERE 考试人 = 'S1'").toString(), "0/0");
    // An empty filter is refused and the old set stays.
    ASSERT_TRUE(PgFixture::adminExec("UPDATE 考类表 SET 判断题数 = 2, 条件串 = '位置 = ''01'''"));
    EXPECT_EQ(build("S2"), 2);
    ASSERT_TRUE(PgFixture::adminExec("UPDATE 考类表 SET 条件串 = ''"));
    EXPECT_EQ(build("S2"), -1);
    EXPECT_EQ(owner("SELECT count(*) FROM 考题库 WHERE 考试人 = 'S2'").toInt(), 2);
}

TEST_F(RemoteExamBuildTest, AWholeCategoryDrawsEachExamineeAtRandom) {
    ASSERT_TRUE(PgFixture::adminExec(
        "INSERT INTO 考生表 (考类, 考试人, 有效日) SELECT '考试A', 'R' || g, now() + interval '9 days' "
        "FROM generate_series(1, 30) g"));
    db::RemoteDb pvn(PgFixture::conninfo());
    // A category past the bound of one call is refused with nothing built: its one transaction
    // could outlast the bound on a transaction's age.
    ASSERT_TRUE(PgFixture::adminExec("UPDATE zv_setting SET 值 = 31 WHERE 名称 = 'exam_build_category_max'"));
    EXPECT_FALSE(pvn.query("SELECT zv_exam_build_category(?, '考试A')", {admin}).ok());
    EXPECT_EQ(pvn.lastSqlState(), "22023");
    ASSERT_TRUE(PgFixture::adminExec("UPDATE zv_setting SET 值 = 500 WHERE 名称 = 'exam_build_category_max'"));
    EXPECT_EQ(owner("SELECT count(*) FROM 考题库").toInt(), 0);
    EXPECT_EQ(pvn.query("SELECT zv_exam_build_category(?, '考试A')", {admin}).scalar().toInt(), 32);
    EXPECT_EQ(owner("SELECT count(*) FROM 考题库").toInt(), 32 * 12);
    // Each set without repeats; the sets differ; every set numbered 1..12 by type.
    EXPECT_EQ(
        owner("SELECT count(*) FROM (SELECT 考试人 FROM 考题库 GROUP BY 考试人 HAVING count(DISTINCT 发表号) <> 12) x")
            .toInt(),
        0);
    EXPECT_GT(
        owner(
            "SELECT count(DISTINCT s) FROM (SELECT string_agg(发表号, ',' ORDER BY 发表号) s FROM 考题库 GROUP BY 考试人) x")
            .toInt(),
        25);
    EXPECT_EQ(owner("SELECT count(*) FROM 考题库 WHERE 顺序号 BETWEEN 1 AND 12").toInt(), 32 * 12);
    EXPECT_EQ(owner("SELECT count(*) FROM 考题库 a JOIN 考题库 b ON a.考试人 = b.考试人 AND a.顺序号 < b.顺序号 "
                    "WHERE zv_exam_type(a.性质) > zv_exam_type(b.性质)")
                  .toInt(),
              0);
    // An examinee's token cannot build.
    const QString exam = examToken("S1");
    EXPECT_FALSE(pvn.query("SELECT zv_exam_build_category(?, '考试A')", {exam}).ok());
}

}  // namespace

namespace {

class RemoteExamRecordsTest : public ::testing::Test, protected exams::RemoteExamFixture {
protected:
    void SetUp() override {
        ZV_REQUIRE_PG();
        ASSERT_TRUE(prepareServer({"S1"}));
        KvoSqlKu::ResetRemoteState();
        KvoSqlKu::StartSession(adminToken());
    }
    void TearDown() override { KvoSqlKu::ResetRemoteState(); }
    Prompts::ScopedScript m_prompts;
};

TEST_F(RemoteExamRecordsTest, LoadersKeepDefaultsForNullAndMinusOneAndTakeZero) {
    ASSERT_TRUE(PgFixture::adminExec("UPDATE 考类表 SET 判断题数 = -1, 知识题分 = NULL, 单选题数 = 0, 说明 = ''"));
    EXPECT_EQ(KvoSqlKaoShi::LoadExamCategory("考试a"), 1);
    const KvoSqlKaoShi::ExamCategory& c = KvoSqlKaoShi::CurrentExamCategory;
    EXPECT_EQ(c.考类, "考试A");  // as stored
    EXPECT_EQ(c.判断题数, 10);
    EXPECT_FLOAT_EQ(c.知识题分, 0.5f);
    EXPECT_EQ(c.单选题数, 0);
    EXPECT_EQ(c.多选题数, 4);
    EXPECT_EQ(c.条件串, "位置 like '01%'");
    EXPECT_EQ(c.总分钟数, 30);
    EXPECT_EQ(KvoSqlKaoShi::LoadExamCategory("没有"), 0);
    EXPECT_EQ(KvoSqlKaoShi::CurrentExamCategory.考类, "没有");
    EXPECT_EQ(KvoSqlKaoShi::CurrentExamCategory.判断题数, 10);

    ASSERT_TRUE(PgFixture::adminExec("UPDATE 考生表 SET 考毕否 = NULL, 姓名 = '张三', 已用分钟 = 7"));
    EXPECT_EQ(KvoSqlKaoShi::LoadExaminee("考试A", "s1"), 1);
    EXPECT_EQ(KvoSqlKaoShi::CurrentExaminee.姓名, "张三");
    EXPECT_FALSE(KvoSqlKaoShi::CurrentExaminee.考毕否);
    EXPECT_EQ(KvoSqlKaoShi::CurrentExaminee.已用分钟, 7);
    EXPECT_EQ(KvoSqlKaoShi::LoadExaminee("考试A", "nobody"), 0);

    EXPECT_EQ(KvoSqlKaoShi::CountRemoteQuestions(" Where (位置 like '01%' and 性质 = '1') "), 40);
    EXPECT_EQ(KvoSqlKaoShi::CountRemoteQuestions(" Where (位置 = 'none') "), 0);
    EXPECT_EQ(m_prompts->count(), 0);
    EXPECT_EQ(KvoSqlKaoShi::CountRemoteQuestions(" Where (1=1) "), -1);
    EXPECT_EQ(m_prompts->count(), 1);  // RemoteErrorText with the server's reason
    EXPECT_TRUE(m_prompts->last().text.contains("条件串")) << m_prompts->last().text.toStdString();
}

}  // namespace

namespace {

// An examinee's program that signed in before presents the device token the server handed it
// then: a client looping failures on the examinee (ids are listed without a login) from the
// same address cannot keep it out, while every check without that token waits as before.
class RemoteExamDeviceTokenTest : public ProgramFolderFixture, protected exams::RemoteExamFixture {
protected:
    void SetUp() override {
        ZV_REQUIRE_PG();
        ProgramFolderFixture::SetUp();
        ASSERT_TRUE(prepareServer({"S1", "S2"}));
        KvoSqlKu::ResetRemoteState();
        ASSERT_TRUE(buildSets(adminToken(), {"S1", "S2"}));
    }
    void TearDown() override {
        KvoSqlKu::ResetRemoteState();
        ProgramFolderFixture::TearDown();
    }
    // A client without a token failing on S1 until the server makes it wait: the failures it
    // recorded, each one compared.
    static int attack(db::RemoteDb& attacker) {
        int recorded = 0;
        for (int i = 0; i < 20; ++i) {
            const db::Rows r = attacker.query("SELECT 结果, 票据 FROM zv_exam_check('考试A', 'S1', '000000')");
            if (!r.ok() || r.scalar().toInt() != 0) break;
            ++recorded;
            EXPECT_EQ(attacker.query("SELECT 结果 FROM zv_exam_identity(?)", {r[0].at(1)}).scalar().toInt(), 0);
        }
        return recorded;
    }
    static int check(db::RemoteDb& db, const db::Value& device) {
        return db.query("SELECT 结果 FROM zv_exam_check('考试A', 'S1', ?, ?)", {kExamPassword, device})
            .scalar()
            .toInt(-1);
    }
};

TEST_F(RemoteExamDeviceTokenTest, TheExamineesProgramSignsInAtOnceWhileAnotherClientLoopsFailuresOnIt) {
    const QString route = KvoBiaoZhun::ChosenServer();
    // S1's program checks its identity once: the server hands it a token, kept enciphered.
    ASSERT_EQ(KvoSqlKaoShi::CheckExamIdentity("考试A", "S1", kExamPassword).code, KvoSqlKaoShi::kSignInDone);
    const QString token = KvoDeviceTokens::Find(route, KvoDeviceTokens::ExamKey("考试A", "S1"));
    ASSERT_EQ(token.size(), 64);
    EXPECT_EQ(scalar("SELECT count(*) FROM 设备令牌表 WHERE 令牌 = ?", {token}).toInt(), 0);
    ASSERT_TRUE(KvoSqlKaoShi::CheckExamIdentity("考试A", "S2", kExamPassword).code == KvoSqlKaoShi::kSignInDone);
    const QString s2 = KvoDeviceTokens::Find(route, KvoDeviceTokens::ExamKey("考试A", "S2"));
    ASSERT_EQ(s2.size(), 64);

    db::RemoteDb attacker(route);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(attack(attacker), round == 0 ? 5 : 1);
        // Without the token the right password waits; a forged one, another examinee's or a
        // token in another form counts as none.
        for (const db::Value& none : {db::Value(), db::Value(QString(64, QLatin1Char('0'))), db::Value(s2),
                                      db::Value(token.toUpper())})
            EXPECT_EQ(check(attacker, none), 3);
        // S1's program signs in at once.
        const KvoSqlKaoShi::SignInAnswer a =
            KvoSqlKaoShi::SignInExaminee("考试A", "S1", kExamPassword, "张三", "财务部", "12345678");
        EXPECT_EQ(a.code, KvoSqlKaoShi::kSignInDone);
        EXPECT_EQ(a.wait, 0);
        EXPECT_EQ(KvoSqlKaoShi::ExamToken.size(), 64);
        EXPECT_EQ(check(attacker, db::Value()), 3);  // which frees nothing for the others
        ASSERT_TRUE(PgFixture::adminExec("UPDATE zv_login_attempt SET 时间 = 时间 - interval '301 seconds'"));
    }
    EXPECT_EQ(KvoDeviceTokens::Find(route, KvoDeviceTokens::ExamKey("考试A", "S1")), token);

    // Another program of S1's, holding no token, waits as before.
    EXPECT_EQ(attack(attacker), 1);
    run(QStringLiteral("DELETE FROM 设备令牌表"));
    const KvoSqlKaoShi::SignInAnswer other = KvoSqlKaoShi::CheckExamIdentity("考试A", "S1", kExamPassword);
    EXPECT_EQ(other.code, KvoSqlKaoShi::kSignInLocked);
    EXPECT_GT(other.wait, 0);
}

}  // namespace
