// The remote exam held against a client that wraps the functions in transactions of its own:
// a hand-in that could still roll back releases no key, score, report or picture; one user's
// open transaction neither holds up nor fails another user's call; a set keeps the questions
// as they were drawn, whatever their owner uploads later; the demo exam's questions are not in
// the library; the numbers and texts the exam functions take are bounded. Each attack beside
// the legitimate path.
#include "RemoteExamFixture.h"
#include "TempProgramFolder.h"

#include <QFile>

#include <chrono>
#include <functional>

namespace exams {
namespace {

// The lock timeout the exam functions set for themselves is 5 s; a call alone takes
// milliseconds. A call that took longer than this waited on a lock.
constexpr double kWaitBoundSeconds = 2.5;

class RemoteExamHoldTest : public ::testing::Test, protected RemoteExamFixture {
protected:
    void SetUp() override {
        ZV_REQUIRE_PG();
        ASSERT_TRUE(prepareServer({"S1", "S2"}));
        admin = adminToken();
        ASSERT_EQ(admin.size(), 64);
        ASSERT_TRUE(buildSets(admin, {"S1", "S2"}));
    }

    // The seconds a call took, and whether it succeeded (its SQLSTATE in state otherwise).
    static double timed(db::RemoteDb& db, const QString& sql, const db::Params& params, bool* ok,
                        QString* state = nullptr) {
        const auto t0 = std::chrono::steady_clock::now();
        const db::Rows r = db.query(sql, params);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        *ok = r.ok();
        if (state) *state = r.ok() ? QString() : db.lastSqlState();
        return seconds;
    }
    static qint64 examineeKey(const char* id) {
        return owner("SELECT 主键 FROM 考生表 WHERE 考试人 = ?", {QString::fromUtf8(id)}).toLongLong();
    }

    QString admin;
};

// ---------------------------------------------------------------------------------------------
// Nothing released by a transaction that could still roll back

TEST_F(RemoteExamHoldTest, AHandInThatCouldStillRollBackReleasesNoKeyScoreReportOrPicture) {
    // The questions carry an explanation picture; the set is built again so that it holds it.
    ASSERT_TRUE(PgFixture::adminExec("UPDATE 总题库 SET 图片2 = 'jpg', 位图2 = '\\xffd8'"));
    db::RemoteDb pvn(PgFixture::conninfo());
    ASSERT_EQ(pvn.query("SELECT zv_exam_build_set(?, 'S1', '考试A')", {admin}).scalar().toInt(), 12);
    const QString token = examToken("S1");
    ASSERT_EQ(token.size(), 64);
    const qint64 row =
        pvn.query("SELECT 主键 FROM zv_exam_sheet(?) WHERE 性质 = '1' LIMIT 1", {token}).scalar().toLongLong();
    ASSERT_GT(row, 0);
    const QString rowText = QString::number(row);

    // How the exam is handed in inside the held transaction.
    struct Way {
        const char* what;
        QStringList statements;  // run first, in the open transaction
    } ways[] = {
        {"the hand-in", {"SELECT * FROM zv_exam_hand_in(?)"}},
        {"the hand-in in a released savepoint",
         {"SAVEPOINT a", "SELECT * FROM zv_exam_hand_in(?)", "RELEASE SAVEPOINT a"}},
        {"the time used up, handed in by the sheet's own clock", {"UPDATE_CLOCK", "SELECT 主键 FROM zv_exam_sheet(?)"}},
        {"the time used up, handed in by the minute tick", {"UPDATE_CLOCK", "SELECT * FROM zv_exam_tick(?)"}},
    };
    // What the same transaction then asks; each must find nothing that tells the key or score.
    struct Probe {
        const char* what;
        QString sql;
        std::function<bool(const db::Rows&)> reveals;
    } probes[] = {
        {"the sheet's keys, explanations and points", "SELECT 答案, 解答, 考试得分 FROM zv_exam_sheet(?)",
         [](const db::Rows& r) {
             for (const db::Row& x : r)
                 if (!x.at(0).isNull() || !x.at(1).isNull() || !x.at(2).isNull()) return true;
             return false;
         }},
        {"the report", "SELECT zv_exam_report(?)", [](const db::Rows& r) { return r.ok(); }},
        {"the explanation picture", "SELECT 位图 FROM zv_exam_picture(?, " + rowText + ", 2)",
         [](const db::Rows& r) { return !r.ok() || r.size() > 0; }},
        {"the hand-in's own answer", "SELECT 百分分, 报告 FROM zv_exam_hand_in(?)",
         [](const db::Rows& r) { return !r.ok() || !r[0].at(0).isNull() || !r[0].at(1).isNull(); }},
        {"the examinee's score", "SELECT zv_exam_me(?) -> 'examinee' ->> '百分分'",
         [](const db::Rows& r) { return !r.ok() || !r.scalar().isNull(); }},
    };
    for (const Way& way : ways) {
        for (const Probe& probe : probes) {
            const std::string what = std::string(way.what) + " / " + probe.what;
            ASSERT_TRUE(PgFixture::adminExec("UPDATE 考生表 SET 计时起点 = clock_timestamp() WHERE 考试人 = 'S1'"));
            db::RemoteDb held(PgFixture::conninfo());
            ASSERT_TRUE(held.begin()) << what;
            for (const QString& s : way.statements) {
                if (s == "UPDATE_CLOCK") {
                    ASSERT_TRUE(PgFixture::adminExec(
                        "UPDATE 考生表 SET 计时起点 = clock_timestamp() - interval '31 minutes' WHERE 考试人 = 'S1'"));
                    continue;
                }
                const db::Rows r = s.contains('?') ? held.query(s, {token}) : held.query(s);
                ASSERT_TRUE(r.ok()) << what << ": " << held.lastError().toStdString();
            }
            const db::Rows seen = held.query(probe.sql, {token});
            EXPECT_FALSE(probe.reveals(seen)) << what;
            held.rollback();
            // Nothing of it stays: the exam is still open.
            EXPECT_EQ(owner("SELECT 考毕否 FROM 考生表 WHERE 考试人 = 'S1'").toBool(), false) << what;
        }
    }

    // The legitimate path: a hand-in, committed, then the next calls show keys, report and picture.
    ASSERT_TRUE(PgFixture::adminExec("UPDATE 考生表 SET 计时起点 = clock_timestamp() WHERE 考试人 = 'S1'"));
    ASSERT_EQ(pvn.query("SELECT 结果 FROM zv_exam_answer(?, ?, 'A')", {token, row}).scalar().toInt(), 1);
    const db::Rows first = pvn.query("SELECT 百分分, 报告 FROM zv_exam_hand_in(?)", {token});
    ASSERT_TRUE(first.ok()) << first.error().toStdString();
    EXPECT_TRUE(first[0].at(1).isNull());  // the outcome comes with the next call
    const db::Rows sheet = pvn.query("SELECT 答案, 解答, 考试得分 FROM zv_exam_sheet(?)", {token});
    ASSERT_EQ(sheet.size(), 12u);
    for (const db::Row& x : sheet) {
        EXPECT_FALSE(x.at(0).isNull());
        EXPECT_FALSE(x.at(1).isNull());
        EXPECT_FALSE(x.at(2).isNull());
    }
    EXPECT_TRUE(pvn.query("SELECT zv_exam_report(?)", {token}).scalar().toString().startsWith("[考生]：S1"));
    EXPECT_EQ(pvn.query("SELECT 位图 FROM zv_exam_picture(?, ?, 2)", {token, row}).scalar().toBytes(),
              QByteArray("\xff\xd8"));
    const db::Rows again = pvn.query("SELECT 百分分, 报告 FROM zv_exam_hand_in(?)", {token});
    ASSERT_TRUE(again.ok());
    EXPECT_GT(again[0].at(0).toDouble(), 0.0);
    EXPECT_TRUE(again[0].at(1).toString().startsWith("[考生]：S1"));
}

// ---------------------------------------------------------------------------------------------
// One user's open transaction holds up no one else

TEST_F(RemoteExamHoldTest, AnExamineesHeldTransactionNeitherStallsTheAdministratorNorTheOtherExaminees) {
    const QString s1 = examToken("S1"), s2 = examToken("S2");
    ASSERT_EQ(s1.size(), 64);
    ASSERT_EQ(s2.size(), 64);
    db::RemoteDb probe(PgFixture::conninfo());
    const qint64 s1row = probe.query("SELECT min(主键) FROM zv_exam_sheet(?)", {s1}).scalar().toLongLong();
    const QString passwordsBefore = owner("SELECT string_agg(密码, ',' ORDER BY 考试人) FROM 考生表").toString();
    // What the administrators' calls write: the passwords and the scores.
    static const QString kExamineeState =
        "SELECT string_agg(concat_ws('|', 密码, 百分分, 总对数), ',' ORDER BY 考试人) FROM 考生表";

    struct Held {
        const char* what;
        QString sql;  // S1's call, held open
    } helds[] = {
        {"a minute tick", "SELECT * FROM zv_exam_tick(?)"},
        {"an answer", "SELECT * FROM zv_exam_answer(?, " + QString::number(s1row) + ", 'A')"},
        {"the sheet", "SELECT count(*) FROM zv_exam_sheet(?)"},
        {"a hand-in", "SELECT * FROM zv_exam_hand_in(?)"},
    };
    // The victims: they finish, or (the password run and S1's own scoring, which write S1's row)
    // answer busy at once having changed nothing; none waits.
    struct Victim {
        const char* what;
        QString sql;
        db::Params params;
        bool mayBeBusy;
    } victims[] = {
        {"the ranking", "SELECT zv_exam_rank_category(?, '考试A')", {admin}, false},
        {"the password run", "SELECT count(*) FROM zv_exam_regenerate_passwords(?, '考试A')", {admin}, true},
        {"S1's scoring", "SELECT zv_exam_score_examinee(?, 'S1', '考试A')", {admin}, true},
        {"S2's scoring", "SELECT zv_exam_score_examinee(?, 'S2', '考试A')", {admin}, false},
        {"S2's tick", "SELECT * FROM zv_exam_tick(?)", {s2}, false},
        {"S2's sheet", "SELECT count(*) FROM zv_exam_sheet(?)", {s2}, false},
    };
    for (const Held& h : helds) {
        // The tick writes S1's minutes: a minute has passed.
        ASSERT_TRUE(PgFixture::adminExec(
            "UPDATE 考生表 SET 计时起点 = clock_timestamp() - interval '61 seconds' WHERE 考试人 = 'S1'"));
        db::RemoteDb held(PgFixture::conninfo());
        ASSERT_TRUE(held.begin());
        ASSERT_TRUE(held.query(h.sql, {s1}).ok()) << h.what << ": " << held.lastError().toStdString();
        for (const Victim& v : victims) {
            db::RemoteDb other(PgFixture::conninfo());
            const QString stateBefore = owner(kExamineeState).toString();
            bool ok = false;
            QString state;
            const double seconds = timed(other, v.sql, v.params, &ok, &state);
            EXPECT_LT(seconds, kWaitBoundSeconds) << h.what << " / " << v.what;
            if (!ok) {
                EXPECT_TRUE(v.mayBeBusy) << h.what << " / " << v.what << ": " << other.lastError().toStdString();
                EXPECT_EQ(state, "55P03") << h.what << " / " << v.what;
                EXPECT_TRUE(other.lastError().contains("服务器忙")) << other.lastError().toStdString();
                // Busy, it changed nothing.
                EXPECT_EQ(owner(kExamineeState).toString(), stateBefore) << h.what << " / " << v.what;
            }
        }
        held.rollback();
    }

    // Building the category's sets again takes every examinee's row: busy at once while S1's tick
    // is held, with nothing changed.
    {
        ASSERT_TRUE(PgFixture::adminExec(
            "UPDATE 考生表 SET 计时起点 = clock_timestamp() - interval '61 seconds' WHERE 考试人 = 'S1'"));
        db::RemoteDb held(PgFixture::conninfo());
        ASSERT_TRUE(held.begin());
        ASSERT_TRUE(held.query("SELECT * FROM zv_exam_tick(?)", {s1}).ok());
        const QString setsBefore = owner("SELECT string_agg(主键::text, ',' ORDER BY 主键) FROM 考题库").toString();
        bool ok = true;
        QString state;
        EXPECT_LT(timed(probe, "SELECT zv_exam_build_category(?, '考试A')", {admin}, &ok, &state), kWaitBoundSeconds);
        EXPECT_FALSE(ok);
        EXPECT_EQ(state, "55P03");
        held.rollback();
        EXPECT_EQ(owner("SELECT string_agg(主键::text, ',' ORDER BY 主键) FROM 考题库").toString(), setsBefore);
    }

    // The ranking ranked every examinee, from the committed scores.
    ASSERT_TRUE(PgFixture::adminExec("UPDATE 考生表 SET 百分分 = CASE 考试人 WHEN 'S2' THEN 80 ELSE 40 END"));
    {
        db::RemoteDb held(PgFixture::conninfo());
        ASSERT_TRUE(held.begin());
        ASSERT_TRUE(held.query("SELECT * FROM zv_exam_tick(?)", {s1}).ok());
        EXPECT_EQ(probe.query("SELECT zv_exam_rank_category(?, '考试A')", {admin}).scalar().toInt(), 2);
        held.rollback();
    }
    const db::Rows ranks = probe.query("SELECT 考试人, 考类排名 FROM zv_exam_examinee_rows(?, '考试A', true)", {admin});
    ASSERT_EQ(ranks.size(), 2u);
    EXPECT_EQ(ranks[0].at(0).toString(), "S2");
    EXPECT_EQ(ranks[0].at(1).toInt(), 1);
    EXPECT_EQ(ranks[1].at(1).toInt(), 2);

    // A ranking held open by the administrator holds up no examinee's call.
    db::RemoteDb held(PgFixture::conninfo());
    ASSERT_TRUE(held.begin());
    ASSERT_TRUE(held.query("SELECT zv_exam_rank_category(?, '考试A')", {admin}).ok());
    for (const QString& sql :
         {QStringLiteral("SELECT * FROM zv_exam_tick(?)"), QStringLiteral("SELECT count(*) FROM zv_exam_sheet(?)"),
          QStringLiteral("SELECT * FROM zv_exam_hand_in(?)")}) {
        bool ok = false;
        EXPECT_LT(timed(probe, sql, {s2}, &ok), kWaitBoundSeconds) << sql.toStdString();
        EXPECT_TRUE(ok) << sql.toStdString() << ": " << probe.lastError().toStdString();
    }
    held.rollback();
    // With no examinee's call open, the password run goes through for every examinee.
    EXPECT_EQ(probe.query("SELECT count(*) FROM zv_exam_regenerate_passwords(?, '考试A')", {admin}).scalar().toInt(),
              2);
    EXPECT_NE(owner("SELECT string_agg(密码, ',' ORDER BY 考试人) FROM 考生表").toString(), passwordsBefore);
}

// An examinee who turns its own timeouts off and holds a transaction after its minute tick keeps
// the administrator's category-wide calls busy only until the owner's watchdog ends it: a pass
// whose bound the holder has not reached leaves it alone, one past it (0 here, the server's
// settable bound, so that no test waits for it) ends the holder's session; then the administrator's
// password run and an honest examinee's answer both go through.
TEST_F(RemoteExamHoldTest, TheOwnersAgeBoundEndsATransactionTheClientMadeEndless) {
    const QString s1 = examToken("S1"), s2 = examToken("S2");
    ASSERT_EQ(s1.size(), 64);
    ASSERT_EQ(s2.size(), 64);
    ASSERT_TRUE(
        PgFixture::adminExec("UPDATE 考生表 SET 计时起点 = clock_timestamp() - interval '61 seconds' WHERE 考试人 = 'S1'"));
    db::RemoteDb held(PgFixture::conninfo());
    ASSERT_TRUE(held.begin());
    for (const char* lift : {"SET LOCAL statement_timeout = 0", "SET LOCAL idle_in_transaction_session_timeout = 0",
                             "SET LOCAL lock_timeout = 0"})
        ASSERT_GE(held.exec(QString::fromUtf8(lift)), 0) << lift << ": " << held.lastError().toStdString();
    ASSERT_TRUE(held.query("SELECT * FROM zv_exam_tick(?)", {s1}).ok()) << held.lastError().toStdString();

    db::RemoteDb probe(PgFixture::conninfo());
    const QString passwordRun = QStringLiteral("SELECT count(*) FROM zv_exam_regenerate_passwords(?, '考试A')");
    bool ok = true;
    QString state;
    EXPECT_LT(timed(probe, passwordRun, {admin}, &ok, &state), kWaitBoundSeconds);
    EXPECT_FALSE(ok);
    EXPECT_EQ(state, "55P03");
    EXPECT_EQ(owner("SELECT zv_watch_login(3600)").toInt(), 0);
    EXPECT_TRUE(held.query("SELECT 1").ok()) << held.lastError().toStdString();
    EXPECT_EQ(owner("SELECT zv_watch_login(0)").toInt(), 1);
    EXPECT_FALSE(held.query("SELECT 1").ok());

    const qint64 s2row = probe.query("SELECT min(主键) FROM zv_exam_sheet(?)", {s2}).scalar().toLongLong();
    ASSERT_GT(s2row, 0);
    EXPECT_EQ(probe.query("SELECT 结果 FROM zv_exam_answer(?, ?, 'A')", {s2, s2row}).scalar().toInt(), 1)
        << probe.lastError().toStdString();
    EXPECT_EQ(probe.query(passwordRun, {admin}).scalar().toInt(), 2) << probe.lastError().toStdString();
}

// ---------------------------------------------------------------------------------------------
// A set keeps its questions while the exam is open

TEST_F(RemoteExamHoldTest, ASetKeepsTheQuestionsAsDrawnWhateverTheOwnerUploadsLater) {
    const QString token = examToken("S1");
    db::RemoteDb pvn(PgFixture::conninfo());
    const QString columns = "主键, 问题, 选A, 选B, 性质, 得分数";
    const db::Rows before = pvn.query("SELECT " + columns + " FROM zv_exam_sheet(?) ORDER BY 顺序号", {token});
    ASSERT_EQ(before.size(), 12u);

    // The owner's re-upload: every question rewritten (a new key among them), then all but one
    // removed, as an upload deletes and sends the paper's rows again.
    ASSERT_TRUE(PgFixture::adminExec(
        "UPDATE 总题库 SET 问题 = '改过的题', 选A = '改', 答案 = CASE WHEN 答案 = 'A' THEN 'B' ELSE 'A' END;"
        "DELETE FROM 总题库 WHERE 发表号 <> 'Q1-1';"));
    const db::Rows after = pvn.query("SELECT " + columns + " FROM zv_exam_sheet(?) ORDER BY 顺序号", {token});
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        for (int c = 0; c < 6; ++c) EXPECT_EQ(after[i].at(c).toString(), before[i].at(c).toString()) << i << "/" << c;

    // Answered with the keys of the draw, the exam scores them; after the hand-in the sheet shows
    // those keys, not the rewritten ones.
    const db::Rows rows = pvn.query("SELECT 主键, 性质 FROM zv_exam_sheet(?)", {token});
    for (const db::Row& r : rows) {
        const QString type = r.at(1).toString();
        const QString key = type == "8" ? "ABD" : type == "14" ? "42" : type == "15" ? "x+1" : "A";
        ASSERT_EQ(pvn.query("SELECT 结果 FROM zv_exam_answer(?, ?, ?)", {token, r.at(0), key}).scalar().toInt(), 1);
    }
    ASSERT_TRUE(pvn.query("SELECT * FROM zv_exam_hand_in(?)", {token}).ok());
    const db::Rows keyed = pvn.query("SELECT 答案, 问题 FROM zv_exam_sheet(?) WHERE 性质 = '1'", {token});
    ASSERT_FALSE(keyed.empty());
    for (const db::Row& r : keyed) {
        EXPECT_EQ(r.at(0).toString(), "A");
        EXPECT_NE(r.at(1).toString(), "改过的题");
    }
    EXPECT_EQ(owner("SELECT 百分分 FROM 考生表 WHERE 考试人 = 'S1'").toDouble(), 100.0);

    // Building the set again draws from the bank as it is now; the old copies go with the rows.
    ASSERT_EQ(pvn.query("SELECT zv_exam_build_set(?, 'S1', '考试A')", {admin}).scalar().toInt(), 1);
    EXPECT_EQ(owner("SELECT count(*) FROM zv_exam_question q WHERE NOT EXISTS "
                    "(SELECT 1 FROM 考题库 t WHERE t.副本号 = q.副本号)")
                  .toInt(),
              0);
}

// The exam paper an open exam uses, as the download's refusal asks for it.
TEST_F(RemoteExamHoldTest, APaperIsInUseWhileAnOpenExamsSetHoldsOneOfItsQuestions) {
    ASSERT_TRUE(PgFixture::adminExec("UPDATE 总题库 SET 试卷号 = 'P1'"));
    db::RemoteDb pvn(PgFixture::conninfo());
    ASSERT_EQ(pvn.query("SELECT zv_exam_build_set(?, 'S1', '考试A')", {admin}).scalar().toInt(), 12);
    ASSERT_TRUE(PgFixture::adminExec("DELETE FROM 考题库 WHERE 考试人 = 'S2'"));
    struct Case {
        const char* what;
        const char* change;
        bool inUse;
    } cases[] = {
        {"an open set", "", true},
        {"the paper moved on in the bank", "UPDATE 总题库 SET 试卷号 = 'P2'", true},
        {"handed in", "UPDATE 考生表 SET 考毕否 = true WHERE 考试人 = 'S1'", false},
        {"reopened", "UPDATE 考生表 SET 考毕否 = false WHERE 考试人 = 'S1'", true},
        {"the category expired", "UPDATE 考类表 SET 有效日 = now() - interval '1 day'", false},
    };
    for (const Case& c : cases) {
        if (*c.change) {
            ASSERT_TRUE(PgFixture::adminExec(QString::fromUtf8(c.change))) << c.what;
        }
        EXPECT_EQ(owner("SELECT zv_exam_paper_in_use('P1')").toBool(), c.inUse) << c.what;
    }
}

// ---------------------------------------------------------------------------------------------
// The demo exam's questions are not in the library

TEST_F(RemoteExamHoldTest, TheDemoExamDrawsFromAPaperNoUserCanListOrDownload) {
    const QString demo = PgFixture::demoServerScript();
    ASSERT_FALSE(demo.isEmpty());
    ASSERT_TRUE(PgFixture::adminExec(
        "DELETE FROM zv_exam_session; DELETE FROM 考题库; DELETE FROM zv_exam_question; DELETE FROM 考生表;"
        "DELETE FROM 考类表; DELETE FROM zv_purchase; DELETE FROM zv_upload_sent; DELETE FROM 总题库; DELETE FROM 试卷库;"
        "DELETE FROM zv_unlisted_paper; DELETE FROM 列位置; DELETE FROM 列阶段; DELETE FROM 列类别; DELETE FROM 列性质; DELETE FROM 列难度;"
        "DELETE FROM zv_login_attempt; DELETE FROM zv_session; DELETE FROM zv_admin; DELETE FROM 用户表;"
        "INSERT INTO zv_admin (用户号, 顶级) VALUES ('zvadmin', true), ('zvguan', false);" +
        demo));
    // The exam's set holds questions of one paper; the library's demo paper is another.
    const QString paper = owner("SELECT min(试卷号) FROM zv_exam_question").toString();
    ASSERT_FALSE(paper.isEmpty());
    EXPECT_EQ(owner("SELECT count(DISTINCT 试卷号) FROM zv_exam_question").toInt(), 1);
    EXPECT_NE(paper, "ZVDEMOSRV01");
    EXPECT_EQ(owner("SELECT count(*) FROM 总题库 WHERE 试卷号 = 'ZVDEMOSRV01'").toInt(), 16);
    // The demo user owns none of the exam's questions, and no paper of the demo user is in use.
    EXPECT_EQ(owner("SELECT count(*) FROM zv_exam_question WHERE 用户号 = 'demo'").toInt(), 0);
    EXPECT_EQ(owner("SELECT count(*) FROM 总题库 q WHERE q.用户号 = 'demo' AND zv_exam_paper_in_use(q.试卷号)").toInt(),
              0);
    EXPECT_TRUE(owner("SELECT zv_exam_paper_in_use(?)", {paper}).toBool());

    // Neither the demo user nor an administrator finds it in the library or downloads the paper.
    for (const auto& [id, password] : {std::pair{QStringLiteral("demo"), QStringLiteral("Demo2026")},
                                       {QStringLiteral("zvadmin"), QStringLiteral("Admin2026")}}) {
        const QString token = PgFixture::loginToken(id, password);
        ASSERT_EQ(token.size(), 64) << id.toStdString();
        db::RemoteDb pvn(PgFixture::conninfo());
        const db::Rows listed = pvn.query("SELECT 编号 FROM zv_paper_list(?, '', false)", {token});
        ASSERT_TRUE(listed.ok()) << listed.error().toStdString();
        QStringList papers;
        for (const db::Row& r : listed) papers << r.at(0).toString();
        EXPECT_TRUE(papers.contains("ZVDEMOSRV01")) << id.toStdString();
        EXPECT_FALSE(papers.contains(paper)) << id.toStdString();
        const db::Rows got = pvn.query("SELECT 编号, 名称 FROM zv_download_paper(?, ?, 0)", {token, paper});
        ASSERT_TRUE(got.ok()) << got.error().toStdString();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_TRUE(got[0].at(0).toString().isEmpty()) << id.toStdString();  // refused: no such paper
        // The questions themselves: the ordinary user gets none (their owner, an administrator, may).
        if (id == "demo") {
            EXPECT_EQ(pvn.query("SELECT count(*) FROM zv_download_questions(?, ?)", {token, paper}).scalar().toInt(),
                      0);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Bounds

TEST_F(RemoteExamHoldTest, AnUploadedHugeScoreNoLongerBreaksTheDrawAndLongTextsAreRefusedFirst) {
    // A question worth 1e308 (and one worth NaN) in the bank: the draw over them goes through,
    // with the points bounded.
    ASSERT_TRUE(PgFixture::adminExec(
        "UPDATE 总题库 SET 得分数 = 1e308 WHERE 性质 = '1'; UPDATE 总题库 SET 得分数 = 'NaN' WHERE 性质 = '2';"
        "DELETE FROM 考题库 WHERE 考试人 = 'S2';"));
    db::RemoteDb pvn(PgFixture::conninfo());
    const db::Rows drawn = pvn.query("SELECT zv_exam_draw(?, 'S2', '考试A', '性质 in (''1'', ''2'')', 20)", {admin});
    ASSERT_TRUE(drawn.ok()) << drawn.error().toStdString();
    EXPECT_EQ(drawn.scalar().toInt(), 20);
    EXPECT_EQ(owner("SELECT max(得分数) FROM 考题库 WHERE 考试人 = 'S2' AND 性质 = '1'").toDouble(), 1000.0);
    EXPECT_EQ(owner("SELECT max(得分数) FROM 考题库 WHERE 考试人 = 'S2' AND 性质 = '2'").toDouble(), 0.0);
    // ... and the scoring over them too.
    EXPECT_FALSE(pvn.query("SELECT zv_exam_score_examinee(?, 'S2', '考试A')", {admin}).scalar().toString().isEmpty());

    // Texts far past any sensible size are refused before any work.
    const QString huge(2 * 1024 * 1024, QLatin1Char('x'));
    const QString token = examToken("S1");
    const qint64 row = pvn.query("SELECT min(主键) FROM zv_exam_sheet(?)", {token}).scalar().toLongLong();
    struct Case {
        const char* what;
        QString sql;
        db::Params params;
        const char* state;
    } cases[] = {
        {"a sheet's token", "SELECT count(*) FROM zv_exam_sheet(?)", {huge}, "28000"},
        {"an answer", "SELECT * FROM zv_exam_answer(?, ?, ?)", {token, row, huge}, "22001"},
        {"an answer's token", "SELECT * FROM zv_exam_answer(?, ?, 'A')", {huge, row}, "22001"},
        {"a sign-in's name", "SELECT * FROM zv_exam_signin('t', ?, '财务部', '12345678')", {huge}, "22001"},
        {"a ranking's category", "SELECT zv_exam_rank_category(?, ?)", {admin, huge}, "22001"},
        {"a draw's examinee", "SELECT zv_exam_draw(?, ?, '考试A', '性质 = ''1''', 1)", {admin, huge}, "22001"},
        {"a password run's category",
         "SELECT count(*) FROM zv_exam_regenerate_passwords(?, ?)",
         {admin, huge},
         "22001"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(pvn.query(c.sql, c.params).ok()) << c.what;
        EXPECT_EQ(pvn.lastSqlState(), QString::fromUtf8(c.state)) << c.what << ": " << pvn.lastError().toStdString();
    }
    // The same calls with ordinary texts go through.
    EXPECT_EQ(pvn.query("SELECT 结果 FROM zv_exam_answer(?, ?, 'A')", {token, row}).scalar().toInt(), 1);
    EXPECT_EQ(pvn.query("SELECT zv_exam_rank_category(?, '考试A')", {admin}).scalar().toInt(), 2);
}

}  // namespace
}  // namespace exams
