// The exam sitting's one server connection, on the real server: the window's whole sitting
// (sheet, answers, a picture, the minute tick, the hand-in) on one backend, which the sitting's
// end releases; a backend ended by the server between two calls is replaced without the
// examinee noticing; a refusal of the server on a good connection is answered once, never
// repeated; the picture's longer timeout stays with its own call.
#include "RemoteExamFixture.h"
#include "TestPictures.h"
#include "WindowFixture.h"

#include "exams/FrmKsDengLu.h"
#include "exams/FrmKsKaoShi.h"
#include "exams/KvoRemoteExamSheet.h"
#include "exams/TestSheet.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace exams {
namespace {

const QColor kAnswered(255, 192, 255);
// The program's connections of this test carry this name, so the server tells them apart.
const QString kApplication = QStringLiteral("zv_exam_sitting");

class ExamSittingConnectionTest : public WindowFixture, protected RemoteExamFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        ZV_REQUIRE_PG();
        ASSERT_TRUE(m_admin.open(PgFixture::adminConninfo()));
        ASSERT_NO_FATAL_FAILURE(prepare());
    }
    // Examinees S1 and S2 with their sets built, a picture on the fifth question of S1's set
    // only; the program's connection text names this test's connections.
    void prepare() {
        ASSERT_TRUE(prepareServer({"S1", "S2"}));
        db::RemoteDb pvn(PgFixture::conninfo());
        const QString admin = adminToken();
        for (const char* e : {"S1", "S2"})
            ASSERT_EQ(
                pvn.query("SELECT zv_exam_build_set(?, ?, '考试A')", {admin, QString::fromUtf8(e)}).scalar().toInt(),
                12);
        ASSERT_GE(m_admin.exec("UPDATE 总题库 SET 图片 = 'png', 位图 = ? WHERE 发表号 = (SELECT 发表号 FROM 考题库 "
                               "WHERE 考试人 = 'S1' AND 顺序号 = 5)",
                               {SolidPicture(Qt::blue, "PNG", QSize(40, 30))}),
                  1);
        KvoBiaoZhun::RemoteConnectionString += QStringLiteral(" application_name=") + kApplication;
    }
    void TearDown() override {
        KvoSqlKaoShi::EndExamSitting();
        WindowFixture::TearDown();
    }

    // The backends of the program's connections in this test, by process id.
    QList<qint64> backends() {
        QList<qint64> pids;
        for (const db::Row& r : m_admin.query("SELECT pid FROM pg_stat_activity WHERE datname = current_database() "
                                              "AND application_name = ? ORDER BY pid",
                                              {kApplication}))
            pids << r.at(0).toLongLong();
        return pids;
    }
    // The one backend the program holds once the connections of single calls have gone; 0 when
    // there is not exactly one.
    qint64 soleBackend() {
        QList<qint64> pids;
        return QTest::qWaitFor(
                   [&] {
                       pids = backends();
                       return pids.size() == 1;
                   },
                   20000)
                   ? pids[0]
                   : 0;
    }
    // The last statement the backend ran.
    QString lastStatement(qint64 pid) {
        return m_admin.query("SELECT query FROM pg_stat_activity WHERE pid = ?", {pid}).scalar().toString();
    }
    // Ends the backend as a server restart or an administrator would, and waits until it is gone.
    void endBackend(qint64 pid) {
        ASSERT_TRUE(m_admin.query("SELECT pg_terminate_backend(?)", {pid}).scalar().toBool());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !backends().contains(pid); }, 20000));
    }

    QString answerOf(int position, const QString& id = "S1") {
        return owner("SELECT 考试回答 FROM 考题库 WHERE 考试人 = ? AND 顺序号 = ?", {id, position}).toString();
    }
    QColor colour(int number) {
        return TestSheet::BackColor(child<QPushButton>(QStringLiteral("dcButton1(%1)").arg(number)));
    }
    FrmKsKaoShi& exam() { return openWindow<FrmKsKaoShi>(); }
    QString pictureFile() const { return KvoMain::ExamPictureFolder + QStringLiteral("MyTempTu.png"); }
    // Moves S1's exam clock back, so that the next minute tick counts the minutes given.
    bool clockBack(int seconds) {
        return PgFixture::adminExec(
            QStringLiteral("UPDATE 考生表 SET 计时起点 = 计时起点 - interval '%1 seconds' WHERE 考试人 = 'S1'")
                .arg(seconds));
    }

    db::RemoteDb m_admin;
};

// From the sign-in through the sheet, three answers, a picture, a minute tick and the hand-in,
// the sitting holds one backend: the same one after every step, and each step's statement is
// the last one that backend ran.
TEST_F(ExamSittingConnectionTest, TheWholeSittingRunsOnOneBackend) {
    signInExaminee();
    const qint64 pid = soleBackend();
    ASSERT_NE(pid, 0) << "no backend kept after the sign-in";
    EXPECT_TRUE(lastStatement(pid).contains("zv_exam_me")) << lastStatement(pid).toStdString();

    FrmKsKaoShi& w = exam();
    ASSERT_EQ(w.Sheet().SheetRowCount(), 12);
    struct Step {
        const char* name;
        std::function<void()> act;
        const char* statement;  // what the backend ran last
    } steps[] = {
        {"the sheet", [] {}, "zv_exam_sheet"},
        {"answer 1", [&] { click("LabA"); }, "zv_exam_answer"},
        {"answer 2", [&] { click("LabB"); }, "zv_exam_answer"},
        {"answer 3", [&] { click("LabA"); }, "zv_exam_answer"},
        {"the picture", [&] { click("dcButton1(5)"); }, "COMMIT"},
        {"the minute tick",
         [&] {
             ASSERT_TRUE(clockBack(125));
             for (int i = 0; i < 60; ++i) w.MyTimer_Timer();
         },
         "zv_exam_tick"},
        {"the hand-in",
         [&] {
             prompts().answer(Prompts::Answer::Yes);
             click("dcButTiJiao");
         },
         nullptr},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(soleBackend(), pid) << s.name;
        if (s.statement) {
            EXPECT_TRUE(lastStatement(pid).contains(s.statement)) << s.name;
        }
    }
    // What each step did, on the server and in the window.
    EXPECT_EQ(answerOf(1), "A");
    EXPECT_EQ(answerOf(2), "B");
    EXPECT_EQ(answerOf(3), "A");
    EXPECT_TRUE(QFile::exists(pictureFile()));
    EXPECT_EQ(text("labTime1"), "28");
    EXPECT_EQ(examinee("考毕否"), "true");
    EXPECT_EQ(text("dcButTiJiao"), "查看成绩");
    EXPECT_FALSE(prompts().texts().join("|").contains("网络")) << prompts().texts().join(" | ").toStdString();
}

// The sitting's end releases its backend: sealing, the exam door's road closing the window,
// the remote state reset, and a new sign-in whose token replaces the old one.
TEST_F(ExamSittingConnectionTest, TheSittingsEndReleasesItsBackend) {
    struct Case {
        const char* name;
        std::function<void()> end;
        bool newSitting;  // a backend of the next sitting replaces it
    } cases[] = {
        {"sealed",
         [&] {
             exam();
             prompts().answer(Prompts::Answer::Yes);
             click("dcButMyExit");
         },
         false},
        {"the remote state reset", [] { KvoSqlKu::ResetRemoteState(); }, false},
        {"another sign-in", [&] { signInExaminee("S2"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        signInExaminee();
        const qint64 pid = soleBackend();
        ASSERT_NE(pid, 0);
        c.end();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !backends().contains(pid); }, 20000));
        if (c.newSitting) {
            const qint64 next = soleBackend();
            EXPECT_NE(next, 0);
            EXPECT_NE(next, pid);
        }
        KvoSqlKaoShi::EndExamSitting();
        ASSERT_TRUE(QTest::qWaitFor([&] { return backends().isEmpty(); }, 20000));
    }
    EXPECT_TRUE(KvoSqlKaoShi::ExamToken.isEmpty());
}

// The exam door: the sign-in window, the exam window answered and left; once the door's road
// is over, the sitting's backend is gone.
TEST_F(ExamSittingConnectionTest, TheExamWindowClosingEndsTheSitting) {
    qint64 during = 0;
    QString answer;
    std::function<void()> step = [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            QTimer::singleShot(10, step);
            return;
        }
        if (auto* signIn = qobject_cast<FrmKsDengLu*>(modal)) {
            signInThroughWindow(signIn, "S1");
            QTimer::singleShot(10, step);
        } else if (auto* exam = qobject_cast<FrmKsKaoShi*>(modal)) {
            QTest::mouseClick(exam->findChild<QWidget*>("LabA"), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
            answer = answerOf(1);
            during = soleBackend();
            exam->findChild<QPushButton*>("dcButMyExit")->click();  // the prompts answer Yes: sealed
        }
    };
    QTimer::singleShot(0, step);
    FrmKsDengLu::Run(nullptr);
    EXPECT_EQ(answer, "A");
    ASSERT_NE(during, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return backends().isEmpty(); }, 20000)) << backends().size();
    EXPECT_TRUE(KvoSqlKaoShi::ExamToken.isEmpty());
}

// The server ends the sitting's backend (a restart, an administrator, a dropped network) just
// before the examinee's next action: that action still happens, on a new backend, and the
// examinee is told nothing.
TEST_F(ExamSittingConnectionTest, AnEndedBackendIsReplacedAndTheNextActionStillHappens) {
    struct Case {
        const char* name;
        std::function<void(FrmKsKaoShi&)> act;
        std::function<void()> check;
        int prompts;  // the messages the action shows when all goes well
    } cases[] = {
        {"an answer", [&](FrmKsKaoShi&) { click("LabA"); },
         [&] {
             EXPECT_EQ(answerOf(1), "A");
             EXPECT_EQ(colour(1), kAnswered);
         },
         0},
        {"a picture", [&](FrmKsKaoShi&) { click("dcButton1(5)"); }, [&] { EXPECT_TRUE(QFile::exists(pictureFile())); },
         0},
        {"the minute tick",
         [&](FrmKsKaoShi& w) {
             ASSERT_TRUE(clockBack(125));
             for (int i = 0; i < 60; ++i) w.MyTimer_Timer();
         },
         [&] { EXPECT_EQ(text("labTime1"), "28"); }, 0},
        {"the hand-in",
         [&](FrmKsKaoShi&) {
             prompts().answer(Prompts::Answer::Yes);
             click("dcButTiJiao");
         },
         [&] {
             EXPECT_EQ(examinee("考毕否"), "true");
             EXPECT_TRUE(prompts().last().text.startsWith("[考生]：S1")) << prompts().last().text.toStdString();
         },
         2},  // the question and the score report
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(prepare());
        QFile::remove(pictureFile());
        signInExaminee();
        FrmKsKaoShi& w = exam();
        const qint64 before = soleBackend();
        ASSERT_NE(before, 0);
        endBackend(before);
        const auto shown = prompts().records().size();
        c.act(w);
        c.check();
        EXPECT_EQ(prompts().records().size() - shown, static_cast<std::size_t>(c.prompts))
            << prompts().texts().join(" | ").toStdString();
        const qint64 after = soleBackend();
        EXPECT_NE(after, 0);
        EXPECT_NE(after, before);
        KvoSqlKaoShi::EndExamSitting();
    }
}

// A refusal of the server on a good connection is the answer: the answer call reports it as it
// always did, on the same backend, and the statement ran once. Only a lost connection runs a
// call again, and then once.
TEST_F(ExamSittingConnectionTest, ARefusalIsNotRepeatedOnlyALostConnectionIs) {
    signInExaminee();
    const qint64 otherRow = owner("SELECT min(主键) FROM 考题库 WHERE 考试人 = 'S2'").toLongLong();
    const qint64 ownRow = owner("SELECT 主键 FROM 考题库 WHERE 考试人 = 'S1' AND 顺序号 = 1").toLongLong();
    const qint64 pid = soleBackend();
    ASSERT_NE(pid, 0);

    // The window's answer call, refused.
    struct Refusal {
        const char* name;
        qint64 row;
        bool handIn;  // handed in first
        KvoRemoteExamSheet::AnswerResult result;
        QString error;
    } refusals[] = {
        {"another examinee's row", otherRow, false, KvoRemoteExamSheet::AnswerResult::Failed,
         QStringLiteral("你不能回答{其它考生}的测试题！")},
        {"after the hand-in", ownRow, true, KvoRemoteExamSheet::AnswerResult::HandedIn,
         KvoRemoteExamSheet::HandedInText},
    };
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.name);
        if (c.handIn) {
            ASSERT_TRUE(KvoSqlKaoShi::HandInExam(nullptr));
        }
        ExamAnswer a;
        a.主键 = c.row;
        a.考试回答 = QStringLiteral("A");
        QString error;
        EXPECT_EQ(KvoRemoteExamSheet::StoreAnswer(KvoSqlKaoShi::ExamToken, a, &error), c.result);
        EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
        EXPECT_EQ(soleBackend(), pid);
    }

    // How often a statement reached the server: the answer call behind a counter that a failed
    // transaction does not undo.
    ASSERT_TRUE(PgFixture::adminExec(
        "CREATE SEQUENCE sitting_tries; GRANT USAGE ON SEQUENCE sitting_tries TO pvn;"
        "CREATE FUNCTION sitting_answer(p_token text, p_row integer, p_answer text) RETURNS integer "
        "LANGUAGE plpgsql AS $$ BEGIN PERFORM nextval('public.sitting_tries'); "
        "RETURN (public.zv_exam_answer(p_token, p_row, p_answer)).结果; END $$;"
        "GRANT EXECUTE ON FUNCTION sitting_answer(text, integer, text) TO pvn;"));
    ASSERT_TRUE(PgFixture::adminExec("UPDATE 考生表 SET 考毕否 = false WHERE 考试人 = 'S1'"));
    const QString unknown(64, QLatin1Char('0'));
    struct Call {
        const char* name;
        QString token;
        qint64 row;
        bool endBackendFirst;
        bool ok;
        const char* sqlState;
    } calls[] = {
        {"another examinee's row", KvoSqlKaoShi::ExamToken, otherRow, false, false, "42501"},
        {"an unknown token", unknown, ownRow, false, false, nullptr},
        {"a lost connection", KvoSqlKaoShi::ExamToken, ownRow, true, true, ""},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(PgFixture::adminExec("SELECT setval('sitting_tries', 1, false)"));
        KvoSqlKaoShi::SittingQuery(c.token, "SELECT 1", {});  // the call's sitting is open
        const qint64 before = soleBackend();
        ASSERT_NE(before, 0);
        if (c.endBackendFirst) endBackend(before);
        QString sqlState;
        const db::Rows r = KvoSqlKaoShi::SittingQuery(c.token, "SELECT public.sitting_answer(?, ?, 'A')",
                                                      {c.token, c.row}, db::RemoteDb::kDefaultTimeoutSec, &sqlState);
        EXPECT_EQ(r.ok(), c.ok) << r.error().toStdString();
        if (c.sqlState) {
            EXPECT_EQ(sqlState, QString::fromLatin1(c.sqlState));
        }
        EXPECT_EQ(owner("SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM sitting_tries").toInt(), 1);
        const qint64 after = soleBackend();
        if (c.endBackendFirst) {
            EXPECT_NE(after, before);
        } else {
            EXPECT_EQ(after, before);
        }
    }
}

// The picture's call runs with its longer statement timeout; the calls after it on the same
// connection have the connection's own again, outside any transaction.
TEST_F(ExamSittingConnectionTest, ThePicturesTimeoutStaysWithItsCall) {
    signInExaminee();
    const QString token = KvoSqlKaoShi::ExamToken;
    const QString timeout = QStringLiteral("SELECT current_setting('statement_timeout')");
    const qint64 pid = soleBackend();
    ASSERT_NE(pid, 0);
    // The backend's state as the server sees it: "idle", not "idle in transaction".
    const auto state = [&] {
        return m_admin.query("SELECT state FROM pg_stat_activity WHERE pid = ?", {pid}).scalar().toString();
    };
    EXPECT_EQ(KvoSqlKaoShi::SittingQuery(token, timeout, {}, db::RemoteDb::kPictureTimeoutSec).scalar().toString(),
              "20s");
    EXPECT_EQ(KvoSqlKaoShi::SittingQuery(token, timeout, {}).scalar().toString(), "15s");
    EXPECT_EQ(state(), "idle");
    // A failed picture call leaves no transaction open either.
    EXPECT_FALSE(KvoSqlKaoShi::SittingQuery(token, "SELECT 1/0", {}, db::RemoteDb::kPictureTimeoutSec).ok());
    EXPECT_EQ(KvoSqlKaoShi::SittingQuery(token, timeout, {}).scalar().toString(), "15s");
    EXPECT_EQ(state(), "idle");
    // The picture of the window still comes.
    ExamSheetRow row;
    row.exam.主键 = owner("SELECT 主键 FROM 考题库 WHERE 考试人 = 'S1' AND 顺序号 = 5").toLongLong();
    row.question.图片 = QStringLiteral("png");
    EXPECT_EQ(KvoRemoteExamSheet::ExtractPicture(token, row, 1), pictureFile());
    EXPECT_EQ(KvoSqlKaoShi::SittingQuery(token, timeout, {}).scalar().toString(), "15s");
    EXPECT_EQ(soleBackend(), pid);
}

}  // namespace
}  // namespace exams
