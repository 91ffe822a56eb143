// The paper editor's operations on a paper's questions: delete with its questions, renumber,
// copy a code to all questions, and the stand-alone user's hand-over.
#include "PaperEditorFixture.h"

#include "WindowThreadTicks.h"
#include "widgets/LongWork.h"

#include "UnstoppableStep.h"
#include "core/KvoPaperStore.h"

#include <QSignalSpy>

using KvoMain::CurrentUser;
using Prompts::Answer;

namespace {

using PaperOperationsTest = PaperEditorFixture;

const QString kPaper = QStringLiteral("abcK1PD201");

}  // namespace

TEST_F(PaperOperationsTest, DeleteAsksThreeTimesAndStopsAtAnyNo) {
    addPaper(kPaper);
    addQuestion("Q1", kPaper);
    for (int no = 0; no < 3; ++no) {
        m_window.reset();
        m_prompts->clear();
        for (int i = 0; i < no; ++i) m_prompts->answer(Answer::Yes);
        m_prompts->answer(Answer::No);
        window();
        click("cmdDelete");
        EXPECT_EQ(m_prompts->count(), no + 1);
        EXPECT_TRUE(window().isVisible());
        EXPECT_EQ(scalar("SELECT count(*) FROM 试卷库").toInt(), 1);
        EXPECT_EQ(scalar("SELECT count(*) FROM 总题库").toInt(), 1);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    const auto& r = m_prompts->records();
    EXPECT_EQ(r[0].text, "请谨慎操作 -- 确定要删除当前试卷及其关联的所有试题吗？");
    EXPECT_EQ(r[0].title, "删除试卷！");
    EXPECT_EQ(r[1].title, "第二次确认！");
    EXPECT_EQ(r[2].text, "最后确认要删除当前试卷的所有试题吗？--删除后将无法恢复了！");
    EXPECT_EQ(r[2].title, "最后一次确认！");
    EXPECT_EQ(r[2].buttons, Prompts::Buttons::YesNo);
    EXPECT_EQ(r[2].icon, Prompts::Icon::None);
}

TEST_F(PaperOperationsTest, DeleteTakesThePaperWithItsQuestionsAndCloses) {
    addPaper(kPaper);
    addPaper("otherK1PD01", "另一套试卷名称", "abc", 1);
    addQuestion("Q1", kPaper);
    addQuestion("Q2", kPaper);
    addQuestion("Q3", "otherK1PD01");
    run("UPDATE 用户表 SET 试卷号 = ? WHERE 用户号 = 'abc'", {kPaper});
    CurrentUser.试卷号 = kPaper;
    window();
    click("cmdDelete");
    EXPECT_EQ(promptTexts().last(), "已成功删除当前试卷及有关试题！提示：可用压缩数据库功能缩减存储空间！");
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(column("SELECT 编号 FROM 试卷库"), QStringList({"otherK1PD01"}));
    EXPECT_EQ(column("SELECT 发表号 FROM 总题库"), QStringList({"Q3"}));
    EXPECT_EQ(scalar("SELECT 试卷号 FROM 用户表 WHERE 用户号 = 'abc'").toString(), "");
    EXPECT_EQ(CurrentUser.试卷号, "");
    EXPECT_TRUE(KvoMain::EditPaperId.isEmpty());
}

TEST_F(PaperOperationsTest, AFailedDeleteSaysSoAndLeavesEverything) {
    addPaper(kPaper);
    addQuestion("Q1", kPaper);
    addQuestion("Q2", kPaper);
    // The paper's row refuses to go after its questions went: the questions come back.
    failOn("DELETE", "试卷库", {.message = "被锁定"});
    window();
    click("cmdDelete");
    const QString last = promptTexts().last();
    EXPECT_TRUE(last.startsWith("删除当前试卷时出现错误，请将详细情况通知管理员！")) << last.toStdString();
    EXPECT_TRUE(last.contains("被锁定"));
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(scalar("SELECT count(*) FROM 试卷库").toInt(), 1);
    EXPECT_EQ(scalar("SELECT count(*) FROM 总题库").toInt(), 2);
}

namespace {

// The progress reports of the work that ran: each amount of the total, in order.
QList<qint64> reportedDone(const QSignalSpy& spy, qint64 total) {
    QList<qint64> done;
    for (const QList<QVariant>& r : spy) {
        EXPECT_EQ(r[2].toLongLong(), total);
        done << r[1].toLongLong();
    }
    return done;
}

}  // namespace

// A large paper goes a chunk of questions at a time in one transaction on a worker's
// connection: the window is told how many are done, and a failure in a later chunk brings
// every chunk back.
TEST_F(PaperOperationsTest, ALargePaperIsDeletedWithItsProgressShownAndAllOrNothing) {
    addPaper(kPaper);
    addPaper("otherK1PD01", "另一套试卷名称", "abc", 1);
    addQuestions(kPaper, 1234);  // more than two chunks
    addQuestion("Q3", "otherK1PD01");
    // A failure at the third chunk: nothing of the first two stays deleted.
    failOn("DELETE", "总题库", {.when = "OLD.发表号 = 'N1100'", .message = "被锁定"});
    QSignalSpy progressed(&LongWork::reports(), &LongWork::Reports::progressed);
    window();
    {
        WindowThreadTicks ticks;
        click("cmdDelete");
        EXPECT_TRUE(ticks.windowTurnedDuringWork());
        EXPECT_EQ(ticks.windowThreadReports(), 0);
    }
    EXPECT_TRUE(promptTexts().last().startsWith("删除当前试卷时出现错误")) << promptTexts().last().toStdString();
    EXPECT_EQ(scalar("SELECT count(*) FROM 总题库").toInt(), 1235);
    EXPECT_EQ(scalar("SELECT count(*) FROM 试卷库").toInt(), 2);
    QList<qint64> done = reportedDone(progressed, 1234);
    ASSERT_FALSE(done.isEmpty());
    EXPECT_EQ(done.first(), 0);
    EXPECT_EQ(done.last(), 1000);
    // Without the failure: every chunk is reported, up to the whole paper.
    dropFailures();
    m_window.reset();
    progressed.clear();
    QSignalSpy finished(&LongWork::reports(), &LongWork::Reports::finished);
    m_prompts->clear();
    window();
    {
        WindowThreadTicks ticks;
        click("cmdDelete");
        EXPECT_TRUE(ticks.windowTurnedDuringWork());
        EXPECT_EQ(ticks.windowThreadReports(), 0);
    }
    // The three questions, then the result.
    ASSERT_EQ(promptTexts().size(), 4);
    EXPECT_EQ(promptTexts().last(), "已成功删除当前试卷及有关试题！提示：可用压缩数据库功能缩减存储空间！");
    EXPECT_EQ(column("SELECT 发表号 FROM 总题库"), QStringList({"Q3"}));
    EXPECT_EQ(column("SELECT 编号 FROM 试卷库"), QStringList({"otherK1PD01"}));
    done = reportedDone(progressed, 1234);
    EXPECT_EQ(done, QList<qint64>({0, 500, 1000, 1234}));
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished[0][0].toString(), "删除试卷");
    EXPECT_FALSE(finished[0][1].toBool());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The deletion is one transaction: a stop while the questions go undoes all of it. The user is
// told that nothing was deleted, and the window closes as after any deletion.
TEST_F(PaperOperationsTest, AStoppedDeletionLeavesThePaperAndItsQuestionsAsTheyWere) {
    addPaper(kPaper);
    addPaper("otherK1PD01", "另一套试卷名称", "abc", 1);
    addQuestions(kPaper, 1234);
    addQuestion("Q3", "otherK1PD01");
    CurrentUser.试卷号 = kPaper;
    QSignalSpy finished(&LongWork::reports(), &LongWork::Reports::finished);
    window();
    {
        WindowThreadTicks ticks;
        // 停止 when the first chunk is done: the worker goes on once the window has pressed it.
        ticks.onWorkerReport([](const JobProgress& progress) {
            if (progress.done() == 500)
                QMetaObject::invokeMethod(
                    qApp, [] { LongWork::StopCurrent(); }, Qt::BlockingQueuedConnection);
        });
        click("cmdDelete");
        EXPECT_TRUE(ticks.windowTurnedDuringWork());
    }
    EXPECT_EQ(promptTexts().last(), "删除已停止：当前试卷及其所有试题保持原样，没有删除任何数据。");
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(scalar("SELECT count(*) FROM 总题库 WHERE 试卷号 = ?", {kPaper}).toInt(), 1234);
    EXPECT_EQ(scalar("SELECT count(*) FROM 总题库").toInt(), 1235);
    EXPECT_EQ(column("SELECT 编号 FROM 试卷库 ORDER BY 编号"), QStringList({kPaper, "otherK1PD01"}));
    EXPECT_EQ(CurrentUser.试卷号, kPaper);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished[0][1].toBool());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Once the deletion is written (its commit) it cannot stop: the dialog's button says so while
// that step runs and a press does nothing; the paper is deleted whole.
TEST_F(PaperOperationsTest, TheCommitOfADeletionCannotStopAndItsButtonSaysSo) {
    addPaper(kPaper);
    addQuestions(kPaper, 1234);
    LongWork::SetShowDelay(0);
    window();
    UnstoppableStep step;
    {
        WindowThreadTicks ticks;
        step.watch(ticks);
        click("cmdDelete");
    }
    LongWork::SetShowDelay(400);
    EXPECT_EQ(step.seen, 1);
    EXPECT_EQ(step.button, "此步不能停止");
    EXPECT_FALSE(step.buttonEnabled);
    EXPECT_TRUE(step.label.endsWith(KvoPaperStore::DeleteCommitText)) << step.label.toStdString();
    EXPECT_EQ(promptTexts().last(), "已成功删除当前试卷及有关试题！提示：可用压缩数据库功能缩减存储空间！");
    EXPECT_EQ(scalar("SELECT count(*) FROM 总题库").toInt(), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM 试卷库").toInt(), 0);
}

TEST_F(PaperOperationsTest, ACodeIsCopiedToALargePaperWithItsProgressShownAndAllOrNothing) {
    addPaper(kPaper);
    run("UPDATE 试卷库 SET 类别 = '0102'");
    addQuestions(kPaper, 1234);  // more than two chunks
    addQuestion("Q3", "otherpaper");
    run("UPDATE 总题库 SET 类别 = 'x'");
    user("abc", 8);
    failOn("UPDATE", "总题库", {.when = "OLD.发表号 = 'N1100'", .message = "拒绝"});
    QSignalSpy progressed(&LongWork::reports(), &LongWork::Reports::progressed);
    window();
    {
        WindowThreadTicks ticks;
        click("ComGuiYiHua(3)");
        EXPECT_TRUE(ticks.windowTurnedDuringWork());
        EXPECT_EQ(ticks.windowThreadReports(), 0);
    }
    EXPECT_TRUE(promptTexts().last().startsWith("[参数归一化]时出错了，试题的参数没有改变。"));
    EXPECT_TRUE(promptTexts().last().contains("拒绝")) << promptTexts().last().toStdString();
    EXPECT_EQ(scalar("SELECT count(*) FROM 总题库 WHERE 类别 = 'x'").toInt(), 1235);
    EXPECT_EQ(reportedDone(progressed, 1234).last(), 1000);
    dropFailures();
    progressed.clear();
    m_prompts->clear();
    {
        WindowThreadTicks ticks;
        click("ComGuiYiHua(3)");
        EXPECT_TRUE(ticks.windowTurnedDuringWork());
        EXPECT_EQ(ticks.windowThreadReports(), 0);
    }
    // The two questions, then the result.
    ASSERT_EQ(promptTexts().size(), 3);
    EXPECT_EQ(promptTexts()[1], "再次回答：是否要将该试卷内所有试题的参数归一化？");
    EXPECT_EQ(promptTexts().last(), "已完成 1234 道试题的[参数归一化]。");
    EXPECT_EQ(scalar("SELECT count(*) FROM 总题库 WHERE 类别 = '0102'").toInt(), 1234);
    EXPECT_EQ(scalar("SELECT 类别 FROM 总题库 WHERE 发表号 = 'Q3'").toString(), "x");
    EXPECT_EQ(reportedDone(progressed, 1234), QList<qint64>({0, 500, 1000, 1234}));
}

TEST_F(PaperOperationsTest, RenumberGivesStepsOfTenInOrderAndReportsTheCount) {
    addPaper(kPaper);
    addPaper("emptyK1PD01", "空的试卷名称啊", "abc", 1);
    addQuestion("Q2", kPaper, 5);
    addQuestion("Q1", kPaper, 5);
    addQuestion("Q0", kPaper, 7);
    addQuestion("X1", "emptyK1PD0", 1);
    window();
    click("CommYouHua");
    ASSERT_EQ(m_prompts->count(), 2);
    EXPECT_EQ(m_prompts->records()[0].title, "优化顺序号");
    EXPECT_EQ(
        m_prompts->records()[0].text,
        "是否将本试卷内所有试题的顺序号进行优化处理？\r\n\r\n即：顺序号以10为间隔规整排列，此后在试题修改时可内插顺序号。");
    EXPECT_EQ(promptTexts().last(), "已经成功优化 3 道试题，此后在试题修改时可内插顺序号。");
    EXPECT_EQ(column("SELECT 发表号 || ':' || 排序 FROM 总题库 ORDER BY 发表号"),
              QStringList({"Q0:30", "Q1:10", "Q2:20", "X1:1"}));
    EXPECT_TRUE(window().isVisible());
    // No: nothing. A paper without questions: 0.
    m_prompts->clear();
    m_prompts->answer(Answer::No);
    click("CommYouHua");
    EXPECT_EQ(m_prompts->count(), 1);
    click("cmdNext");
    click("CommYouHua");
    EXPECT_EQ(promptTexts().last(), "已经成功优化 0 道试题，此后在试题修改时可内插顺序号。");
    // A failure says so, never "-1".
    click("cmdFirst");
    failOn("UPDATE", "总题库", {.message = "拒绝"});
    click("CommYouHua");
    EXPECT_FALSE(promptTexts().last().contains("-1"));
    EXPECT_TRUE(promptTexts().last().contains("出错")) << promptTexts().last().toStdString();
    EXPECT_EQ(scalar("SELECT 排序 FROM 总题库 WHERE 发表号 = 'Q0'").toInt(), 30);
}

TEST_F(PaperOperationsTest, CodeCopyNeedsLevelSixAndTwoYeses) {
    addPaper(kPaper);
    run("UPDATE 试卷库 SET 类别 = '0102', 难度 = ''");
    addQuestion("Q1", kPaper);
    addQuestion("Q2", kPaper);
    addQuestion("Q3", "otherpaper");
    run("UPDATE 总题库 SET 类别 = 'x', 难度 = 'x'");
    // The built-in administrator sees the buttons, but below level 6 is refused.
    user(KvoMain::SuperAdminId(), 5);
    window();
    click("ComGuiYiHua(3)");
    EXPECT_EQ(promptTexts(), QStringList({"权力不足！无法操作。"}));
    m_window.reset();
    m_prompts->clear();
    user("abc", 8);
    window();
    // A No to the second question changes nothing.
    m_prompts->answer(Answer::Yes);
    m_prompts->answer(Answer::No);
    click("ComGuiYiHua(3)");
    EXPECT_EQ(m_prompts->count(), 2);
    EXPECT_EQ(m_prompts->records()[1].text, "再次回答：是否要将该试卷内所有试题的参数归一化？");
    EXPECT_EQ(m_prompts->records()[1].title, "是否将参数归一化？");
    EXPECT_EQ(column("SELECT 类别 FROM 总题库 ORDER BY 发表号"), QStringList({"x", "x", "x"}));
    // The code as it stands on the screen, saved or not; an empty code copies as empty.
    pick(3, "语文");
    click("ComGuiYiHua(3)");
    EXPECT_EQ(promptTexts().last(), "已完成 2 道试题的[参数归一化]。");
    EXPECT_EQ(column("SELECT 类别 FROM 总题库 ORDER BY 发表号"), QStringList({"0101", "0101", "x"}));
    click("ComGuiYiHua(5)");
    EXPECT_EQ(column("SELECT 难度 FROM 总题库 ORDER BY 发表号"), QStringList({"", "", "x"}));
    EXPECT_EQ(scalar("SELECT 类别 FROM 试卷库").toString(), "0102");  // the paper itself is not saved
}

// The box counts every paper and question that changed hands: those numbered with the
// stand-alone user's word (new owner and number) and those numbered otherwise, such as the
// shipped demo paper (a new owner only); a question of another user's paper is not counted.
TEST_F(PaperOperationsTest, HandOverCountsEveryPaperAndQuestionThatChangedHands) {
    addPaper(kPaper);
    addPaper("ZVDEMO2612", "综合知识演示试卷", "单机用户", 1);
    addQuestion("ZVDEMO26120001", "ZVDEMO2612", 0, "单机用户");
    addQuestion("ZVDEMO26120002", "ZVDEMO2612", 0, "单机用户");
    addQuestion("ZVDEMO26120003", "ZVDEMO2612", 0, "单机用户");
    addPaper("单机用户K1PD01", "单机的试卷名称", "单机用户", 2);
    addQuestion("单机用户K1PD010001", "单机用户K1PD01", 0, "单机用户");
    addQuestion("abcK1PD2010001", kPaper, 0, "abc");
    window();
    m_prompts->answer(Answer::Yes);
    m_prompts->answer(Answer::Yes);
    click("dcBut单机试题");
    EXPECT_EQ(
        promptTexts().last(),
        "单机用户的试卷数为：2 套；　　试题数为：4 道\r\n\r\n改变试卷权属：2 -- True ；　改变试题权属：4 -- True");
    EXPECT_EQ(column("SELECT 编号 || ':' || 用户号 FROM 试卷库 ORDER BY 排序"),
              QStringList({"abcK1PD201:abc", "ZVDEMO2612:abc", "abcK1PD01:abc"}));
    EXPECT_EQ(scalar("SELECT count(*) FROM 总题库 WHERE 用户号 = 'abc'").toInt(), 5);
    // Nothing of the stand-alone user's is left: the next hand-over changes nothing.
    m_prompts->answer(Answer::Yes);
    m_prompts->answer(Answer::Yes);
    click("dcBut单机试题");
    EXPECT_EQ(
        promptTexts().last(),
        "单机用户的试卷数为：0 套；　　试题数为：0 道\r\n\r\n改变试卷权属：0 -- True ；　改变试题权属：0 -- True");
}

TEST_F(PaperOperationsTest, HandOverAsksTwiceAndSumsUpTheFourResults) {
    addPaper(kPaper);
    addPaper("单机用户K1PD01", "单机的试卷名称", "单机用户", 1);
    addQuestion("单机用户K1PD010001", "单机用户K1PD01", 0, "单机用户");
    addQuestion("单机用户K1PD010002", "单机用户K1PD01", 0, "单机用户");
    window();
    m_prompts->answer(Answer::Yes);
    m_prompts->answer(Answer::No);
    click("dcBut单机试题");
    EXPECT_EQ(m_prompts->count(), 2);
    EXPECT_EQ(m_prompts->records()[0].text, "要把本地[单机用户]的所有试题，都划归给注册用户[abc]吗？");
    EXPECT_EQ(m_prompts->records()[0].title, "单机试题归属?");
    EXPECT_EQ(m_prompts->records()[1].title, "再次确定：");
    EXPECT_EQ(scalar("SELECT count(*) FROM 总题库 WHERE 用户号 = '单机用户'").toInt(), 2);
    m_prompts->clear();
    click("dcBut单机试题");
    EXPECT_EQ(
        promptTexts().last(),
        "单机用户的试卷数为：1 套；　　试题数为：2 道\r\n\r\n改变试卷权属：1 -- True ；　改变试题权属：2 -- True");
    EXPECT_EQ(window().StandalonePaperCount(), 1);
    EXPECT_EQ(column("SELECT 编号 || ':' || 用户号 FROM 试卷库 ORDER BY 排序"),
              QStringList({QString("abcK1PD201:abc"), QString("abcK1PD01:abc")}));
    EXPECT_EQ(column("SELECT 发表号 || ':' || 试卷号 FROM 总题库 ORDER BY 发表号"),
              QStringList({"abcK1PD010001:abcK1PD01", "abcK1PD010002:abcK1PD01"}));
    // The window goes on with the new numbers: the handed-over paper shows and can be saved.
    click("cmdNext");
    EXPECT_EQ(field(1), "abcK1PD01");
    EXPECT_EQ(field(3), "abc");
    m_prompts->clear();
    click("cmdUpdate");
    EXPECT_EQ(promptTexts(), QStringList({"已经成功保存数据！"}));
    // A failure changes nothing and reports -1 and False.
    addQuestion("单机用户Q", "单机用户P", 0, "单机用户");
    failOn("UPDATE", "总题库", {.message = "拒绝"});
    click("dcBut单机试题");
    EXPECT_EQ(
        promptTexts().last(),
        "单机用户的试卷数为：0 套；　　试题数为：1 道\r\n\r\n改变试卷权属：-1 -- False ；　改变试题权属：-1 -- False");
    EXPECT_EQ(scalar("SELECT 用户号 FROM 总题库 WHERE 发表号 = '单机用户Q'").toString(), "单机用户");
}
