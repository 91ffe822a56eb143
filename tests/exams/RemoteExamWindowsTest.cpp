// The exam sign-in and the remote exam window, offscreen against the real server: the lists,
// the password and identity steps with their messages, the administrators' doors, the exam
// on the test sheet with answers stored and scored by the server, the hand-in (and a failed
// one), the minutes by the server's clock with the forced hand-in, sealing, and the locked
// window without a sign-in.
#include "LoopbackRelay.h"
#include "RemoteExamFixture.h"
#include "WindowFixture.h"

#include "core/FailureText.h"
#include "core/KvoExamSignIn.h"
#include "exams/ExamWindows.h"
#include "exams/FrmKsDengLu.h"
#include "exams/FrmKsKaoShi.h"
#include "exams/TestSheet.h"
#include "widgets/WindowNames.h"
#include "widgets/WindowRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>

#include <optional>

using KvoSqlKaoShi::CurrentExaminee;

namespace exams {
namespace {

const QColor kAnswered(255, 192, 255), kCorrect(0, 255, 0), kWrong(255, 0, 0), kNoQuestion(128, 128, 128);

class RemoteExamWindowsTest : public WindowFixture, protected RemoteExamFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        ZV_REQUIRE_PG();
        ASSERT_TRUE(prepareServer({"S1", "S2"}));
        ASSERT_TRUE(PgFixture::adminExec("UPDATE 考生表 SET 姓名 = '李四' WHERE 考试人 = 'S2'"));
        ASSERT_TRUE(buildSets(adminToken(), {"S1", "S2"}));
        ASSERT_TRUE(PgFixture::adminExec("UPDATE 考生表 SET 姓名 = '李四' WHERE 考试人 = 'S2'"));
    }

    QString examinee(const QString& column, const QString& id = "S1") {
        return owner("SELECT " + column + "::text FROM 考生表 WHERE 考试人 = ?", {id}).toString();
    }
    bool enabled(const QString& name) { return child(name) && child(name)->isEnabled(); }
    QColor colour(int number) {
        return TestSheet::BackColor(child<QPushButton>(QStringLiteral("dcButton1(%1)").arg(number)));
    }

    // Signed in as the sign-in window leaves it.
    void signIn(const QString& id = "S1") {
        const KvoSqlKaoShi::SignInAnswer a =
            KvoSqlKaoShi::SignInExaminee("考试A", id, kExamPassword, "张三", "财务部", "12345678");
        ASSERT_EQ(a.code, 1);
        KvoSqlKaoShi::ExamSignedIn = true;
    }
    FrmKsKaoShi& exam() { return openWindow<FrmKsKaoShi>(); }
    // Saves a picture of the window, and one of the screen, into the folder ZORVIK_EXAM_SHOTS
    // names, when it is set (for a person to look at, under xvfb-run with QT_QPA_PLATFORM=xcb).
    void shot(const QString& name) {
        const QString dir = qEnvironmentVariable("ZORVIK_EXAM_SHOTS");
        if (dir.isEmpty()) return;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
        QApplication::processEvents();
        window()->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
        if (QScreen* s = QGuiApplication::primaryScreen())
            s->grabWindow(0).save(dir + QLatin1Char('/') + name + QStringLiteral("-screen.png"));
    }
};

TEST_F(RemoteExamWindowsTest, SignInStepsWithTheirMessagesThenTheExamineesRowIsStamped) {
    openWindow<FrmKsDengLu>();
    shot(QStringLiteral("signin-open"));
    EXPECT_EQ(window()->windowTitle(), "Zorvik -- 远程考试登录");
    // The one open category is chosen at once and its examinees listed.
    EXPECT_EQ(child<QComboBox>("Combo考类")->currentText(), "考试A");
    EXPECT_EQ(child<QComboBox>("Combo考试人")->count(), 2);
    EXPECT_FALSE(enabled("Text密码"));
    EXPECT_FALSE(child("dcBut管理")->isVisible());

    pick("Combo考试人", "S1");
    EXPECT_TRUE(enabled("Text密码"));
    EXPECT_TRUE(enabled("Command提取"));
    EXPECT_FALSE(enabled("Command登录"));
    type("Text密码", "11 1'111");
    click("Command提取");
    EXPECT_EQ(text("Text密码"), "111111");  // blanks and apostrophes removed before the check
    EXPECT_EQ(prompts().last().text, "密码输入错误，请重新输入！");
    EXPECT_FALSE(enabled("Command登录"));

    type("Text密码", kExamPassword);
    click("Command提取");
    EXPECT_TRUE(enabled("Command登录"));
    EXPECT_EQ(text("Command登录"), "输入并仔细核对信息后   开始远程考试");
    EXPECT_TRUE(enabled("Text姓名"));
    shot(QStringLiteral("signin"));
    type("Text姓名", "王");
    type("Text部门", "财务部");
    type("Text电话", "12345678");
    // The checks go password, name, department, telephone: a wrong password with a short name
    // is told as the password.
    type("Text密码", "135791");
    click("Command登录");
    EXPECT_EQ(prompts().last().text, "[密码]输入错误，请重新输入！");
    type("Text密码", kExamPassword);
    click("Command登录");
    EXPECT_EQ(prompts().last().text, "[姓名]输入错误！要求输入2-20位真实姓名。");
    type("Text姓名", "  王小明王小明王小明王小明王小明王小明王小明王  ");  // 25 characters
    type("Text电话", "1234");
    click("Command登录");
    EXPECT_EQ(prompts().last().text, "你的[电话号码]不能短于6位，请重新输入！");
    type("Text电话", "12345678");
    const int before = prompts().count();
    click("Command登录");
    EXPECT_EQ(prompts().count(), before) << prompts().last().text.toStdString();
    EXPECT_EQ(static_cast<QDialog*>(window())->result(), QDialog::Accepted);
    EXPECT_TRUE(KvoSqlKaoShi::ExamSignedIn);
    EXPECT_EQ(KvoSqlKaoShi::ExamToken.size(), 64);
    EXPECT_EQ(CurrentExaminee.姓名, "王小明王小明王小明王小明王小明王小明王小");
    EXPECT_EQ(examinee("姓名"), "王小明王小明王小明王小明王小明王小明王小");
    EXPECT_EQ(examinee("登录次数"), "1");
    EXPECT_NE(examinee("考试日"), "2010-01-01 00:00:00");
    EXPECT_EQ(KvoSqlKaoShi::CurrentExamCategory.多选半分, 0.5f);
}

// Failed checks of the examinee counted with the check's own (from the same address, or with the
// same device token) recorded between a check and its claim (another client guessing at the same
// moment, made here by a trigger on the claim) make the extraction and the sign-in wait: each
// says how many seconds.
TEST_F(RemoteExamWindowsTest, ChecksFailedMeanwhileMakeTheExtractionAndTheSignInWaitTheSecondsTheServerGives) {
    const auto failuresAtTheClaim = [](bool on) {
        return PgFixture::adminExec(
            on ? QStringLiteral(
                     "CREATE FUNCTION zv_test_failures_meanwhile() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                     "INSERT INTO zv_login_attempt (用户号, 种类, 成功, 已取, 地址, 设备) "
                     "SELECT NEW.用户号, NEW.种类, false, true, NEW.地址, NEW.设备 FROM generate_series(1, 6); "
                     "RETURN NEW; END $$;"
                     "CREATE TRIGGER zv_test_failures_meanwhile AFTER UPDATE OF 已取 ON zv_login_attempt FOR EACH ROW "
                     "WHEN (NEW.已取 AND NOT OLD.已取) EXECUTE FUNCTION zv_test_failures_meanwhile();")
               : QStringLiteral("DROP TRIGGER IF EXISTS zv_test_failures_meanwhile ON zv_login_attempt;"
                                "DROP FUNCTION IF EXISTS zv_test_failures_meanwhile(); DELETE FROM zv_login_attempt;"));
    };
    ASSERT_TRUE(failuresAtTheClaim(false));
    const auto off = qScopeGuard([&] { failuresAtTheClaim(false); });
    openWindow<FrmKsDengLu>();
    pick("Combo考试人", "S1");
    type("Text密码", kExamPassword);
    const QRegularExpression waitText(QStringLiteral("^此考生在别处的登录尝试失败过多，请 (\\d+) 秒后再试！$"));
    for (const char* button : {"Command提取", "Command登录"}) {
        SCOPED_TRACE(button);
        if (QString::fromUtf8(button) == "Command登录") {
            ASSERT_TRUE(failuresAtTheClaim(false));
            type("Text密码", kExamPassword);
            click("Command提取");
            ASSERT_TRUE(enabled("Command登录")) << prompts().texts().join(" | ").toStdString();
            type("Text姓名", "王小明");
            type("Text部门", "财务部");
            type("Text电话", "12345678");
        }
        ASSERT_TRUE(failuresAtTheClaim(true));
        prompts().clear();
        click(button);
        ASSERT_EQ(prompts().count(), 1) << prompts().texts().join(" | ").toStdString();
        const QRegularExpressionMatch m = waitText.match(prompts().last().text);
        ASSERT_TRUE(m.hasMatch()) << prompts().last().text.toStdString();
        EXPECT_GT(m.captured(1).toInt(), 0);
        EXPECT_LE(m.captured(1).toInt(), 300);
    }
    EXPECT_FALSE(KvoSqlKaoShi::ExamSignedIn);
}

// The identity is counted in characters, as the server counts it: a character outside the
// basic plane (two UTF-16 units) is one character. A value too short by that count is refused
// with the window's own message for it; one long enough passes; a long value is cut to 20
// characters without splitting one.
TEST_F(RemoteExamWindowsTest, IdentityChecksCountCharactersOutsideTheBasicPlaneOnce) {
    const QString wide = QString::fromUcs4(U"\U00020000");
    const QString wide2 = QString::fromUcs4(U"\U00020001");
    const struct {
        QString name, department, telephone;
        const char* said;  // nullptr: signed in
        QString stored;    // the name on the server after a sign-in
    } cases[] = {
        {wide, "财务部", "12345678", "[姓名]输入错误！要求输入2-20位真实姓名。", {}},
        {"张三", wide, "12345678", "[部门]输入错误！要求输入2-20位部门简称。", {}},
        {"张三", "财务部", wide.repeated(3), "你的[电话号码]不能短于6位，请重新输入！", {}},
        {wide + wide2, "财务部", "12345678", nullptr, wide + wide2},
        {"王" + wide.repeated(24), "财务部", "12345678", nullptr, "王" + wide.repeated(19)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said ? c.said : "signed in");
        ASSERT_TRUE(PgFixture::adminExec("UPDATE 考生表 SET 姓名 = '', 部门 = '', 电话 = '', 登录次数 = 0"));
        openWindow<FrmKsDengLu>();
        pick("Combo考试人", "S1");
        type("Text密码", kExamPassword);
        click("Command提取");
        ASSERT_TRUE(enabled("Text姓名"));
        type("Text姓名", c.name);
        type("Text部门", c.department);
        type("Text电话", c.telephone);
        prompts().clear();
        click("Command登录");
        if (c.said) {
            EXPECT_EQ(prompts().texts(), QStringList{QString::fromUtf8(c.said)});
            EXPECT_FALSE(KvoSqlKaoShi::ExamSignedIn);
            EXPECT_EQ(examinee("登录次数"), "0");
        } else {
            EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join('|').toStdString();
            EXPECT_TRUE(KvoSqlKaoShi::ExamSignedIn);
            EXPECT_EQ(text("Text姓名"), c.stored);
            EXPECT_EQ(examinee("姓名"), c.stored);
        }
        KvoSqlKaoShi::ExamSignedIn = false;
    }
    // A stored name of one such character is too short: the box opens for the name.
    ASSERT_TRUE(PgFixture::adminExec(
        QStringLiteral("UPDATE 考生表 SET 姓名 = '%1', 部门 = '财务部', 电话 = '12345678' WHERE 考试人 = 'S1'")
            .arg(wide)));
    openWindow<FrmKsDengLu>();
    pick("Combo考试人", "S1");
    type("Text密码", kExamPassword);
    click("Command提取");
    EXPECT_EQ(text("Text姓名"), wide);
    EXPECT_TRUE(enabled("Text姓名"));
    EXPECT_FALSE(enabled("Text部门"));
}

TEST_F(RemoteExamWindowsTest, AStoredIdentityIsShownFixedAndAFinishedExamOffersTheResult) {
    ASSERT_TRUE(
        PgFixture::adminExec("UPDATE 考生表 SET 部门 = '教务处', 电话 = '87654321', 考毕否 = true, 登录次数 = 2 "
                             "WHERE 考试人 = 'S2'"));
    openWindow<FrmKsDengLu>();
    pick("Combo考试人", "S2");
    type("Text密码", kExamPassword);
    click("Command提取");
    EXPECT_EQ(text("Text姓名"), "李四");
    EXPECT_FALSE(enabled("Text姓名"));
    EXPECT_FALSE(enabled("Text部门"));
    EXPECT_FALSE(enabled("Text电话"));
    EXPECT_EQ(text("Command登录"), "已完成了远程考试 --- 查看考试成绩");
    // A password changed after the identity step is refused at sign-in.
    type("Text密码", "999999");
    click("Command登录");
    EXPECT_EQ(prompts().last().text, "[密码]输入错误，请重新输入！");
    EXPECT_FALSE(KvoSqlKaoShi::ExamSignedIn);
}

TEST_F(RemoteExamWindowsTest, ACategoryDeletedBeforeTheSignInHasNoRecord) {
    openWindow<FrmKsDengLu>();
    pick("Combo考试人", "S1");
    type("Text密码", kExamPassword);
    click("Command提取");
    type("Text姓名", "张三");
    type("Text部门", "财务部");
    type("Text电话", "12345678");
    ASSERT_TRUE(PgFixture::adminExec("DELETE FROM 考类表 WHERE 考类 = '考试A'"));
    click("Command登录");
    EXPECT_EQ(prompts().last().text, "远程数据库中，无对应记录！出错了");
    EXPECT_FALSE(KvoSqlKaoShi::ExamSignedIn);
    EXPECT_EQ(examinee("登录次数"), "0");
}

TEST_F(RemoteExamWindowsTest, ALowerQuestionCountInTheExamineesRowShortensTheExam) {
    struct Case {
        int count;
        int rows;
    } cases[] = {{5, 5}, {0, 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(
            PgFixture::adminExec(QStringLiteral("UPDATE 考生表 SET 总题数 = %1 WHERE 考试人 = 'S1'").arg(c.count)));
        signIn();
        FrmKsKaoShi& w = exam();
        EXPECT_EQ(w.Sheet().SheetRowCount(), c.rows) << c.count;
        if (c.rows == 0) {
            EXPECT_EQ(prompts().last().text, "此考生的远程【考题库】中无相关试题，请通知管理员，重新设置考生数据！");
            EXPECT_FALSE(enabled("dcButTiJiao"));
        } else {
            EXPECT_TRUE(enabled(QStringLiteral("dcButton1(%1)").arg(c.rows)));
            EXPECT_FALSE(enabled(QStringLiteral("dcButton1(%1)").arg(c.rows + 1)));
        }
    }
}

// The rows are fixed when the window opens the sheet: an administrator's lower 总题数 after the
// sign-in changes neither a re-read after a refused answer nor the hand-in and its result view.
TEST_F(RemoteExamWindowsTest, ALowerCountSetAfterTheSignInKeepsTheSheetThroughAReReadAndTheHandIn) {
    signIn();
    FrmKsKaoShi& w = exam();
    ASSERT_EQ(w.Sheet().SheetRowCount(), 12);
    const qint64 key = owner("SELECT 主键 FROM 考生表 WHERE 考试人 = 'S1'").toLongLong();
    db::RemoteDb pvn(PgFixture::conninfo());
    ASSERT_TRUE(pvn.query("SELECT zv_exam_examinee_update(?, ?, '总题数', '5')", {adminToken(), key}).ok())
        << pvn.lastError().toStdString();

    // Another call of the examinee in progress refuses the answer; once it ends, the window
    // reads the set again: the same 12 rows.
    db::RemoteDb held(PgFixture::adminConninfo());
    ASSERT_TRUE(held.begin());
    ASSERT_TRUE(held.query("SELECT pg_advisory_xact_lock(zv_exam_turn_class(), ?)", {key}).ok())
        << held.lastError().toStdString();
    prompts().whileOpen([&](const Prompts::ScriptedPrompts::Record& r) {
        if (r.text.startsWith("考试过程中")) held.rollback();
    });
    click("LabA");
    ASSERT_EQ(prompts().count(), 1) << prompts().texts().join(" | ").toStdString();
    EXPECT_TRUE(prompts().last().text.startsWith("考试过程中，因多次修改同一道试题的数据"))
        << prompts().last().text.toStdString();
    EXPECT_EQ(w.Sheet().SheetRowCount(), 12);
    EXPECT_TRUE(enabled("dcButton1(12)"));

    // Question 1 right, question 2 wrong, then the hand-in.
    click("LabA");
    click("LabB");
    prompts().answer(Prompts::Answer::Yes);
    click("dcButTiJiao");
    const QStringList texts = prompts().texts();
    EXPECT_TRUE(texts.last().startsWith("[考生]：S1")) << texts.join(" | ").toStdString();
    for (const QString& t : texts) EXPECT_FALSE(t.startsWith("网络出错误了")) << t.toStdString();
    EXPECT_EQ(prompts().count(), 3) << texts.join(" | ").toStdString();  // refused answer, confirmation, report
    EXPECT_EQ(text("dcButTiJiao"), "查看成绩");
    EXPECT_EQ(w.Sheet().SheetRowCount(), 12);
    EXPECT_EQ(colour(1), kCorrect);
    EXPECT_EQ(colour(2), kWrong);
    EXPECT_EQ(colour(3), kWrong);  // not answered
    click("dcButton1(2)");
    EXPECT_EQ(text("lblLabels(18)"), "A");
    EXPECT_EQ(text("ButHuiDa"), "[A]  下一题");
}

TEST_F(RemoteExamWindowsTest, AdministratorsSeeTheirDoorsDisabledUntilThoseWindowsExist) {
    KvoMain::CurrentUser.用户号 = KvoMain::SuperAdminId();
    KvoMain::CurrentUser.信誉度 = 9;
    openWindow<FrmKsDengLu>();
    shot(QStringLiteral("signin-admin"));
    for (const char* door : {"dcBut管理", "dcBut考类", "dcBut考生"}) {
        auto* b = child<QPushButton>(QString::fromUtf8(door));
        EXPECT_TRUE(b->isVisible()) << door;
        if (!WindowRegistry::IsAvailable(b->objectName() == "dcBut管理"   ? "FrmKvoSQL"
                                         : b->objectName() == "dcBut考类" ? "FrmKsLeibie"
                                                                          : "FrmKsKaoSheng")) {
            EXPECT_FALSE(b->isEnabled()) << door;
            EXPECT_EQ(b->toolTip(), WindowRegistry::NotAvailableTip) << door;
        }
    }
    // A built-in id below level 8 sees none of them.
    KvoMain::CurrentUser.信誉度 = 7;
    openWindow<FrmKsDengLu>();
    EXPECT_FALSE(child("dcBut管理")->isVisible());
    EXPECT_FALSE(child("dcBut考类")->isVisible());
}

// The tab key takes the steps in the order the window shows them, then the buttons along the
// bottom edge.
TEST_F(RemoteExamWindowsTest, TheSignInsTabOrderFollowsItsSteps) {
    openWindow<FrmKsDengLu>();
    QStringList order;
    for (QWidget* w = window()->nextInFocusChain(); w != window(); w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && !w->objectName().isEmpty() && w->parentWidget() == window())
            order << w->objectName();
    EXPECT_EQ(order, (QStringList{"Combo考类", "Combo考试人", "Text密码", "Command提取", "Text姓名", "Text部门",
                                  "Text电话", "Command登录", "dcBut管理", "dcBut考类", "dcBut考生", "dcBu查询",
                                  "dcBut帮助", "dcBut退出"}));
}

// With every window there, the doors follow the signed-in user: shown to an exam administrator
// (a built-in id from level 8) and hidden from anyone else; the categories' door open to the top
// administrator only; a click opens the door's window or says why not.
TEST_F(RemoteExamWindowsTest, TheAdministratorsDoorsFollowWhoIsSignedIn) {
    const QString windows[] = {WindowName::FrmKvoSQL, WindowName::FrmKsLeibie, WindowName::FrmKsKaoSheng};
    const bool examWindows = WindowRegistry::IsAvailable(WindowName::FrmKsLeibie);
    QStringList opened;
    for (const QString& name : windows) WindowRegistry::Register(name, [&opened, name](QWidget*) { opened << name; });
    const auto restore = qScopeGuard([&] {
        for (const QString& name : windows) WindowRegistry::Unregister(name);
        if (examWindows) RegisterExamWindows();
    });
    const char* const doors[] = {"dcBut管理", "dcBut考类", "dcBut考生", "dcBu查询"};
    const struct {
        QString user;
        int level;
        bool shown;
        bool categoriesOpen;
        QStringList opens;   // what clicks on the open doors of the SQL tool, categories, examinees open
        QString sqlRefusal;  // the SQL tool's message, when the click is refused
    } cases[] = {
        {KvoMain::SuperAdminId(),
         9,
         true,
         true,
         {WindowName::FrmKvoSQL, WindowName::FrmKsLeibie, WindowName::FrmKsKaoSheng},
         {}},
        {KvoMain::SuperAdminId(),
         8,
         true,
         true,
         {WindowName::FrmKvoSQL, WindowName::FrmKsLeibie, WindowName::FrmKsKaoSheng},
         {}},
        {KvoMain::AdminId(), 9, true, false, {WindowName::FrmKsKaoSheng}, QStringLiteral("你权力不足！")},
        {KvoMain::SuperAdminId(), 7, false, false, {}, {}},
        {QStringLiteral("普通用户"), 9, false, false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.user + QStringLiteral(" level %1").arg(c.level)).toStdString());
        KvoMain::CurrentUser.用户号 = c.user;
        KvoMain::CurrentUser.信誉度 = c.level;
        opened.clear();
        const int prompted = prompts().count();
        openWindow<FrmKsDengLu>();
        for (const char* door : doors) {
            auto* b = child<QPushButton>(QString::fromUtf8(door));
            EXPECT_EQ(b->isVisible(), c.shown) << door;
            const bool open = c.shown && (b->objectName() != "dcBut考类" || c.categoriesOpen);
            EXPECT_EQ(b->isEnabled(), open) << door;
            if (open && b->objectName() != "dcBu查询") click(b);
        }
        EXPECT_EQ(opened, c.opens);
        if (c.sqlRefusal.isEmpty()) {
            EXPECT_EQ(prompts().count(), prompted);
        } else {
            ASSERT_EQ(prompts().count(), prompted + 1);
            EXPECT_EQ(prompts().last().text, c.sqlRefusal);
        }
    }
}

TEST_F(RemoteExamWindowsTest, TheExamIsAnsweredOnTheSheetAndHandedInOnTheServer) {
    signIn();
    FrmKsKaoShi& w = exam();
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w.windowTitle(), "Zorvik ---- 考号：S1     姓名：张三");
    EXPECT_EQ(text("dcButTiJiao"), "提交试卷");
    EXPECT_EQ(text("dcButMyExit"), "封卷再考");
    EXPECT_EQ(w.Sheet().SheetRowCount(), 12);
    EXPECT_EQ(colour(13), kNoQuestion);
    EXPECT_FALSE(enabled("dcButton1(13)"));
    EXPECT_EQ(text("labTime1"), "30");
    EXPECT_TRUE(text("lblLabels(18)").isEmpty());  // no key while the exam is open

    // Question 1 is true/false (key A): its first tick answers it.
    click("LabA");
    EXPECT_EQ(colour(1), kAnswered);
    EXPECT_EQ(w.Sheet().Position(), 2);
    EXPECT_EQ(owner("SELECT 考试回答 FROM 考题库 WHERE 考试人 = 'S1' AND 顺序号 = 1").toString(), "A");
    EXPECT_FLOAT_EQ(
        static_cast<float>(owner("SELECT 考试得分 FROM 考题库 WHERE 考试人 = 'S1' AND 顺序号 = 1").toDouble()), 1.0f);
    // The remote labels: the points in (22), the answer's points and time in the hidden frame;
    // the server keeps the answer's points until the hand-in, and no question number is shown.
    EXPECT_EQ(text("lblLabels(22)"), "1");
    EXPECT_EQ(text("lblLabels(11)"), "2");
    w.Sheet().MoveTo(1);
    w.Sheet().ShowQuestion();
    EXPECT_EQ(text("lblLabels(16)"), "0");
    EXPECT_TRUE(text("lblLabels(9)").isEmpty());
    EXPECT_TRUE(text("lblLabels(10)").isEmpty());
    EXPECT_EQ(text("lblLabels(13)"), "考试A");
    EXPECT_FALSE(text("lblLabels(19)").startsWith("2010"));
    w.Sheet().MoveTo(2);
    w.Sheet().ShowQuestion();
    // Question 2 answered wrong.
    click("LabB");
    shot(QStringLiteral("exam-open"));
    EXPECT_EQ(owner("SELECT 考试得分 FROM 考题库 WHERE 考试人 = 'S1' AND 顺序号 = 2").toDouble(), 0.0);

    prompts().answer(Prompts::Answer::Yes);
    click("dcButTiJiao");
    const QStringList texts = prompts().texts();
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts[texts.size() - 2], "请确认是否【提交所有答案】，完成本次远程考试？");
    EXPECT_TRUE(texts.last().startsWith("[考生]：S1")) << texts.last().toStdString();
    EXPECT_TRUE(texts.last().endsWith("折算为百分制后，[实际得分] = 4.55 分。")) << texts.last().toStdString();
    EXPECT_EQ(text("dcButTiJiao"), "查看成绩");
    EXPECT_EQ(text("dcButMyExit"), "退出");
    EXPECT_EQ(examinee("考毕否"), "true");
    EXPECT_EQ(colour(1), kCorrect);
    EXPECT_EQ(colour(2), kWrong);
    // The keys and the points came with the hand-in: the result view shows them.
    click("dcButton1(1)");
    EXPECT_EQ(text("lblLabels(16)"), "1");
    EXPECT_FALSE(text("lblLabels(9)").isEmpty());
    click("dcButton1(2)");
    EXPECT_EQ(text("lblLabels(18)"), "A");
    EXPECT_EQ(text("ButHuiDa"), "[A]  下一题");
    shot(QStringLiteral("exam-result"));
    // The report again from the result view.
    click("dcButTiJiao");
    EXPECT_TRUE(prompts().last().text.startsWith("[考生]：S1"));
}

TEST_F(RemoteExamWindowsTest, AFailedHandInIsReportedAndTheExamStaysOpen) {
    signIn();
    exam();
    ASSERT_TRUE(PgFixture::adminExec("DELETE FROM zv_exam_session"));  // the server no longer knows the token
    prompts().answer(Prompts::Answer::Yes);
    click("dcButTiJiao");
    // The server did not take the hand-in: a failure of the remote database, with its reason.
    EXPECT_EQ(prompts().last().text,
              KvoSqlKu::RemoteErrorText + QStringLiteral("\r\n\r\n考试登录已失效，请重新登录。"));
    EXPECT_EQ(text("dcButTiJiao"), "提交试卷");
    EXPECT_EQ(examinee("考毕否"), "false");
}

TEST_F(RemoteExamWindowsTest, AnAnswerTheServerRefusesLeavesTheQuestionAsItWas) {
    signIn();
    FrmKsKaoShi& w = exam();
    const QColor before = colour(1);
    ASSERT_TRUE(PgFixture::adminExec("DELETE FROM zv_exam_session"));
    click("LabA");
    // One box for the click: the set read again after it fails as well, and is not told again.
    const auto& records = prompts().records();
    ASSERT_EQ(records.size(), 1u) << prompts().texts().join(" | ").toStdString();
    EXPECT_TRUE(records[0].text.startsWith("考试过程中，因多次修改同一道试题的数据，现需要重新提取远程数据！"));
    EXPECT_EQ(records[0].title, "重新提取数据");
    EXPECT_TRUE(child<QLabel>("LabAok")->isHidden());
    EXPECT_EQ(colour(1), before);
    EXPECT_EQ(w.Sheet().Position(), 1);
    EXPECT_TRUE(owner("SELECT 考试回答 FROM 考题库 WHERE 考试人 = 'S1' AND 顺序号 = 1").toString().isEmpty());
}

// The question's row held by an administrator's open transaction: the answer gives up at the
// answer's lock bound (the server's lock wait, not its statement bound) and the window says so
// as for any answer the server did not store.
TEST_F(RemoteExamWindowsTest, AnAnswerToAHeldRowFailsAtTheLockBoundWithTheReloadMessage) {
    signIn();
    FrmKsKaoShi& w = exam();
    const QColor before = colour(1);
    const qint64 row = owner("SELECT 主键 FROM 考题库 WHERE 考试人 = 'S1' AND 顺序号 = 1").toLongLong();
    db::RemoteDb holder(PgFixture::adminConninfo());
    ASSERT_TRUE(holder.begin());
    ASSERT_EQ(holder.query("SELECT 1 FROM 考题库 WHERE 主键 = ? FOR UPDATE", {row}).size(), 1u);
    click("LabA");
    ASSERT_TRUE(holder.commit());
    const auto& records = prompts().records();
    ASSERT_GE(records.size(), 1u);
    EXPECT_TRUE(records[0].text.startsWith("考试过程中，因多次修改同一道试题的数据，现需要重新提取远程数据！"))
        << records[0].text.toStdString();
    EXPECT_TRUE(records[0].text.endsWith(FailureText::KnownReason(FailureText::Kind::LockTimeout)))
        << records[0].text.toStdString();
    EXPECT_EQ(records[0].title, "重新提取数据");
    EXPECT_EQ(colour(1), before);
    EXPECT_EQ(w.Sheet().Position(), 1);
    EXPECT_TRUE(owner("SELECT 考试回答 FROM 考题库 WHERE 主键 = ?", {row}).toString().isEmpty());
}

TEST_F(RemoteExamWindowsTest, AnAnswerPastTheTimeIsRefusedAndTheResultIsShown) {
    signIn();
    exam();
    ASSERT_TRUE(
        PgFixture::adminExec("UPDATE 考生表 SET 计时起点 = 计时起点 - interval '31 minutes' WHERE 考试人 = 'S1'"));
    click("LabA");
    EXPECT_EQ(prompts().last().text, "考试时间已用完，已完成强制交卷！");
    // The score report comes first, as the minute tick shows it.
    const QStringList texts = prompts().texts();
    ASSERT_GE(texts.size(), 2);
    EXPECT_TRUE(texts[texts.size() - 2].startsWith("[考生]：S1")) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts[texts.size() - 2].contains("总题数：12")) << texts[texts.size() - 2].toStdString();
    // The window turns to the result view once the message is through (a queued call).
    EXPECT_TRUE(QTest::qWaitFor([this] { return text("dcButTiJiao") == "查看成绩"; }, 60000));
    EXPECT_EQ(text("dcButTiJiao"), "查看成绩");
    EXPECT_EQ(colour(1), kWrong);
    EXPECT_EQ(text("lblLabels(18)"), "A");
}

TEST_F(RemoteExamWindowsTest, TheServersMinutesAreShownAndTheTimeUsedUpHandsIn) {
    signIn();
    FrmKsKaoShi& w = exam();
    ASSERT_TRUE(
        PgFixture::adminExec("UPDATE 考生表 SET 计时起点 = 计时起点 - interval '125 seconds' WHERE 考试人 = 'S1'"));
    for (int i = 0; i < 59; ++i) w.MyTimer_Timer();
    EXPECT_EQ(text("labTime1"), "30");  // nothing asked before the minute is full
    w.MyTimer_Timer();
    EXPECT_EQ(text("labTime1"), "28");
    ASSERT_TRUE(
        PgFixture::adminExec("UPDATE 考生表 SET 计时起点 = 计时起点 - interval '29 minutes' WHERE 考试人 = 'S1'"));
    // The mode of the window while each box is open: the report comes before the result view,
    // the forced hand-in's message after it.
    QStringList modeDuringBox;
    prompts().whileOpen([&](const Prompts::ScriptedPrompts::Record&) { modeDuringBox << text("dcButTiJiao"); });
    for (int i = 0; i < 60; ++i) w.MyTimer_Timer();
    prompts().whileOpen({});
    EXPECT_EQ(prompts().last().text, "考试时间已用完，已完成强制交卷！");
    // The report of the hand-in the tick forced, read once the tick had committed.
    const QStringList texts = prompts().texts();
    ASSERT_GE(texts.size(), 2);
    EXPECT_TRUE(texts[texts.size() - 2].startsWith("[考生]：S1")) << texts.join(" | ").toStdString();
    EXPECT_EQ(modeDuringBox, QStringList({"提交试卷", "查看成绩"}));
    EXPECT_EQ(text("dcButTiJiao"), "查看成绩");
    EXPECT_EQ(examinee("考毕否"), "true");
}

// The score box stays open past the next minute: the minutes stopped before it was shown, so
// no tick asks the server and no forced hand-in is reported after the normal one. Nothing has
// the focus (the examinee clicked elsewhere): the box belongs to the exam window, which stays
// on top, not to no window behind it.
TEST_F(RemoteExamWindowsTest, TheScoreBoxBelongsToTheExamWindowAndTheMinutesStopBeforeIt) {
    signIn();
    FrmKsKaoShi& w = exam();
    auto* timer = w.findChild<QTimer*>("MyTimer");
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(timer->isActive());
    // The time would be used up at the next minute, were it still counted.
    ASSERT_TRUE(
        PgFixture::adminExec("UPDATE 考生表 SET 计时起点 = 计时起点 - interval '29 minutes 30 seconds' "
                             "WHERE 考试人 = 'S1'"));
    QApplication::setActiveWindow(nullptr);

    bool reportSeen = false, countingDuringReport = true;
    QObject* reportOwner = nullptr;
    prompts().answer(Prompts::Answer::Yes);
    prompts().whileOpen([&](const Prompts::ScriptedPrompts::Record& r) {
        if (!r.text.startsWith("[考生]：S1")) return;
        reportSeen = true;
        reportOwner = r.owner;
        countingDuringReport = timer->isActive();
        for (int i = 0; i < 150; ++i) w.MyTimer_Timer();  // two and a half minutes of ticks
    });
    click("dcButTiJiao");

    ASSERT_TRUE(reportSeen);
    EXPECT_EQ(reportOwner, &w);
    EXPECT_FALSE(countingDuringReport);
    EXPECT_FALSE(prompts().texts().contains("考试时间已用完，已完成强制交卷！"))
        << prompts().texts().join(" | ").toStdString();
    EXPECT_TRUE(prompts().last().text.startsWith("[考生]：S1"));
    EXPECT_EQ(text("dcButTiJiao"), "查看成绩");
    EXPECT_FALSE(timer->isActive());
    // The confirmation before it belongs to the same window.
    EXPECT_EQ(prompts().records().front().owner, &w);
}

// An exam handed in outside the window's own hand-in is shown in the result view at
// the next minute, without the forced hand-in's message.
TEST_F(RemoteExamWindowsTest, AnExamHandedInElsewhereIsNotReportedAsForced) {
    signIn();
    FrmKsKaoShi& w = exam();
    QString report;
    ASSERT_TRUE(KvoSqlKaoShi::HandInExam(&report));
    ASSERT_FALSE(report.isEmpty());
    ASSERT_TRUE(
        PgFixture::adminExec("UPDATE 考生表 SET 计时起点 = 计时起点 - interval '31 minutes' WHERE 考试人 = 'S1'"));
    for (int i = 0; i < 60; ++i) w.MyTimer_Timer();
    EXPECT_EQ(text("dcButTiJiao"), "查看成绩");
    EXPECT_FALSE(prompts().texts().contains("考试时间已用完，已完成强制交卷！"))
        << prompts().texts().join(" | ").toStdString();
}

TEST_F(RemoteExamWindowsTest, SealingCountsTheUnfinishedMinuteOnTheServer) {
    signIn();
    exam();
    prompts().answer(Prompts::Answer::No);
    click("dcButMyExit");
    EXPECT_TRUE(window()->isVisible());
    prompts().answer(Prompts::Answer::Yes);
    click("dcButMyExit");
    EXPECT_EQ(prompts().last().text, "请确认，是否要封卷，有时间再来考试？");
    EXPECT_FALSE(window()->isVisible());
    EXPECT_EQ(examinee("已用分钟"), "1");
    EXPECT_EQ(examinee("计时起点"), "");
}

// The road the exam door opens: the registered sign-in window, then, once signed in, the exam
// window, each modal; the examinee seals the exam and is back where the door was.
TEST_F(RemoteExamWindowsTest, TheExamDoorLeadsThroughTheSignInToTheExamWindow) {
    RegisterExamWindows();
    QStringList seen;
    std::function<void()> step = [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            QTimer::singleShot(10, step);
            return;
        }
        if (auto* signIn = qobject_cast<FrmKsDengLu*>(modal)) {
            seen << signIn->windowTitle();
            auto* examinee = signIn->findChild<QComboBox*>("Combo考试人");
            examinee->setCurrentIndex(examinee->findText("S1"));
            emit examinee->activated(examinee->currentIndex());
            signIn->findChild<QLineEdit*>("Text密码")->setText(kExamPassword);
            signIn->findChild<QPushButton*>("Command提取")->click();
            signIn->findChild<QLineEdit*>("Text姓名")->setText("张三");
            signIn->findChild<QLineEdit*>("Text部门")->setText("财务部");
            signIn->findChild<QLineEdit*>("Text电话")->setText("12345678");
            signIn->findChild<QPushButton*>("Command登录")->click();
            QTimer::singleShot(10, step);
        } else if (auto* exam = qobject_cast<FrmKsKaoShi*>(modal)) {
            seen << exam->windowTitle() << QString::number(exam->Sheet().SheetRowCount());
            exam->findChild<QPushButton*>("dcButMyExit")->click();  // the prompts answer Yes: sealed
        }
    };
    QTimer::singleShot(0, step);
    ASSERT_TRUE(WindowRegistry::Open(QStringLiteral("FrmKsDengLu"), nullptr));
    EXPECT_EQ(seen, (QStringList{"Zorvik -- 远程考试登录", "Zorvik ---- 考号：S1     姓名：张三", "12"}));
    EXPECT_EQ(examinee("登录次数"), "1");
    EXPECT_EQ(examinee("已用分钟"), "1");
    WindowRegistry::Unregister(QStringLiteral("FrmKsDengLu"));
    WindowRegistry::Unregister(QStringLiteral("FrmKaoShi"));
}

// The server goes away in the middle of the exam (the network between them is cut): each step
// the examinee takes says so in one box, in Chinese, after the program's lead, and nothing on the
// sheet looks stored that the server did not take. Once the network is back the same answer is
// stored.
TEST_F(RemoteExamWindowsTest, WithTheServerGoneMidExamEachStepSaysSoOnceAndNoAnswerLooksStored) {
    const QRegularExpressionMatch port = QRegularExpression("\\bport=(\\d+)").match(PgFixture::adminConninfo());
    ASSERT_TRUE(port.hasMatch());
    std::optional<LoopbackRelay> relay(std::in_place, "127.0.0.2", "127.0.0.2", port.captured(1).toInt());
    ASSERT_GT(relay->port(), 0);
    const QString direct = KvoBiaoZhun::ChosenServer();
    KvoBiaoZhun::SetChosenServer(relay->conninfo(direct));
    signIn();
    FrmKsKaoShi& w = exam();
    ASSERT_EQ(w.Sheet().SheetRowCount(), 12);
    int typedRow = 0;
    for (int i = 1; i <= 12 && !typedRow; ++i)
        if (w.Sheet().RowAt(i)->question.type() == 14) typedRow = i;
    ASSERT_GT(typedRow, 0);
    const QColor before = colour(1);
    relay.reset();  // the network is cut: the relayed connections close, nothing listens there

    const auto tickShown = [this] {
        QString shown;
        for (const QChar c : QStringLiteral("ABCDE"))
            if (!child<QLabel>(QStringLiteral("Lab") + c + QStringLiteral("ok"))->isHidden()) shown += c;
        return shown;
    };
    const auto isChinese = [](const QString& text) {
        for (const QChar c : text)
            if (c.unicode() < 0x80 && c.isLetter()) return false;
        return true;
    };
    const QString lost = FailureText::KnownReason(FailureText::Kind::Lost);
    const QString refused = FailureText::KnownReason(FailureText::Kind::Refused);
    const struct {
        const char* step;
        int position;  // the question answered
        std::function<void()> take;
        const char* answerShown;  // what the answer controls show after the box
    } steps[] = {
        {"a tick that answers", 1, [this] { click("LabA"); }, ""},
        {"a typed answer", typedRow,
         [this] {
             child<QLineEdit>("TextHuiDa")->setText(QStringLiteral("42"));
             click("ButHuiDa");
         },
         ""},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        w.Sheet().MoveTo(step.position);
        w.Sheet().ShowQuestion();
        prompts().clear();
        QString shownDuringBox = QStringLiteral("?");
        prompts().whileOpen([&](const Prompts::ScriptedPrompts::Record&) {
            shownDuringBox = tickShown() + child<QLineEdit>("TextHuiDa")->text();
        });
        const int position = w.Sheet().Position();
        step.take();
        prompts().whileOpen({});
        ASSERT_EQ(prompts().count(), 1) << prompts().texts().join(" | ").toStdString();
        const QString said = prompts().last().text;
        EXPECT_TRUE(said.startsWith(KvoSqlKu::RemoteErrorText)) << said.toStdString();
        EXPECT_TRUE(said.contains("本题的回答没有得到服务器的确认")) << said.toStdString();
        EXPECT_TRUE(said.endsWith(lost) || said.endsWith(refused)) << said.toStdString();
        EXPECT_TRUE(isChinese(said)) << said.toStdString();
        // The mark is off while the box is open and after it; the question stays.
        EXPECT_EQ(shownDuringBox, QString::fromUtf8(step.answerShown));
        EXPECT_EQ(tickShown() + child<QLineEdit>("TextHuiDa")->text(), QString::fromUtf8(step.answerShown));
        EXPECT_EQ(w.Sheet().Position(), position);
        EXPECT_TRUE(w.Sheet().Current()->exam.考试回答.isEmpty());
    }
    EXPECT_EQ(colour(1), before);
    EXPECT_EQ(owner("SELECT count(*) FROM 考题库 WHERE 考试人 = 'S1' AND 考试回答 > ''").toInt(), 0);

    // The minute: the connection's lead with the reason, once; the minutes shown stay.
    prompts().clear();
    for (int i = 0; i < 60; ++i) w.MyTimer_Timer();
    ASSERT_EQ(prompts().count(), 1) << prompts().texts().join(" | ").toStdString();
    EXPECT_TRUE(prompts().last().text.startsWith(KvoSqlKu::RemoteErrorText));
    EXPECT_TRUE(isChinese(prompts().last().text)) << prompts().last().text.toStdString();
    EXPECT_EQ(text("labTime1"), "30");
    // The hand-in: the same lead; the exam stays open.
    prompts().clear();
    prompts().answer(Prompts::Answer::Yes);
    click("dcButTiJiao");
    ASSERT_EQ(prompts().count(), 2) << prompts().texts().join(" | ").toStdString();
    EXPECT_TRUE(prompts().last().text.startsWith(KvoSqlKu::RemoteErrorText)) << prompts().last().text.toStdString();
    EXPECT_TRUE(isChinese(prompts().last().text)) << prompts().last().text.toStdString();
    EXPECT_EQ(text("dcButTiJiao"), "提交试卷");

    // The network is back (the exam's calls go to the server it signed in on): the same tick
    // is stored.
    KvoBiaoZhun::SetChosenServer(direct);
    KvoExamSignIn::ExamServer = direct;
    prompts().clear();
    w.Sheet().MoveTo(1);
    w.Sheet().ShowQuestion();
    click("LabA");
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join(" | ").toStdString();
    EXPECT_EQ(colour(1), kAnswered);
    EXPECT_EQ(owner("SELECT 考试回答 FROM 考题库 WHERE 考试人 = 'S1' AND 顺序号 = 1").toString(), "A");
}

TEST_F(RemoteExamWindowsTest, WithoutASignInTheWindowIsLocked) {
    exam();
    shot(QStringLiteral("exam-locked"));
    EXPECT_FALSE(enabled("dcButTiJiao"));
    EXPECT_EQ(text("dcButMyExit"), "退出");
    EXPECT_FALSE(enabled("cmdNext"));
}

}  // namespace
}  // namespace exams
