// The paper upload window on the real server: the list and quota line, the gates, a new and
// a repeated upload with their counters, and a question whose number the server holds for
// another user's question, a batch with a question the server refuses, and a run
// interrupted between batches.
#include "PaperExchangeFixture.h"

#include "HeldPool.h"
#include "exchange/FrmShiJuanUp.h"
#include "widgets/DataGrid.h"
#include "widgets/LongWork.h"
#include "widgets/WindowServices.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

namespace {

// Removes the fault that breakInserts puts into the server's 总题库.
const char* const kMendInserts = "DROP TRIGGER IF EXISTS test_break ON 总题库; DROP FUNCTION IF EXISTS test_break();";

class FrmShiJuanUpTest : public WithServer<PaperExchangeFixture> {
protected:
    // The server fails every insert into 总题库 for which the condition on NEW holds.
    static bool breakInserts(const char* condition) {
        return PgFixture::adminExec(
            QString::fromUtf8(kMendInserts) +
            QStringLiteral("CREATE FUNCTION test_break() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                           " IF %1 THEN RAISE EXCEPTION 'broken'; END IF; RETURN NEW; END $$;"
                           "CREATE TRIGGER test_break BEFORE INSERT ON 总题库 FOR EACH ROW EXECUTE "
                           "FUNCTION test_break();")
                .arg(QString::fromUtf8(condition)));
    }
    static void select(FrmShiJuanUp& w, const QString& paper) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.Listed(); }, 30000));
        auto* grid = find<DataGrid>(&w, "grdDataGrid");
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->cellText(r, 1) == paper) return grid->setCurrentRow(r);
        ADD_FAILURE() << "no row " << paper.toStdString();
    }
};

TEST_F(FrmShiJuanUpTest, UploadsANewPaperAndShowsItsCounters) {
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 30, 2, 0, 2);
    addLocalPaper("AliPaper01", "Alice", 30);
    FrmShiJuanUp w;
    EXPECT_EQ(w.windowTitle(), "上传本机试卷   ---  服务器内有本人同名试卷时，先删除旧试卷再上传新试卷。");
    EXPECT_TRUE(said().isEmpty()) << said().join('|').toStdString();
    auto* grid = find<DataGrid>(&w, "grdDataGrid");
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Listed(); }, 30000));
    ASSERT_EQ(grid->rowCount(), 1);  // level 3: his own papers only
    EXPECT_EQ(grid->cellText(14), "30");
    EXPECT_EQ(text(&w, "LabelS1"), "0");
    EXPECT_EQ(text(&w, "LabelS2"), "30");
    EXPECT_TRUE(text(&w, "LabelS3").startsWith("用户 Bob 信誉度为：3 级；现有 7 金币；积分数 "))
        << text(&w, "LabelS3").toStdString();

    click(&w, "Com上传数据");
    EXPECT_EQ(said(), QStringList{"请确认：是否上传【试卷BobPaper01】试卷？"});
    EXPECT_EQ(prompts().last().title, "确认上传试卷");
    EXPECT_TRUE(find<QWidget>(&w, "FrameXinXi")->isVisibleTo(&w));
    EXPECT_EQ(text(&w, "LabXinXi1"), "成功新上传试卷数为： 1");
    EXPECT_EQ(text(&w, "LabXinXi2"), "成功新修改试卷数为： 0");
    EXPECT_EQ(text(&w, "LabXinXi3"), "新上传试题数为： 30");
    EXPECT_EQ(text(&w, "LabXinXi4"), "新修改试题数为： 0");
    EXPECT_EQ(text(&w, "LabXinXi5"), "更新带图片的试题数为： 2");
    EXPECT_EQ(text(&w, "LabXinXi6"), "更新试题中图片总数为： 4");
    EXPECT_EQ(text(&w, "LabXinXi7"), "上传试题出错数为： 0");
    EXPECT_EQ(text(&w, "LabXinXi8"), "完成处理的总题数为： 30");
    EXPECT_EQ(find<QLabel>(&w, "LabXinXi8")->x(), 16);
    EXPECT_EQ(text(&w, "LabelS1"), "1");
    EXPECT_EQ(text(&w, "LabelS2"), "29");
    EXPECT_EQ(server("SELECT 总题数 FROM 试卷库 WHERE 编号 = 'BobPaper01'"), "30");

    // Again: the paper is there, so the user confirms twice, naming its question count.
    prompts().clear();
    click(&w, "Com上传数据");
    ASSERT_EQ(prompts().count(), 2);
    EXPECT_TRUE(said()[0].contains("如选择【是】按钮，将删除原试卷(包含 30 题)，重新上传此试卷！"));
    EXPECT_EQ(prompts().records()[0].title, "是否上传同名试卷？");
    EXPECT_EQ(prompts().records()[1].title, "*** 再次确认：是否上传该试卷的所有试题？ ***");
    EXPECT_EQ(text(&w, "LabXinXi2"), "成功新修改试卷数为： 1");
    EXPECT_EQ(text(&w, "LabXinXi4"), "新修改试题数为： 30");

    // No at the second question: nothing is sent.
    prompts().clear();
    prompts().answer(Prompts::Answer::Yes);
    prompts().answer(Prompts::Answer::No);
    click(&w, "Com上传数据");
    EXPECT_EQ(prompts().count(), 2);
    EXPECT_EQ(server("SELECT 上传数 FROM 试卷库 WHERE 编号 = 'BobPaper01'"), "2");
    EXPECT_EQ(scalar("SELECT 上传数 FROM 试卷库 WHERE 编号 = 'BobPaper01'").toInt(), 2);

    QTest::mouseClick(find<QLabel>(&w, "LabelCom"), Qt::LeftButton);
    EXPECT_FALSE(find<QWidget>(&w, "FrameXinXi")->isVisibleTo(&w));
}

TEST_F(FrmShiJuanUpTest, GatesRefuseWithTheirMessages) {
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 29);
    {
        FrmShiJuanUp w;
        click(&w, "Com上传数据");
        EXPECT_EQ(said(), QStringList{"请注意，试题数超过30时，才能上传此试卷！-- 请录入30道试题后再来！"});
        EXPECT_EQ(prompts().last().title, "取消上传操作");
        EXPECT_TRUE(find<QPushButton>(&w, "Com上传数据")->isEnabled());
    }
    // The remote paper is fixed: only the top administrator may send it again.
    addLocalPaper("BobPaper02", "Bob", 30);
    ASSERT_EQ(upload("BobPaper02"), KvoMyShangXia::PaperInserted);
    loginAs(KvoMain::AdminId(), "Admin456");
    ASSERT_EQ(KvoMyShangXia::Moderate(KvoMyShangXia::Moderation::SetCredit, "BobPaper02", 8), 1);
    loginAs("Bob", "Secret2");
    prompts().clear();
    {
        FrmShiJuanUp w;
        select(w, "BobPaper02");
        click(&w, "Com上传数据");
        ASSERT_EQ(prompts().count(), 1);
        EXPECT_TRUE(
            said()[0].startsWith("服务器内的【同名远程试卷】管理员已审核固化了，你无法上传新的试题了。\r\n\r\n"));
    }
    // A count the server did not answer shows no quota and lets nothing through.
    const QString server = KvoBiaoZhun::ChosenServer();
    useServerText(QStringLiteral("host=127.0.0.1 port=1 dbname=PvnRiRe100 user=pvn connect_timeout=2"));
    prompts().clear();
    {
        FrmShiJuanUp w;
        EXPECT_EQ(text(&w, "LabelS1"), "?");
        EXPECT_EQ(text(&w, "LabelS2"), "?");
        click(&w, "Com上传数据");
        EXPECT_EQ(said(), QStringList{"无法读取你在服务器中的试卷数，请检查网络后重新打开此窗口！"});
        EXPECT_FALSE(find<QPushButton>(&w, "Com上传数据")->isEnabled());
    }
    useServerText(server);
    // A user whose quota is used up (level 0) is refused and the button is disabled.
    ASSERT_TRUE(PgFixture::adminExec("UPDATE 用户表 SET 信誉度 = 0 WHERE 用户号 = 'Bob'"));
    loginAs("Bob", "Secret2");
    prompts().clear();
    FrmShiJuanUp w;
    EXPECT_EQ(text(&w, "LabelS2"), "-1");
    click(&w, "Com上传数据");
    EXPECT_EQ(said(), QStringList{"当前用户不能进行上传操作了，上传试卷总数已满，需提升你的信誉度了！"});
    EXPECT_FALSE(find<QPushButton>(&w, "Com上传数据")->isEnabled());
}

TEST_F(FrmShiJuanUpTest, AQuestionNumberHeldByAnotherUserIsRenumberedLocallyWithItsDrawnTestRows) {
    ASSERT_TRUE(PgFixture::adminExec(
        "INSERT INTO 试卷库 (编号, 用户号, 信誉度) VALUES ('AliPaper01', 'Alice', 5);"
        "INSERT INTO 总题库 (发表号, 试卷号, 用户号, 问题) VALUES ('BobPaper010001', 'AliPaper01', 'Alice', 'Alice的题');"));
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 30);
    run("INSERT INTO 考题库 (考试人, 发表号) VALUES ('Bob', 'BobPaper010001')");
    FrmShiJuanUp w;
    click(&w, "Com上传数据");
    EXPECT_EQ(prompts().count(), 1) << said().join('|').toStdString();
    EXPECT_EQ(text(&w, "LabXinXi3"), "新上传试题数为： 30");
    EXPECT_EQ(text(&w, "LabXinXi7"), "上传试题出错数为： 0");
    EXPECT_EQ(scalar("SELECT count(*) FROM 总题库 WHERE 发表号 = 'BobPaper010001'").toInt(), 0);
    EXPECT_EQ(scalar("SELECT 试卷号 FROM 总题库 WHERE 发表号 = 'BobPaper010031'").toString(), "BobPaper01");
    EXPECT_EQ(scalar("SELECT 发表号 FROM 考题库 WHERE 考试人 = 'Bob'").toString(), "BobPaper010031");
    EXPECT_EQ(server("SELECT 用户号 || 问题 FROM 总题库 WHERE 发表号 = 'BobPaper010001'"), "AliceAlice的题");
    EXPECT_EQ(server("SELECT 用户号 || 试卷号 FROM 总题库 WHERE 发表号 = 'BobPaper010031'"), "BobBobPaper01");
}

// No number can be reserved for the first question: its own and the 31 numbers proposed for
// it are all held on the server by another user's questions. It is reported with its own
// number and counted as failed, the next questions follow, and the local question keeps its
// number (it is renamed only once the server has taken a new one).
TEST_F(FrmShiJuanUpTest, AQuestionForWhichNoNumberCanBeReservedKeepsItsLocalNumber) {
    ASSERT_TRUE(PgFixture::adminExec(
        "INSERT INTO 试卷库 (编号, 用户号, 信誉度) VALUES ('AliPaper01', 'Alice', 5);"
        "INSERT INTO 总题库 (发表号, 试卷号, 用户号, 问题) SELECT 'BobPaper01' || lpad(n::text, 4, '0'), 'AliPaper01', "
        "'Alice', 'Alice的题' FROM generate_series(1, 1) n UNION ALL SELECT 'BobPaper01' || lpad(n::text, 4, '0'), "
        "'AliPaper01', 'Alice', 'Alice的题' FROM generate_series(31, 61) n;"));
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 30);
    FrmShiJuanUp w;
    click(&w, "Com上传数据");
    EXPECT_EQ(said(), (QStringList{"请确认：是否上传【试卷BobPaper01】试卷？",
                                   "上传单个试题时，本地无此试题，可能已被别人删除了！ -- BobPaper010001"}));
    EXPECT_EQ(text(&w, "LabXinXi3"), "新上传试题数为： 29");
    EXPECT_EQ(text(&w, "LabXinXi7"), "上传试题出错数为： 1");
    EXPECT_EQ(text(&w, "LabXinXi8"), "完成处理的总题数为： 30");
    EXPECT_EQ(scalar("SELECT 问题 FROM 总题库 WHERE 发表号 = 'BobPaper010001'").toString(), "问题1");
    EXPECT_EQ(scalar("SELECT count(*) FROM 总题库 WHERE 试卷号 = 'BobPaper01'").toInt(), 30);
    EXPECT_EQ(scalar("SELECT count(*) FROM 总题库 WHERE 发表号 > 'BobPaper010030'").toInt(), 0);
    EXPECT_EQ(server("SELECT count(*) FROM 总题库 WHERE 试卷号 = 'BobPaper01'"), "29");
    EXPECT_EQ(server("SELECT count(*) FROM 总题库 WHERE 用户号 = 'Alice'"), "32");
}

// A run that ends early, after the server took the paper row, keeps what the server took
// and leaves the recount, the user and the quota line alone: the line still shows the papers
// held when the window opened, and the server has not counted the questions it took. The
// ways to end early: a failed batch, a stop, and a paper without local questions.
TEST_F(FrmShiJuanUpTest, ARunThatEndsEarlyNeitherRecountsNorRedrawsTheQuotaLine) {
    loginAs("Bob", "Secret2");
    const struct {
        const char* paper;
        int questions;
        const char* broken;  // the server fails the question inserts for which this holds
        bool stop;           // the user stops while the first batch runs
        bool dropQuestions;  // the local questions are gone before the run
        const char* kept;    // the server's questions of the paper afterwards
        const char* said;
    } cases[] = {
        {"BobPaper01", 30, "true", false, false, "0",
         "出现网络连接错误或未知错误！中断上传操作！\r\n\r\n服务器未能完成此操作。\r\n\r\nbroken\r\n\r\n"
         "服务器上已建立了此试卷，但还没有保存它的任何试题；它占用你的一个上传名额，再次上传此试卷时会补上试题。"},
        {"BobPaper02", 60, nullptr, true, false, "50", "上传已停止：服务器保存了此试卷的 50 道试题（共 60 道）。"},
        {"BobPaper03", 30, nullptr, false, true, "0",
         "服务器上已建立了此试卷，但还没有保存它的任何试题；它占用你的一个上传名额，再次上传此试卷时会补上试题。"},
    };
    int held = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paper);
        const QString paper = QString::fromUtf8(c.paper);
        addLocalPaper(paper, "Bob", c.questions);
        ASSERT_TRUE(c.broken ? breakInserts(c.broken) : PgFixture::adminExec(kMendInserts));
        FrmShiJuanUp w;
        // Gone after the window's recount counted them, so that the gates let the run start.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.Recounted(); }, 30000));
        if (c.dropQuestions) run("DELETE FROM 总题库 WHERE 试卷号 = ?", {paper});
        select(w, paper);
        EXPECT_EQ(text(&w, "LabelS1"), QString::number(held));
        const QString left = text(&w, "LabelS2");
        WindowThreadTicks ticks;
        if (c.stop) stopAt(ticks, 10);
        prompts().clear();
        click(&w, "Com上传数据");
        EXPECT_EQ(said().last(), QString::fromUtf8(c.said)) << said().join('|').toStdString();
        EXPECT_EQ(text(&w, "LabXinXi1"), "成功新上传试卷数为： 1");
        EXPECT_NE(text(&w, "LabXinXi8").left(9), "完成处理的总题数为");
        EXPECT_EQ(text(&w, "LabelS1"), QString::number(held));
        EXPECT_EQ(text(&w, "LabelS2"), left);
        EXPECT_EQ(server("SELECT count(*) FROM 总题库 WHERE 试卷号 = ?", {paper}), c.kept);
        // Not recounted: the new row counts no question until a completed run's recount.
        EXPECT_EQ(server("SELECT 总题数 FROM 试卷库 WHERE 编号 = ?", {paper}), "0");
        ++held;
    }
    ASSERT_TRUE(PgFixture::adminExec(kMendInserts));
    EXPECT_EQ(server("SELECT count(*) FROM 试卷库 WHERE 用户号 = 'Bob'"), "3");
}

// The window opens before its papers are read, then shows them with the counts stored while its
// recount of every paper waits for the file,
// and the recount's counts fill the grid once it lands, on the same paper. A click before then
// counts the chosen paper alone: the gates and the run see its questions as they are, not the
// stored count (which the gate would refuse).
TEST_F(FrmShiJuanUpTest, OpensOnTheStoredCountsAndAClickBeforeTheRecountCountsTheChosenPaper) {
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 30);
    addLocalPaper("BobPaper02", "Bob", 30);
    run("UPDATE 试卷库 SET 总题数 = 12");
    run("BEGIN IMMEDIATE");
    {
        FrmShiJuanUp w;
        auto* grid = find<DataGrid>(&w, "grdDataGrid");
        EXPECT_FALSE(w.Listed()) << "the papers are read on the thread pool";
        EXPECT_FALSE(w.Recounted());
        select(w, "BobPaper02");
        EXPECT_EQ(grid->cellText(14), "12");
        run("COMMIT");
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.Recounted(); }, 30000));
        EXPECT_EQ(grid->cellText(1), "BobPaper02");
        EXPECT_EQ(grid->cellText(14), "30");
        EXPECT_TRUE(said().isEmpty()) << said().join('|').toStdString();
    }
    run("UPDATE 试卷库 SET 总题数 = 12");
    run("BEGIN IMMEDIATE");
    FrmShiJuanUp w;
    select(w, "BobPaper01");
    run("COMMIT");
    click(&w, "Com上传数据");
    EXPECT_EQ(said(), QStringList{"请确认：是否上传【试卷BobPaper01】试卷？"});
    EXPECT_EQ(find<DataGrid>(&w, "grdDataGrid")->cellText(14), "30");
    EXPECT_EQ(server("SELECT 总题数 FROM 试卷库 WHERE 编号 = 'BobPaper01'"), "30");
}

// A list that cannot be read is told when its read comes back, and again by a click, which
// reads the list before its gates; nothing is sent.
TEST_F(FrmShiJuanUpTest, AListThatCannotBeReadIsToldAndStopsTheClick) {
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 30);
    run("ALTER TABLE 列类别 RENAME TO 旧列类别");
    {
        FrmShiJuanUp w;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !said().isEmpty(); }, 30000));
        click(&w, "Com上传数据");
        ASSERT_EQ(said().size(), 2) << said().join('|').toStdString();
        for (const QString& s : said()) EXPECT_TRUE(s.startsWith("读取本地[试卷库]时出错：")) << s.toStdString();
        EXPECT_FALSE(w.Listed());
    }
    run("ALTER TABLE 旧列类别 RENAME TO 列类别");
    EXPECT_EQ(server("SELECT count(*) FROM 试卷库 WHERE 编号 = 'BobPaper01'"), "0");
}

// The grid reaches down to the inner height less 900 twips and the button bar.
TEST_F(FrmShiJuanUpTest, TheGridEndsNineHundredTwipsAboveTheButtonBar) {
    loginAs("Bob", "Secret2");
    FrmShiJuanUp w;
    auto* grid = find<DataGrid>(&w, "grdDataGrid");
    auto* bar = find<QWidget>(&w, "picButtons");
    const int expected = w.height() - WindowServices::TwipsToPixels(900) - bar->height();
    EXPECT_EQ(expected, WindowServices::TwipsToPixels(10695) - 60 - WindowServices::TwipsToPixels(430));
    EXPECT_EQ(grid->height(), expected);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(grid->height(), expected);
    EXPECT_EQ(grid->y(), WindowServices::TwipsToPixels(765));
}

// The server refuses two questions of the first batch (pictures over its limit, lowered
// here): they are reported in order and counted as errors, the rest of the batch is kept.
TEST_F(FrmShiJuanUpTest, AQuestionRefusedInABatchIsReportedAndTheOthersAreKept) {
    ASSERT_TRUE(PgFixture::adminExec("UPDATE zv_setting SET 值 = 500 WHERE 名称 = 'picture_max_bytes'"));
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 60, 2, 0, 2, 1000);
    {
        FrmShiJuanUp w;
        click(&w, "Com上传数据");
        EXPECT_EQ(said(), (QStringList{"请确认：是否上传【试卷BobPaper01】试卷？",
                                       "试题的图片超过20MB，服务器不接收此试题！ -- BobPaper010001",
                                       "试题的图片超过20MB，服务器不接收此试题！ -- BobPaper010002"}));
        EXPECT_EQ(text(&w, "LabXinXi3"), "新上传试题数为： 58");
        EXPECT_EQ(text(&w, "LabXinXi5"), "更新带图片的试题数为： 0");
        EXPECT_EQ(text(&w, "LabXinXi7"), "上传试题出错数为： 2");
        EXPECT_EQ(text(&w, "LabXinXi8"), "完成处理的总题数为： 60");
    }
    EXPECT_TRUE(PgFixture::adminExec("UPDATE zv_setting SET 值 = 20971520 WHERE 名称 = 'picture_max_bytes'"));
    EXPECT_EQ(server("SELECT count(*) FROM 总题库 WHERE 试卷号 = 'BobPaper01' AND 发表号 > 'BobPaper010002'"), "58");
    EXPECT_EQ(server("SELECT count(*) FROM 总题库 WHERE 发表号 <= 'BobPaper010002'"), "0");
    EXPECT_EQ(server("SELECT 总题数 FROM 试卷库 WHERE 编号 = 'BobPaper01'"), "58");
}

// The server fails on question 60, in the second batch: the first batch (50 questions) stays,
// nothing of the second does, the run stops with the network message and counts what was
// kept. A later run sends the whole paper.
TEST_F(FrmShiJuanUpTest, ARunInterruptedBetweenBatchesKeepsTheFinishedBatches) {
    ASSERT_TRUE(breakInserts("NEW.发表号 = 'BobPaper010060'"));
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 80);
    FrmShiJuanUp w;
    click(&w, "Com上传数据");
    // The server's reason stands under the network message.
    EXPECT_EQ(said(),
              (QStringList{"请确认：是否上传【试卷BobPaper01】试卷？",
                           "出现网络连接错误或未知错误！中断上传操作！\r\n\r\n服务器未能完成此操作。\r\n\r\nbroken"}));
    EXPECT_EQ(prompts().last().title, "中断上传操作");
    EXPECT_EQ(text(&w, "LabXinXi3"), "新上传试题数为： 50");
    EXPECT_EQ(text(&w, "LabXinXi7"), "上传试题出错数为： 0");
    EXPECT_EQ(text(&w, "LabXinXi8"), "进度： 50/80");
    EXPECT_EQ(server("SELECT count(*) FROM 总题库 WHERE 试卷号 = 'BobPaper01'"), "50");
    EXPECT_EQ(server("SELECT max(发表号) FROM 总题库 WHERE 试卷号 = 'BobPaper01'"), "BobPaper010050");

    ASSERT_TRUE(PgFixture::adminExec(kMendInserts));
    prompts().clear();
    click(&w, "Com上传数据");
    EXPECT_EQ(prompts().count(), 2) << said().join('|').toStdString();
    EXPECT_EQ(text(&w, "LabXinXi3"), "新上传试题数为： 30");
    EXPECT_EQ(text(&w, "LabXinXi4"), "新修改试题数为： 50");
    EXPECT_EQ(text(&w, "LabXinXi8"), "完成处理的总题数为： 80");
    EXPECT_EQ(server("SELECT 总题数 FROM 试卷库 WHERE 编号 = 'BobPaper01'"), "80");
}

// A run works on a worker while the window's loop turns, shows how far it is, and the user
// may stop it: the batch in hand is finished, the run ends as an interrupted one with the
// finished batches on the server, says that it stopped and how many questions the server
// kept, and a later run sends the whole paper.
TEST_F(FrmShiJuanUpTest, ARunShowsItsProgressAndAStopKeepsTheFinishedBatches) {
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 120);
    FrmShiJuanUp w;
    QSignalSpy progressed(&LongWork::reports(), &LongWork::Reports::progressed);
    {
        // The user stops while the first batch's questions are counted.
        WindowThreadTicks ticks;
        stopAt(ticks, 10);
        click(&w, "Com上传数据");
        EXPECT_TRUE(ticks.windowTurnedDuringWork());
        EXPECT_EQ(ticks.windowThreadReports(), 0);
    }
    EXPECT_EQ(said(), (QStringList{"请确认：是否上传【试卷BobPaper01】试卷？",
                                   "上传已停止：服务器保存了此试卷的 50 道试题（共 120 道）。"}));
    EXPECT_EQ(prompts().last().title, "中断上传操作");
    EXPECT_EQ(text(&w, "LabXinXi3"), "新上传试题数为： 50");
    EXPECT_EQ(text(&w, "LabXinXi7"), "上传试题出错数为： 0");
    EXPECT_EQ(text(&w, "LabXinXi8"), "进度： 50/120");
    EXPECT_EQ(server("SELECT count(*) FROM 总题库 WHERE 试卷号 = 'BobPaper01'"), "50");
    ASSERT_EQ(progressed.count(), 50);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(progressed[i][1].toLongLong(), i + 1);
        EXPECT_EQ(progressed[i][2].toLongLong(), 120);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    progressed.clear();
    prompts().clear();
    {
        WindowThreadTicks ticks;
        click(&w, "Com上传数据");
        EXPECT_TRUE(ticks.windowTurnedDuringWork());
        EXPECT_EQ(ticks.windowThreadReports(), 0);
    }
    EXPECT_EQ(prompts().count(), 2) << said().join('|').toStdString();
    EXPECT_EQ(text(&w, "LabXinXi8"), "完成处理的总题数为： 120");
    EXPECT_EQ(text(&w, "LabelS1"), "1");
    EXPECT_EQ(server("SELECT 总题数 FROM 试卷库 WHERE 编号 = 'BobPaper01'"), "120");
    ASSERT_EQ(progressed.count(), 120);
    for (int i = 0; i < 120; ++i) EXPECT_EQ(progressed[i][1].toLongLong(), i + 1);
}

// The session ends on the server while the run's worker sends the first batch: the next batch
// is refused for its token, the run ends as an interrupted one keeping the first batch, and the
// program's remote login ends on the window's thread once the run is back.
TEST_F(FrmShiJuanUpTest, ASessionEndedDuringTheRunEndsTheRemoteLoginAfterIt) {
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 120);
    FrmShiJuanUp w;
    const QString token = KvoSqlKu::SessionToken();
    WindowThreadTicks ticks;
    bool loggedOut = false;
    ticks.onWorkerReport([&](const JobProgress& progress) {
        if (progress.done() != 10) return;
        db::RemoteDb other(PgFixture::conninfo());
        loggedOut = other.query("SELECT zv_logout(?)", {token}).scalar().toBool();
    });
    click(&w, "Com上传数据");
    EXPECT_TRUE(loggedOut);
    EXPECT_EQ(said().last(), "出现网络连接错误或未知错误！中断上传操作！\r\n\r\n登录已失效，请重新登录。");
    EXPECT_EQ(text(&w, "LabXinXi3"), "新上传试题数为： 50");
    EXPECT_EQ(server("SELECT count(*) FROM 总题库 WHERE 试卷号 = 'BobPaper01'"), "50");
    EXPECT_FALSE(KvoSqlKu::RemoteLoggedIn);
}

// The server refuses two questions that would pass the user's store on the server (lowered here
// to 5000 bytes; questions 1 to 4 hold 2014 bytes each): they are reported with their numbers
// and counted as errors, and the run goes on.
TEST_F(FrmShiJuanUpTest, AQuestionOverTheUsersStoreIsReportedAndCountedAsFailed) {
    ASSERT_TRUE(PgFixture::adminExec("UPDATE zv_setting SET 值 = 5000 WHERE 名称 = 'user_max_bytes'"));
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 30, 2, 0, 4, 1000);
    {
        FrmShiJuanUp w;
        click(&w, "Com上传数据");
        EXPECT_EQ(said(), (QStringList{"请确认：是否上传【试卷BobPaper01】试卷？",
                                       "你在服务器上保存的试题数据已达上限，服务器不接收此试题！ -- BobPaper010003",
                                       "你在服务器上保存的试题数据已达上限，服务器不接收此试题！ -- BobPaper010004"}));
        EXPECT_EQ(text(&w, "LabXinXi3"), "新上传试题数为： 28");
        EXPECT_EQ(text(&w, "LabXinXi5"), "更新带图片的试题数为： 2");
        EXPECT_EQ(text(&w, "LabXinXi7"), "上传试题出错数为： 2");
        EXPECT_EQ(text(&w, "LabXinXi8"), "完成处理的总题数为： 30");
    }
    EXPECT_TRUE(PgFixture::adminExec("UPDATE zv_setting SET 值 = 104857600 WHERE 名称 = 'user_max_bytes'"));
    EXPECT_EQ(server("SELECT 总题数 FROM 试卷库 WHERE 编号 = 'BobPaper01'"), "28");
}

// A question the server does not take for what it holds (a text over the server's length,
// lowered here to 200 characters) refuses its whole batch: the batch's questions then go one at a
// time, those before it are kept and counted, it is named and counted as an error, and the run
// ends as an interrupted one. A run that stored no question says that the empty paper stays.
TEST_F(FrmShiJuanUpTest, AQuestionTheServerRefusesIsNamedCountedAndThoseBeforeItAreKept) {
    ASSERT_TRUE(PgFixture::adminExec("UPDATE zv_setting SET 值 = 200 WHERE 名称 = 'text_max_chars'"));
    const auto restore =
        qScopeGuard([] { PgFixture::adminExec("UPDATE zv_setting SET 值 = 1000000 WHERE 名称 = 'text_max_chars'"); });
    loginAs("Bob", "Secret2");
    const QString refusedWhy = QStringLiteral("[试题]太长：服务器最多接受 200 个字符。");
    const QString emptyPaper = QStringLiteral(
        "服务器上已建立了此试卷，但还没有保存它的任何试题；它占用你的一个上传名额，再次上传此试卷时会补上试题。");
    const struct {
        const char* paper;
        int questions;
        int longOne;  // the question whose text is too long
        int kept;     // the questions the server keeps
        bool empty;   // the paper stays on the server without a question
    } cases[] = {{"BobPaper01", 80, 55, 54, false}, {"BobPaper02", 30, 1, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paper);
        const QString paper = QString::fromUtf8(c.paper);
        const QString longOne = PaperExchangeFixture::questionNumber(paper, c.longOne);
        addLocalPaper(paper, "Bob", c.questions);
        run("UPDATE 总题库 SET 问题 = ? WHERE 发表号 = ?", {QString(300, QChar(u'长')), longOne});
        FrmShiJuanUp w;
        select(w, paper);
        const QString held = text(&w, "LabelS1");
        prompts().clear();
        click(&w, "Com上传数据");
        const QString expected =
            QStringLiteral("出现网络连接错误或未知错误！中断上传操作！\r\n\r\n服务器不接收试题【") + longOne +
            QStringLiteral("】，上传在此试题处中断。\r\n\r\n") + refusedWhy +
            (c.empty ? QStringLiteral("\r\n\r\n") + emptyPaper : QString());
        EXPECT_EQ(said().last(), expected) << said().join('|').toStdString();
        EXPECT_EQ(prompts().last().title, "中断上传操作");
        EXPECT_EQ(text(&w, "LabXinXi3"), QStringLiteral("新上传试题数为： %1").arg(c.kept));
        EXPECT_EQ(text(&w, "LabXinXi7"), "上传试题出错数为： 1");
        EXPECT_EQ(text(&w, "LabXinXi8"), QStringLiteral("进度： %1/%2").arg(c.longOne).arg(c.questions));
        EXPECT_EQ(text(&w, "LabelS1"), held);
        EXPECT_EQ(server("SELECT count(*) FROM 总题库 WHERE 试卷号 = ?", {paper}), QString::number(c.kept));
        EXPECT_EQ(server("SELECT count(*) FROM 总题库 WHERE 发表号 = ?", {longOne}), "0");
    }
}

// Every question is on the server, but the run's finish is answered busy (the paper's row held
// by another call): the run ends as an interrupted one (the busy message, no recount, the quota
// line as it was), not as a completed one.
TEST_F(FrmShiJuanUpTest, AFinishAnsweredBusyEndsTheRunAsAnInterruptedOne) {
    ASSERT_TRUE(PgFixture::adminExec(
        "CREATE FUNCTION test_held() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
        " RAISE EXCEPTION 'held' USING ERRCODE = '55P03'; END $$;"
        "CREATE TRIGGER test_held BEFORE DELETE ON zv_upload_sent FOR EACH ROW EXECUTE FUNCTION test_held();"));
    const auto release = qScopeGuard([] {
        PgFixture::adminExec(
            "DROP TRIGGER IF EXISTS test_held ON zv_upload_sent; DROP FUNCTION IF EXISTS test_held();");
    });
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 30);
    FrmShiJuanUp w;
    const QString held = text(&w, "LabelS1");
    click(&w, "Com上传数据");
    EXPECT_EQ(said().last(),
              "此试卷正在上传或修改，请稍后再试。\r\n\r\n试题已经上传，但服务器没有完成本次上传的收尾"
              "（删除旧试题、统计试题数），请稍后重新上传此试卷。")
        << said().join('|').toStdString();
    EXPECT_EQ(prompts().last().title, "中断上传操作");
    EXPECT_EQ(text(&w, "LabXinXi3"), "新上传试题数为： 30");
    EXPECT_EQ(text(&w, "LabXinXi8"), "进度： 30/30");
    EXPECT_EQ(text(&w, "LabelS1"), held);
    EXPECT_EQ(server("SELECT 总题数 FROM 试卷库 WHERE 编号 = 'BobPaper01'"), "0");
}

// Reading the local questions fails after the server took the second batch (the table is gone
// from the local database meanwhile): the second batch counts as the server keeps it, and the
// run ends with the local read's message.
TEST_F(FrmShiJuanUpTest, ALocalReadFailingAfterACommittedBatchKeepsThatBatchsCounts) {
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 160);
    FrmShiJuanUp w;
    {
        WindowThreadTicks ticks;
        // While the first batch is counted the second has been read; the third's read fails.
        ticks.onWorkerReport([this](const JobProgress& progress) {
            if (progress.done() == 10) m_db.exec(QStringLiteral("ALTER TABLE 总题库 RENAME TO 总题库外"));
        });
        click(&w, "Com上传数据");
    }
    run("ALTER TABLE 总题库外 RENAME TO 总题库");
    ASSERT_FALSE(said().isEmpty());
    EXPECT_TRUE(said().last().startsWith("读取本地试题时出错，中断上传操作！\r\n\r\n")) << said().last().toStdString();
    EXPECT_EQ(server("SELECT count(*) FROM 总题库 WHERE 试卷号 = 'BobPaper01'"), "100");
    EXPECT_EQ(text(&w, "LabXinXi3"), "新上传试题数为： 100");
    EXPECT_EQ(text(&w, "LabXinXi8"), "进度： 100/160");
}

// While a moderator's approval of the paper is held open, the paper row waits for it only as
// long as the server's lock timeout: the run then stops with the server's busy message and
// nothing of the paper changes.
TEST_F(FrmShiJuanUpTest, APaperHeldByAnotherCallStopsTheRunWithTheBusyMessage) {
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 30);
    ASSERT_EQ(upload("BobPaper01"), KvoMyShangXia::PaperInserted);
    db::RemoteDb holder(PgFixture::conninfo());
    ASSERT_TRUE(holder.begin());
    ASSERT_TRUE(holder
                    .query("SELECT zv_paper_review(?, 'BobPaper01', true)",
                           {PgFixture::loginToken(KvoMain::AdminId(), "Admin456")})
                    .ok())
        << holder.lastError().toStdString();
    FrmShiJuanUp w;
    click(&w, "Com上传数据");
    ASSERT_FALSE(said().isEmpty());
    EXPECT_EQ(said().last(), "此试卷或你的账户正在处理另一项操作，请稍后再试。");
    EXPECT_EQ(prompts().last().title, "中断上传操作");
    holder.rollback();
    EXPECT_EQ(server("SELECT concat_ws('|', 信誉度, 上传数) FROM 试卷库 WHERE 编号 = 'BobPaper01'"), "6|1");
}

// The server's bound on one call (lowered here to 40,000 bytes) refuses each of the first batches
// as a whole, while every question (about 6,000 bytes of text) fits alone: the batch's questions
// go one at a time, are stored and counted as any others, and the run goes on to the last
// question and completes.
TEST_F(FrmShiJuanUpTest, ABatchRefusedForItsBytesGoesQuestionByQuestionAndTheRunCompletes) {
    ASSERT_TRUE(PgFixture::adminExec("UPDATE zv_setting SET 值 = 40000 WHERE 名称 = 'call_max_bytes'"));
    const auto restore =
        qScopeGuard([] { PgFixture::adminExec("UPDATE zv_setting SET 值 = 100663296 WHERE 名称 = 'call_max_bytes'"); });
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 80, 2, 0, 2, 1000);
    run("UPDATE 总题库 SET 问题 = ? WHERE 试卷号 = 'BobPaper01'", {QString(2000, QChar(u'长'))});
    FrmShiJuanUp w;
    const QString held = text(&w, "LabelS1");
    click(&w, "Com上传数据");
    EXPECT_EQ(said(), QStringList{"请确认：是否上传【试卷BobPaper01】试卷？"});
    EXPECT_EQ(text(&w, "LabXinXi1"), "成功新上传试卷数为： 1");
    EXPECT_EQ(text(&w, "LabXinXi3"), "新上传试题数为： 80");
    EXPECT_EQ(text(&w, "LabXinXi5"), "更新带图片的试题数为： 2");
    EXPECT_EQ(text(&w, "LabXinXi7"), "上传试题出错数为： 0");
    EXPECT_EQ(text(&w, "LabXinXi8"), "完成处理的总题数为： 80");
    EXPECT_EQ(text(&w, "LabelS1"), QString::number(held.toInt() + 1));
    EXPECT_EQ(server("SELECT count(*) FROM 总题库 WHERE 试卷号 = 'BobPaper01' AND length(问题) = 2000"), "80");
    EXPECT_EQ(server("SELECT 总题数 FROM 试卷库 WHERE 编号 = 'BobPaper01'"), "80");
}

// The local question numbers cannot be read after the server made the paper row (总题库 is gone
// from the local database; the paper row alone is read before): the read's message says that the
// paper stays on the server, empty, taking an upload place.
TEST_F(FrmShiJuanUpTest, ALocalReadFailingAfterTheNewPaperRowSaysThePaperIsKeptEmpty) {
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 30);
    FrmShiJuanUp w;
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Recounted(); }, 30000));
    run("ALTER TABLE 总题库 RENAME TO 总题库外");
    click(&w, "Com上传数据");
    run("ALTER TABLE 总题库外 RENAME TO 总题库");
    ASSERT_FALSE(said().isEmpty());
    EXPECT_TRUE(said().last().startsWith("读取本地试题时出错，中断上传操作！\r\n\r\n")) << said().last().toStdString();
    EXPECT_TRUE(said().last().endsWith(
        "\r\n\r\n服务器上已建立了此试卷，但还没有保存它的任何试题；它占用你的一个上传名额，再次上传此试卷时会补上试题。"))
        << said().last().toStdString();
    EXPECT_EQ(prompts().last().title, "中断上传操作");
    EXPECT_EQ(server("SELECT count(*) FROM 试卷库 WHERE 编号 = 'BobPaper01'"), "1");
}

// A paper whose stored 总题数 counts 30 questions it no longer holds, chosen before the window's
// recount has run (every thread of the pool busy): the size gate goes by the count the grid
// shows, the paper row is sent, and the run ends with "没有试题可以上传！" and zero counters.
TEST_F(FrmShiJuanUpTest, APaperWithoutTheQuestionsItsCountShowsEndsWithNoQuestionsToUpload) {
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 30);
    run("DELETE FROM 总题库 WHERE 试卷号 = 'BobPaper01'");
    HeldPool pool;
    FrmShiJuanUp w;
    click(&w, "Com上传数据");
    EXPECT_EQ(said(), (QStringList{"请确认：是否上传【试卷BobPaper01】试卷？",
                                   "服务器上已建立了此试卷，但还没有保存它的任何试题；它占用你的一个上传名额，"
                                   "再次上传此试卷时会补上试题。"}));
    EXPECT_EQ(text(&w, "LabXinXi1"), "成功新上传试卷数为： 1");
    EXPECT_EQ(text(&w, "LabXinXi3"), "新上传试题数为： 0");
    EXPECT_EQ(text(&w, "LabXinXi7"), "上传试题出错数为： 0");
    EXPECT_EQ(text(&w, "LabXinXi8"), "没有试题可以上传！");
    EXPECT_EQ(server("SELECT count(*) FROM 试卷库 WHERE 编号 = 'BobPaper01'"), "1");
}

// The server does not answer: the quota line shows "?" for the papers held and the places left,
// also once the window's background work (the list and the recount) has ended, and the quota gate
// refuses the upload and disables the button.
TEST_F(FrmShiJuanUpTest, AQuotaCountThatFailsShowsNoNumberAfterTheBackgroundWork) {
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 30);
    const QString reachable = KvoBiaoZhun::ChosenServer();
    const auto restore = qScopeGuard([&] { useServerText(reachable); });
    useServerText(QStringLiteral("host=127.0.0.1 port=1 dbname=PvnRiRe100 user=pvn connect_timeout=2"));
    FrmShiJuanUp w;
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Listed() && w.Recounted(); }, 30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(text(&w, "LabelS1"), "?");
    EXPECT_EQ(text(&w, "LabelS2"), "?");
    click(&w, "Com上传数据");
    EXPECT_EQ(said().last(), "无法读取你在服务器中的试卷数，请检查网络后重新打开此窗口！");
    EXPECT_FALSE(find<QPushButton>(&w, "Com上传数据")->isEnabled());
}

}  // namespace
