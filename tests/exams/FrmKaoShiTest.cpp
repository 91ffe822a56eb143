// The local mock-test window on a drawn test, offscreen, through the controls a learner
// touches: answering each type, the number buttons' colours, the minute counting and the
// forced hand-in, the score report, sealing and leaving, reopening a test half done.
#include "CaptionFit.h"
#include "ExamsFixture.h"

#include "exams/FrmKaoShi.h"
#include "exams/TestSheet.h"
#include "widgets/KvoPicGif.h"
#include "widgets/RichTextBox.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

using KvoMain::CurrentUser;

namespace exams {
namespace {

// The legend's colours by state.
const QColor kUnanswered(72, 155, 255), kAnswered(255, 128, 255), kMarked(0, 0, 255), kCorrect(0, 255, 0),
    kWrong(255, 0, 0), kNoQuestion(128, 128, 128);

class FrmKaoShiTest : public ExamsFixture {
protected:
    FrmKaoShi& open() {
        FrmKaoShi& w = openWindow<FrmKaoShi>();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        return w;
    }
    FrmKaoShi& test() { return static_cast<FrmKaoShi&>(*m_window); }
    TestSheet& sheet() { return test().Sheet(); }

    bool shown(const QString& name) {
        QWidget* w = child(name);
        return w && w->isVisible();
    }
    QColor colour(int number) {
        auto* b = child<QPushButton>(QStringLiteral("dcButton1(%1)").arg(number));
        return b ? TestSheet::BackColor(b) : QColor();
    }
    // The ticked choices shown, as letters, a cross as "x" after its letter.
    QString ticks() {
        QString out;
        for (const QChar c : QStringLiteral("ABCDE")) {
            auto* tick = child<QLabel>(QStringLiteral("Lab") + c + QStringLiteral("ok"));
            if (tick && tick->isVisible()) out += tick->text() == QStringLiteral("√") ? QString(c) : QString(c) + "x";
        }
        return out;
    }
    QString questionId() { return sheet().Current() ? sheet().Current()->question.发表号 : QString(); }
    // Moves to the question by its number button.
    void go(int number) { click(QStringLiteral("dcButton1(%1)").arg(number)); }
    int positionOf(const QString& id) {
        for (int i = 1; i <= sheet().SheetRowCount(); ++i)
            if (sheet().RowAt(i)->question.发表号 == id) return i;
        ADD_FAILURE() << "no question " << id.toStdString();
        return 0;
    }
    void goTo(const QString& id) {
        go(positionOf(id));
        EXPECT_EQ(questionId(), id);
    }
    QStringList messages() { return m_prompts->texts(); }
};

TEST_F(FrmKaoShiTest, OpensADrawnTestWithItsButtonsTimeAndFirstQuestion) {
    drawTest(120);
    setUser("已用分钟 = 12");
    open();
    EXPECT_EQ(test().windowTitle(), "Zorvik --- 根据用户自定义的选择条件进行模拟测试");
    EXPECT_EQ(sheet().SheetRowCount(), 120);
    EXPECT_EQ(text("dcButTiJiao"), "提交试卷");
    EXPECT_EQ(text("dcButMyExit"), "封卷再考");
    EXPECT_EQ(text("labTime1"), "78");
    EXPECT_EQ(text("labTime2"), "90");
    // Grouped by type: the eleven true/false questions first.
    EXPECT_EQ(questionId(), "q001");
    EXPECT_EQ(text("lblLabels(11)"), "1");
    EXPECT_EQ(text("CmdBiaoJi"), "标记 1");
    EXPECT_EQ(sheet().RowAt(12)->question.性质, "2");
    EXPECT_EQ(sheet().RowAt(120)->question.性质, "15");
    for (int i : {1, 60, 120}) EXPECT_EQ(colour(i), kUnanswered) << i;
    EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
    EXPECT_TRUE(child<QTimer>("MyTimer")->isActive());

    // A smaller test leaves the remaining buttons greyed and disabled; a current paper names
    // the caption.
    run("DELETE FROM 考题库 WHERE 发表号 > 'q100'");
    run("INSERT INTO 试卷库 (编号, 名称, 用户号, 排序) VALUES ('P1', '期中考试', '单机用户', 0)");
    setUser("试卷号 = 'P1'");
    open();
    EXPECT_EQ(test().windowTitle(), "Zorvik --- 当前试卷集 ：《 期中考试 》");
    EXPECT_EQ(colour(100), kUnanswered);
    EXPECT_EQ(colour(101), kNoQuestion);
    EXPECT_FALSE(child("dcButton1(101)")->isEnabled());
    EXPECT_TRUE(child("dcButton1(100)")->isEnabled());
}

TEST_F(FrmKaoShiTest, EachTypeIsAnsweredScoredStoredAndCounted) {
    drawTest(120);  // q001 to q011 are the first question of each drawn type
    open();
    // True/false: the first tick answers it (the key is A) and moves on.
    goTo("q001");
    click("LabB");
    EXPECT_EQ(examRow("q001"), "B|0|");
    EXPECT_EQ(counters("q001"), "1/0");
    EXPECT_EQ(colour(positionOf("q001")), kAnswered);
    EXPECT_EQ(sheet().Position(), positionOf("q001") + 1);
    // Single choice by a click on the choice's text: right.
    goTo("q002");
    child<RichTextBox>("RichTextBox3")->Click();
    EXPECT_EQ(examRow("q002"), "B|1|");
    EXPECT_EQ(counters("q002"), "1/1");
    // Multiple choice of five (key ABD): two right ticks wait for the submit button.
    goTo("q006");
    click("LabA");
    EXPECT_EQ(ticks(), "A");
    child<RichTextBox>("RichTextBox2")->Click();  // a click on the choice's text unticks it
    EXPECT_EQ(ticks(), "");
    click("LabA");
    click("LabB");
    EXPECT_EQ(ticks(), "AB");
    EXPECT_EQ(questionId(), "q006");
    EXPECT_EQ(text("ButHuiDa"), "提交此回答");
    click("ButHuiDa");
    EXPECT_EQ(examRow("q006"), "AB|1|");  // 2 options x 0.5
    EXPECT_EQ(counters("q006"), "1/0");
    // Multiple choice of four (key BC): the fourth tick submits by itself, and scores 0.
    goTo("q007");
    for (const char* l : {"LabA", "LabB", "LabC", "LabD"}) click(l);
    EXPECT_EQ(examRow("q007"), "ABCD|0|");
    // Multiple choice of five, right: the fifth tick would submit; the button does it here.
    goTo("q008");
    for (const char* l : {"LabA", "LabC", "LabE"}) click(l);
    click("ButHuiDa");
    EXPECT_EQ(examRow("q008"), "ACE|2|");
    EXPECT_EQ(counters("q008"), "1/1");
    // Fill-in (key 42): typed in full-width digits with a blank, submitted by Enter.
    goTo("q010");
    EXPECT_TRUE(shown("TextHuiDa"));
    child<QLineEdit>("TextHuiDa")->setText(QStringLiteral("４ 2"));
    key(Qt::Key_Return);
    EXPECT_EQ(examRow("q010"), "42|2|");
    EXPECT_EQ(counters("q010"), "1/1");
    // Worked problem: a long answer is stored cut to 20 characters.
    goTo("q011");
    child<QLineEdit>("TextHuiDa")->setText(QString(30, QLatin1Char('y')));
    click("ButHuiDa");
    EXPECT_EQ(examRow("q011"), QString(20, QLatin1Char('y')) + "|0|");
    EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
    // After the last question the sheet wraps to the first with a beep and a message.
    go(120);
    child<QLineEdit>("TextHuiDa")->setText(QStringLiteral("x+1"));
    click("ButHuiDa");
    EXPECT_EQ(examRow(sheet().RowAt(120)->question.发表号), "x+1|2|");
    EXPECT_EQ(messages(), QStringList({"已经到达了数据库尾部！将自动跳转到第一题。"}));
    EXPECT_EQ(sheet().Position(), 1);
    // Reshown, an answered choice question shows its ticks, a typed one its text.
    goTo("q001");
    EXPECT_EQ(ticks(), "B");
    goTo("q010");
    EXPECT_EQ(text("TextHuiDa"), "42");
    EXPECT_EQ(text("lblLabels(14)"), "42");
}

TEST_F(FrmKaoShiTest, AnAnswerThatCannotBeStoredIsReportedAndTheSheetStays) {
    drawTest(3);
    open();
    failOn("UPDATE", "总题库");
    click("LabB");
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].startsWith("回答没有保存：")) << messages()[0].toStdString();
    EXPECT_EQ(questionId(), "q001");
    EXPECT_EQ(colour(1), kUnanswered);
    EXPECT_EQ(examRow("q001"), "|0|");
    EXPECT_EQ(counters("q001"), "0/0");
    // No tick is left for what was not stored; once the database takes it again, the tick stores it.
    EXPECT_EQ(ticks(), "");
    dropFailures();
    m_prompts->clear();
    click("LabB");
    EXPECT_EQ(examRow("q001"), "B|0|");
    EXPECT_EQ(questionId(), "q002");
}

TEST_F(FrmKaoShiTest, MarkingColoursAndStoresTheMarkAndAnAnswerClearsIt) {
    drawTest(11);
    open();
    go(3);
    click("CmdBiaoJi");
    EXPECT_EQ(colour(3), kMarked);
    EXPECT_EQ(examRow("q003"), "|0|" + kUser);
    // Marking an answered question colours it Marked; answering it again clears the mark.
    go(1);
    click("LabA");
    go(1);
    click("CmdBiaoJi");
    EXPECT_EQ(colour(1), kMarked);
    click("LabA");  // unticks
    click("LabA");  // ticks again: answers
    EXPECT_EQ(colour(1), kAnswered);
    EXPECT_EQ(examRow("q001"), "A|1|");
}

TEST_F(FrmKaoShiTest, MinutesAreCountedAndTheLastOneHandsTheTestIn) {
    drawTest(11);
    setUser("考试分钟 = 5, 已用分钟 = 4");
    open();
    click("LabA");  // q001 right: 1 point
    m_prompts->clear();
    for (int i = 0; i < 59; ++i) test().MyTimer_Timer();
    EXPECT_EQ(user("已用分钟"), "4");
    EXPECT_EQ(text("labTime1"), "1");
    test().MyTimer_Timer();
    EXPECT_EQ(user("已用分钟"), "5");
    EXPECT_EQ(text("labTime1"), "0");
    EXPECT_EQ(user("考题号"), "");
    EXPECT_TRUE(CurrentUser.考题号.isEmpty());
    EXPECT_EQ(text("dcButTiJiao"), "查看成绩");
    EXPECT_EQ(text("dcButMyExit"), "退出");
    EXPECT_FALSE(child<QTimer>("MyTimer")->isActive());
    ASSERT_EQ(messages().size(), 2);
    EXPECT_TRUE(messages()[0].startsWith("考试得分：【 1.00 分 】，总分：【 17.00 分 】。"))
        << messages()[0].toStdString();
    EXPECT_EQ(messages()[1], "考试时间已用完，已完成强制交卷！");
    // In the result view the timer counts nothing.
    for (int i = 0; i < 120; ++i) test().MyTimer_Timer();
    EXPECT_EQ(user("已用分钟"), "5");
}

// The hand-in and leave buttons are 48 pixels wide: their four-character captions go onto two
// lines rather than lose their edges, while the captions the windows read stay whole.
TEST_F(FrmKaoShiTest, TheHandInAndLeaveCaptionsShowWholeInBothModes) {
    drawTest(3);
    open();
    for (const char* name : {"dcButTiJiao", "dcButMyExit"})
        EXPECT_EQ(CaptionFit::check(child(QString::fromUtf8(name))), "") << name;
    auto* handIn = child<WrapButton>("dcButTiJiao");
    auto* leave = child<WrapButton>("dcButMyExit");
    ASSERT_TRUE(handIn && leave);
    EXPECT_EQ(handIn->ShownLines(), QStringList({"提交", "试卷"}));
    click("dcButTiJiao");
    ASSERT_EQ(text("dcButTiJiao"), "查看成绩");
    for (const char* name : {"dcButTiJiao", "dcButMyExit"})
        EXPECT_EQ(CaptionFit::check(child(QString::fromUtf8(name))), "") << name;
    EXPECT_EQ(leave->ShownLines(), QStringList({"退出"}));
}

TEST_F(FrmKaoShiTest, ATestAlreadyOverItsTimeIsHandedInAtOnce) {
    drawTest(5);
    setUser("考试分钟 = 30, 已用分钟 = 30");
    open();
    EXPECT_EQ(user("考题号"), "");
    EXPECT_EQ(text("dcButTiJiao"), "查看成绩");
    ASSERT_EQ(messages().size(), 2);
    EXPECT_EQ(messages()[1], "考试时间已用完，已完成强制交卷！");
}

TEST_F(FrmKaoShiTest, HandingInReportsTheScoreAndShowsTheResults) {
    drawTest(11);
    // A question with an empty key: a blank answer to it is wrong all the same.
    add({.发表号 = "q012", .性质 = "15", .答案 = "", .得分数 = 5});
    open();
    click("LabA");  // q001 right (1)
    click("LabA");  // q002 wrong (key B)
    go(6);
    click("LabA");
    click("LabC");
    click("ButHuiDa");  // q006 AC, key ABD: 0
    go(8);
    for (const char* l : {"LabA", "LabC", "LabE"}) click(l);
    click("ButHuiDa");  // q008 ACE of ACE: 2
    m_prompts->clear();
    m_prompts->answer(Prompts::Answer::No);
    click("dcButTiJiao");
    EXPECT_EQ(messages(), QStringList({"请确认是否【提交所有回案】，完成本次模拟测试？"}));
    EXPECT_EQ(text("dcButTiJiao"), "提交试卷");
    m_prompts->clear();
    click("dcButTiJiao");
    ASSERT_EQ(messages().size(), 2);
    EXPECT_EQ(messages()[1],
              "考试得分：【 3.00 分 】，总分：【 22.00 分 】。\r\n\r\n----> 百分制成绩为：【 13.64 分 】。");
    EXPECT_EQ(m_prompts->last().title, "考试成绩");
    EXPECT_DOUBLE_EQ(test().EarnedPoints(), 3.0);
    EXPECT_EQ(user("考题号"), "");
    EXPECT_EQ(colour(1), kCorrect);
    EXPECT_EQ(colour(2), kWrong);
    EXPECT_EQ(colour(3), kWrong);  // unanswered
    EXPECT_EQ(colour(8), kCorrect);
    EXPECT_EQ(colour(12), kWrong);  // empty key
    // The sheet stands on the last question, with its result.
    EXPECT_EQ(questionId(), "q012");
    EXPECT_FALSE(shown("cmdNext"));
    EXPECT_FALSE(shown("CmdBiaoJi"));
    EXPECT_EQ(text("ButHuiDa"), "[]  下一题");
    // The result of a multiple choice: the key ticked, the wrong pick crossed.
    go(6);
    EXPECT_EQ(ticks(), "ABCxD");
    EXPECT_EQ(text("ButHuiDa"), "[ABD]  下一题");
    EXPECT_EQ(TestSheet::BackColor(child<QPushButton>("ButHuiDa")), kWrong);
    // A click on a choice changes nothing; the button moves on.
    click("LabE");
    EXPECT_EQ(ticks(), "ABCxD");
    click("ButHuiDa");
    EXPECT_EQ(questionId(), "q007");
    go(8);
    EXPECT_EQ(text("ButHuiDa"), "OK! ==> 下一题");
    EXPECT_EQ(TestSheet::BackColor(child<QPushButton>("ButHuiDa")), kCorrect);
    // The score again.
    m_prompts->clear();
    click("dcButTiJiao");
    EXPECT_EQ(messages().size(), 1);
}

TEST_F(FrmKaoShiTest, AHandInThatCannotBeStoredIsReportedAndTheTestStaysOpen) {
    drawTest(3);
    open();
    failOn("UPDATE", "用户表");
    click("dcButTiJiao");
    ASSERT_EQ(messages().size(), 2);
    EXPECT_TRUE(messages()[1].startsWith("交卷时无法保存测试状态")) << messages()[1].toStdString();
    EXPECT_EQ(text("dcButTiJiao"), "提交试卷");
    EXPECT_EQ(CurrentUser.考题号, "模拟考试");
    EXPECT_TRUE(test().isVisible());
}

TEST_F(FrmKaoShiTest, SealingKeepsTheTestAndReopeningResumesWithAnswersAndTime) {
    drawTest(11);
    setUser("已用分钟 = 5");
    open();
    click("LabA");
    go(6);
    click("CmdBiaoJi");
    for (int i = 0; i < 60; ++i) test().MyTimer_Timer();
    for (int i = 0; i < 30; ++i) test().MyTimer_Timer();  // half a minute is not kept
    m_prompts->clear();
    m_prompts->answer(Prompts::Answer::No);
    click("dcButMyExit");
    EXPECT_EQ(messages(), QStringList({"确认是否要封卷，等有时间再测试？"}));
    EXPECT_TRUE(test().isVisible());
    click("dcButMyExit");
    EXPECT_FALSE(test().isVisible());
    EXPECT_EQ(user("考题号"), "模拟考试");
    EXPECT_EQ(user("已用分钟"), "6");

    KvoYongHu::LoadUserSettings(kUser);
    open();
    EXPECT_EQ(text("dcButTiJiao"), "提交试卷");
    EXPECT_EQ(text("labTime1"), "84");
    EXPECT_EQ(test().MinuteTicks(), 0);
    EXPECT_EQ(colour(1), kAnswered);
    EXPECT_EQ(colour(6), kMarked);
    EXPECT_EQ(colour(2), kUnanswered);
    EXPECT_EQ(ticks(), "A");
}

TEST_F(FrmKaoShiTest, AHandedInTestReopensInTheResultView) {
    drawTest(3);
    // Both blank: a blank answer to a blank key is wrong here too.
    add({.发表号 = "q004", .性质 = "2", .答案 = ""});
    run("UPDATE 考题库 SET 考试回答 = 'A' WHERE 发表号 = 'q001'");
    run("UPDATE 考题库 SET 考试回答 = 'a' WHERE 发表号 = 'q002'");
    setUser("考题号 = ''");
    open();
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(text("dcButTiJiao"), "查看成绩");
    EXPECT_EQ(text("dcButMyExit"), "退出");
    EXPECT_EQ(colour(1), kCorrect);
    EXPECT_EQ(colour(2), kWrong);  // key B
    EXPECT_EQ(colour(3), kWrong);
    EXPECT_EQ(colour(4), kWrong);
    EXPECT_FALSE(shown("cmdNext"));
    EXPECT_EQ(ticks(), "A");
    test().MyTimer_Timer();
    click("dcButMyExit");
    EXPECT_FALSE(test().isVisible());
    EXPECT_EQ(messages().size(), 0);
}

TEST_F(FrmKaoShiTest, NoRowsLeaveTheWindowEmpty) {
    open();
    EXPECT_EQ(messages(), QStringList({"根据您设置的条件，【考题库】中无相关试题，请重新设置测试条件！"}));
    EXPECT_FALSE(child("dcButTiJiao")->isEnabled());
    EXPECT_FALSE(child("dcButton1(1)")->isEnabled());
    EXPECT_EQ(colour(1), kNoQuestion);
    EXPECT_EQ(text("dcButMyExit"), "退出");
    EXPECT_FALSE(child<QTimer>("MyTimer")->isActive());
    click("dcButMyExit");
    EXPECT_FALSE(test().isVisible());
}

TEST_F(FrmKaoShiTest, NavigationByButtonsAndKeys) {
    drawTest(5);
    open();
    key(Qt::Key_PageDown);
    EXPECT_EQ(questionId(), "q002");
    key(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(questionId(), "q005");
    key(Qt::Key_PageUp, Qt::ControlModifier | Qt::ShiftModifier);  // not Ctrl alone: one back
    EXPECT_EQ(questionId(), "q004");
    key(Qt::Key_Home);
    EXPECT_EQ(questionId(), "q001");
    // Previous on the first stays there without a message.
    key(Qt::Key_PageUp);
    EXPECT_EQ(questionId(), "q001");
    EXPECT_TRUE(messages().isEmpty());
    key(Qt::Key_End);
    EXPECT_EQ(questionId(), "q005");
    click("cmdNext");
    EXPECT_EQ(questionId(), "q001");
    EXPECT_EQ(messages(), QStringList({"已经到达了数据库尾部！将自动跳转到第一题。"}));
}

TEST_F(FrmKaoShiTest, TheHiddenFrameAndQuestionNumberAreForAdministratorsOnly) {
    drawTest(2);
    open();
    EXPECT_FALSE(shown("lblLabels(9)"));
    EXPECT_FALSE(shown("FrameYC"));
    CurrentUser.信誉度 = 8;
    key(Qt::Key_PageDown);
    ASSERT_TRUE(shown("lblLabels(9)"));
    EXPECT_EQ(text("lblLabels(9)"), "q002");
    click("lblLabels(9)");
    EXPECT_TRUE(shown("FrameYC"));
    EXPECT_EQ(text("txtFields(6)"), "2");
    click("lblLabels(9)");
    EXPECT_FALSE(shown("FrameYC"));
}

TEST_F(FrmKaoShiTest, APictureIsShownOnlyWhenItCanBeExtracted) {
    add({.发表号 = "p1", .性质 = "2", .图片 = "png", .位图 = SolidPicture(Qt::darkCyan, "PNG", QSize(40, 30))});
    add({.发表号 = "p2", .性质 = "2", .图片 = "png"});  // the bytes are missing
    open();
    auto* pic = child<KvoPicGif>("KvoPicGif1");
    EXPECT_TRUE(pic->isVisible());
    EXPECT_TRUE(QFile::exists(KvoMain::TempPictureFile1 + ".png"));
    key(Qt::Key_PageDown);
    EXPECT_EQ(questionId(), "p2");
    EXPECT_FALSE(pic->isVisible());
    EXPECT_FALSE(QFile::exists(KvoMain::TempPictureFile1 + ".png"));
}

TEST_F(FrmKaoShiTest, TheEditDoorNeedsTheEditorAndAScreenOf1240By720) {
    drawTest(2);
    open();
    EXPECT_FALSE(child("dcButEdit")->isEnabled());  // no question editor yet

    QStringList opened;
    WindowRegistry::Register("FrmTianJia", [&opened](QWidget*) { opened << KvoMain::EditQuestionId; });
    WindowServices::SetScreenSize(QSize(1024, 768));
    open();
    ASSERT_TRUE(shown("dcButEdit"));
    click("dcButEdit");
    EXPECT_EQ(messages(), QStringList({"编辑试题时，屏幕分辨率需大于1240*720。请调整屏幕分辨率！"}));
    EXPECT_TRUE(test().isVisible());

    // Through the window's door: the editor opens on the question once the test window is gone.
    WindowServices::SetScreenSize(QSize(1280, 800));
    m_window.reset();
    QTimer::singleShot(0, [] {
        auto* w = qobject_cast<FrmKaoShi*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        w->Sheet().MoveNext();
        w->findChild<QPushButton*>("dcButEdit")->click();
    });
    FrmKaoShi::Run(nullptr);
    EXPECT_EQ(opened, QStringList({"q002"}));
    EXPECT_EQ(user("考题号"), "模拟考试");
}

}  // namespace
}  // namespace exams

namespace exams {
namespace {

TEST_F(FrmKaoShiTest, LowScreensRaiseTheWindowAndAClosingFromOutsideAsksToSeal) {
    drawTest(2);
    WindowServices::SetScreenSize(QSize(1024, 768));
    open();
    EXPECT_EQ(test().y(), 0);
    WindowServices::SetScreenSize(QSize(1280, 720));
    open();
    EXPECT_LT(test().y(), 0);  // 360 twips above the top (the platform may keep its frame in view)

    m_prompts->answer(Prompts::Answer::No);
    test().close();
    EXPECT_EQ(messages(), QStringList({"确认是否要封卷，等有时间再测试？"}));
    EXPECT_TRUE(test().isVisible());
    test().close();
    EXPECT_FALSE(test().isVisible());
    EXPECT_EQ(user("考题号"), "模拟考试");
}

}  // namespace
}  // namespace exams

namespace exams {
namespace {

TEST_F(FrmKaoShiTest, ATestWorthNoPointsIsReportedOutOfAHundred) {
    add({.发表号 = "z1", .性质 = "8", .答案 = "ABD", .得分数 = 0});
    add({.发表号 = "z2", .性质 = "2", .答案 = "A", .得分数 = 0});
    open();
    ASSERT_EQ(questionId(), "z2");
    click("LabA");  // right: its own 0 points
    ASSERT_EQ(questionId(), "z1");
    click("LabA");
    click("ButHuiDa");  // A of ABD: 0.5, capped at 2 when the question is worth nothing
    EXPECT_EQ(examRow("z2"), "A|0|");
    EXPECT_EQ(examRow("z1"), "A|0.5|");
    m_prompts->clear();
    test().ShowMockScore();
    EXPECT_EQ(
        messages(),
        QStringList({"考试得分：【 0.50 分 】，总分：【 100.00 分 】。\r\n\r\n----> 百分制成绩为：【 0.50 分 】。"}));
}

}  // namespace
}  // namespace exams
