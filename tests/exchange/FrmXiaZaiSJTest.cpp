// The remote paper library on the real server: the list and its rights, the cool-down, the
// charged download into the local database, its refusals, and the moderation buttons.
#include "CaptionFit.h"
#include "HeldPool.h"
#include "PaperExchangeFixture.h"
#include "StoreLogCapture.h"

#include "exchange/FrmXiaZaiSJ.h"
#include "exchange/KvoMyShangXiaDownload.h"
#include "widgets/DataGrid.h"
#include "widgets/LongWork.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include "widgets/WindowServices.h"

#include <optional>

namespace {

class FrmXiaZaiSJTest : public PaperExchangeFixture {
protected:
    // Bob's two papers on the server: BobPaper01 (30 questions, 2 with pictures) priced at 3
    // coins, BobPaper02 sent back.
    void serverPapers() {
        loginAs("Bob", "Secret2");
        addLocalPaper("BobPaper01", "Bob", 30, 5, 0, 2);
        addLocalPaper("BobPaper02", "Bob", 30, 5);
        ASSERT_EQ(upload("BobPaper01"), KvoMyShangXia::PaperInserted);
        ASSERT_EQ(upload("BobPaper02"), KvoMyShangXia::PaperInserted);
        loginAs(KvoMain::SuperAdminId(), "Admin123");
        ASSERT_EQ(KvoMyShangXia::Moderate(KvoMyShangXia::Moderation::SetPrice, "BobPaper01", 3), 1);
        ASSERT_EQ(KvoMyShangXia::Moderate(KvoMyShangXia::Moderation::SendBack, "BobPaper02"), 1);
        run("DELETE FROM 总题库");
        run("DELETE FROM 试卷库");
    }
    static void select(FrmXiaZaiSJ& w, const QString& paper) {
        auto* grid = find<DataGrid>(&w, "grdDataGrid");
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->cellText(r, 1) == paper) return grid->setCurrentRow(r);
        ADD_FAILURE() << "no row " << paper.toStdString();
    }
    static bool enabled(QWidget* w, const char* name) { return find<QWidget>(w, QString::fromUtf8(name))->isEnabled(); }
    double coins(const char* user) {
        return serverValue(QStringLiteral("SELECT 虚拟金 FROM 用户表 WHERE 用户号 = ?"), {QString::fromUtf8(user)})
            .toDouble();
    }
};

// The tests that need Bob's two papers on the server; skipped without a server.
class FrmXiaZaiSJServerTest : public WithServer<FrmXiaZaiSJTest> {
protected:
    void SetUp() override {
        WithServer<FrmXiaZaiSJTest>::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        serverPapers();
    }
};

TEST_F(FrmXiaZaiSJServerTest, OpensWithTheListAndTheRightsOfTheLevel) {
    loginAs("Alice", "Secret1");
    {
        FrmXiaZaiSJ w;
        EXPECT_EQ(w.windowTitle(), "远程下载试卷   ----- 可先选择你喜好的类别，再下载选中的试卷。");
        EXPECT_TRUE(said().isEmpty()) << said().join('|').toStdString();
        auto* grid = find<DataGrid>(&w, "grdDataGrid");
        EXPECT_EQ(grid->rowCount(), 2);  // level 7 sees the sent-back paper too
        EXPECT_EQ(text(&w, "LabelS1"), "0");
        EXPECT_EQ(text(&w, "LabelS2"), "140");
        EXPECT_TRUE(text(&w, "LabelS3").startsWith("用户 Alice 信誉度为：7 级；现有 5 金币；积分数 "));
        EXPECT_TRUE(enabled(&w, "Com审核试卷"));
        EXPECT_TRUE(enabled(&w, "Com反向审核"));
        EXPECT_FALSE(enabled(&w, "Com设置信誉度"));
        EXPECT_FALSE(enabled(&w, "Combo数字"));
        EXPECT_FALSE(enabled(&w, "Com设置虚拟金"));
        EXPECT_FALSE(enabled(&w, "cmdDelete"));
        EXPECT_TRUE(grid->isColumnLocked(0));
        EXPECT_TRUE(enabled(&w, "Com下载数据"));
        EXPECT_EQ(w.coolDownSeconds(), 0);  // the opening list starts no cool-down
    }
    loginAs("Carol", "Secret3");
    FrmXiaZaiSJ w;
    auto* grid = find<DataGrid>(&w, "grdDataGrid");
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->cellText(1), "BobPaper01");
    EXPECT_EQ(grid->cellText(18), "3");
    EXPECT_FALSE(enabled(&w, "Com审核试卷"));

    // The own-papers list starts the cool-down, which counts down to the new caption.
    click(&w, "CommandZiJi");
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_EQ(text(&w, "LabelS0"), "10 秒");
    for (const char* c : {"ComboDrop", "CommandZiJi", "cmdRefresh", "Com下载数据"}) EXPECT_FALSE(enabled(&w, c)) << c;
    EXPECT_TRUE(enabled(&w, "Com反向审核") == false);  // rights, not the cool-down
    w.TickRemoteCoolDown();
    EXPECT_EQ(text(&w, "LabelS0"), "9 秒");
    EXPECT_EQ(text(&w, "Com下载数据"), "请等待：9 秒");
    for (int i = 0; i < 9; ++i) w.TickRemoteCoolDown();
    EXPECT_EQ(text(&w, "LabelS0"), "类别：");
    EXPECT_EQ(text(&w, "Com下载数据"), "下 载 -- 该选中试卷的试题");
    for (const char* c : {"ComboDrop", "CommandZiJi", "cmdRefresh", "Com下载数据"}) EXPECT_TRUE(enabled(&w, c)) << c;
}

// The opening list is asked for in the background while the window is built; with every thread
// of the pool busy the window runs it itself and opens as it does otherwise.
TEST_F(FrmXiaZaiSJServerTest, OpensWithItsListWhenNoBackgroundThreadIsFree) {
    loginAs("Alice", "Secret1");
    HeldPool pool;
    FrmXiaZaiSJ w;
    EXPECT_TRUE(said().isEmpty()) << said().join('|').toStdString();
    auto* grid = find<DataGrid>(&w, "grdDataGrid");
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_EQ(text(&w, "LabelS2"), "140");
    EXPECT_TRUE(KvoSqlKu::RemoteLoggedIn);
}

// The user's row is read again while the window is built, on a worker or, with every thread of
// the pool busy, by the window itself: the window shows the level the server holds now and keeps
// it in the local row; a session the server no longer knows ends the remote login and changes
// neither the current user nor the local row.
TEST_F(FrmXiaZaiSJServerTest, OpensWithTheUsersRowAsTheServerHoldsItNow) {
    for (const bool poolBusy : {false, true}) {
        SCOPED_TRACE(poolBusy ? "pool busy" : "pool free");
        ASSERT_TRUE(PgFixture::adminExec("UPDATE 用户表 SET 信誉度 = 7, 位关联 = '甲单位' WHERE 用户号 = 'Alice'"));
        loginAs("Alice", "Secret1");
        ASSERT_TRUE(PgFixture::adminExec("UPDATE 用户表 SET 信誉度 = 8, 位关联 = '乙单位' WHERE 用户号 = 'Alice'"));
        prompts().clear();
        {
            std::optional<HeldPool> pool;
            if (poolBusy) pool.emplace();
            FrmXiaZaiSJ w;
            EXPECT_TRUE(said().isEmpty()) << said().join('|').toStdString();
            EXPECT_EQ(text(&w, "LabelS2"), "160");
            EXPECT_TRUE(text(&w, "LabelS3").startsWith("用户 Alice 信誉度为：8 级"))
                << text(&w, "LabelS3").toStdString();
            EXPECT_TRUE(enabled(&w, "Com设置信誉度"));
        }
        EXPECT_EQ(KvoMain::CurrentUser.信誉度, 8);
        EXPECT_EQ(KvoMain::RemoteUser.位关联, "乙单位");
        EXPECT_EQ(scalar("SELECT 信誉度 FROM 用户表 WHERE 用户号 = 'Alice'").toInt(), 8);
        EXPECT_EQ(scalar("SELECT 位关联 FROM 用户表 WHERE 用户号 = 'Alice'").toString(), "乙单位");

        // The server ends the session, then lowers the level: nothing of it reaches this copy.
        ASSERT_TRUE(
            PgFixture::adminExec("DELETE FROM zv_session; UPDATE 用户表 SET 信誉度 = 3 WHERE 用户号 = 'Alice'"));
        {
            std::optional<HeldPool> pool;
            if (poolBusy) pool.emplace();
            FrmXiaZaiSJ w;
            EXPECT_EQ(find<DataGrid>(&w, "grdDataGrid")->rowCount(), 0);
        }
        EXPECT_FALSE(KvoSqlKu::RemoteLoggedIn);
        EXPECT_EQ(KvoMain::CurrentUser.信誉度, 8);
        EXPECT_EQ(scalar("SELECT 信誉度 FROM 用户表 WHERE 用户号 = 'Alice'").toInt(), 8);
    }
}

TEST_F(FrmXiaZaiSJServerTest, ACategoryListsItsPapersAndSubCategoriesAfterACoolDown) {
    ASSERT_GE(KvoMain::CategoryList.count, 2);
    const QString code = KvoMain::CategoryList.编号[1];
    ASSERT_TRUE(PgFixture::adminExec(
        QStringLiteral("UPDATE 试卷库 SET 类别 = '%1' || '01' WHERE 编号 = 'BobPaper01'").arg(code)));
    loginAs(KvoMain::SuperAdminId(), "Admin123");
    FrmXiaZaiSJ w;
    auto* grid = find<DataGrid>(&w, "grdDataGrid");
    EXPECT_EQ(grid->rowCount(), 2);
    pick(&w, "ComboDrop", KvoMain::CategoryList.名称[1]);
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->cellText(1), "BobPaper01");
    EXPECT_EQ(w.coolDownSeconds(), 10);
    for (int i = 0; i < 10; ++i) w.TickRemoteCoolDown();
    pick(&w, "ComboDrop", "所有类别");
    EXPECT_EQ(grid->rowCount(), 2);
    for (int i = 0; i < 10; ++i) w.TickRemoteCoolDown();
    // The server is gone: the refresh says in Chinese that the list is left empty and why.
    useServerText(
        PgFixture::conninfo().replace(QRegularExpression(QStringLiteral("\\bport=\\d+")), QStringLiteral("port=1")));
    prompts().clear();
    click(&w, "cmdRefresh");
    ASSERT_EQ(prompts().count(), 1);
    EXPECT_EQ(prompts().last().text,
              "无法读取远程数据库中的试卷列表，列表暂时为空！请稍后再【刷新】。\r\n\r\n"
              "服务器拒绝连接：服务器可能没有启动，或地址、端口不对。");
    EXPECT_EQ(grid->rowCount(), 0);
}

TEST_F(FrmXiaZaiSJTest, MovesToTheTopOfALowScreenWhenActivated) {
    FrmXiaZaiSJ w;
    w.move(40, 60);
    WindowServices::SetScreenSize(QSize(1024, 768));
    w.show();
    QApplication::setActiveWindow(&w);
    QApplication::processEvents();
    EXPECT_EQ(w.y(), 0);
    WindowServices::SetScreenSize(QSize());
}

// Every shown column's caption is whole in the header's font, the columns need no sideways
// scrolling, and the window fits each screen it is shown on.
TEST_F(FrmXiaZaiSJTest, EveryColumnCaptionIsWholeOnTheThreeScreens) {
    for (const QSize screen : {QSize(1024, 768), QSize(1280, 800), QSize(1366, 768)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()).toStdString());
        WindowServices::SetScreenSize(screen);
        FrmXiaZaiSJ w;
        w.show();
        auto* grid = find<DataGrid>(&w, "grdDataGrid");
        EXPECT_EQ(CaptionFit::check(grid->horizontalHeader()), "");
        EXPECT_LE(grid->horizontalHeader()->length(), grid->viewport()->width());
        EXPECT_LE(w.frameGeometry().width(), screen.width());
        EXPECT_LE(w.height(), screen.height());
    }
    WindowServices::SetScreenSize(QSize());
}

TEST_F(FrmXiaZaiSJServerTest, DownloadsAPricedPaperIntoTheLocalDatabase) {
    ASSERT_TRUE(PgFixture::adminExec("UPDATE 用户表 SET 虚拟金 = 4 WHERE 用户号 = 'Alice'"));
    loginAs("Alice", "Secret1");
    FrmXiaZaiSJ w;
    select(w, "BobPaper01");
    click(&w, "Com下载数据");
    ASSERT_EQ(said(),
              QStringList{"下载该试卷将扣减你3个 U 币！\r\n\r\n点击【是】将继续下载；点击【否】将取消本次操作。"});
    EXPECT_EQ(prompts().last().title, "是否下载U币试卷？");
    EXPECT_EQ(coins("Alice"), 1);
    EXPECT_EQ(text(&w, "LabXinXi1"), "成功新下载试卷数为：1");
    EXPECT_EQ(text(&w, "LabXinXi2"), "成功新修改试卷数为：0");
    EXPECT_EQ(text(&w, "LabXinXi3"), "新下载试题数为： 30");
    EXPECT_EQ(text(&w, "LabXinXi5"), "更新带图片的试题数为： 2");
    EXPECT_EQ(text(&w, "LabXinXi6"), "更新试题中图片总数为： 4");
    EXPECT_EQ(text(&w, "LabXinXi7"), "下载试题出错数为： 0");
    EXPECT_EQ(text(&w, "LabXinXi8"), "完成处理的总题数为： 30");
    // The frame with the figures lies over the list and the buttons it covers.
    auto* frame = find<QWidget>(&w, "FrameXinXi");
    EXPECT_FALSE(frame->isHidden());
    for (const QPoint at : {frame->geometry().center(), frame->geometry().topLeft() + QPoint(2, 2),
                            frame->geometry().bottomRight() - QPoint(2, 2)}) {
        const QWidget* top = w.childAt(at);
        EXPECT_TRUE(top == frame || frame->isAncestorOf(top)) << (top ? top->objectName().toStdString() : "none");
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM 总题库 WHERE 试卷号 = 'BobPaper01'").toInt(), 30);
    EXPECT_EQ(scalar("SELECT 用户号 || 虚拟金 FROM 试卷库 WHERE 编号 = 'BobPaper01'").toString(), "Bob3");
    EXPECT_EQ(text(&w, "LabelS1"), "1");
    EXPECT_EQ(text(&w, "LabelS2"), "139");
    EXPECT_EQ(w.coolDownSeconds(), 10);

    // Again, held locally with the same review date: two confirmations; the balance must
    // still reach the full price, though the charge announced and taken is 1.
    for (int i = 0; i < 10; ++i) w.TickRemoteCoolDown();
    prompts().clear();
    click(&w, "Com下载数据");
    ASSERT_EQ(prompts().count(), 3);
    EXPECT_EQ(prompts().last().title, "你的虚拟金为：1 个 U 币");
    EXPECT_EQ(w.coolDownSeconds(), 0);
    ASSERT_TRUE(PgFixture::adminExec("UPDATE 用户表 SET 虚拟金 = 3 WHERE 用户号 = 'Alice'"));
    prompts().clear();
    click(&w, "Com下载数据");
    ASSERT_EQ(prompts().count(), 3);
    EXPECT_EQ(prompts().records()[0].title, "是否下载该试卷的【原有版本】？");
    EXPECT_EQ(prompts().records()[1].title, "是否下载该试卷的所有试题？");
    EXPECT_TRUE(said()[2].startsWith("下载该试卷将扣减你1个 U 币！"));
    EXPECT_EQ(coins("Alice"), 2);
    EXPECT_EQ(text(&w, "LabXinXi2"), "成功新修改试卷数为：1");
    EXPECT_EQ(text(&w, "LabXinXi4"), "新修改试题数为： 30");

    // No at the first confirmation: nothing is charged and no cool-down starts.
    for (int i = 0; i < 10; ++i) w.TickRemoteCoolDown();
    prompts().clear();
    prompts().answer(Prompts::Answer::No);
    click(&w, "Com下载数据");
    EXPECT_EQ(prompts().count(), 1);
    EXPECT_EQ(coins("Alice"), 2);
    EXPECT_EQ(w.coolDownSeconds(), 0);
}

// The download's read phase: a paper is held here when its row has an owner, and its version is
// its 审核日期 (2000-01-01 when none); a paper with no row is simply not held, which logs nothing.
TEST_F(FrmXiaZaiSJTest, TheReadPhaseTellsAHeldPaperAndItsVersion) {
    for (const char* paper : {"BobPaper01", "BobPaper02", "BobPaper03"}) addLocalPaper(paper, "Bob", 1);
    run("UPDATE 试卷库 SET 审核日期 = '2023-06-07 08:09:10' WHERE 编号 = 'BobPaper01'");
    run("UPDATE 试卷库 SET 用户号 = NULL, 审核日期 = NULL WHERE 编号 = 'BobPaper02'");
    run("UPDATE 试卷库 SET 用户号 = '' WHERE 编号 = 'BobPaper03'");
    const QDate none(2000, 1, 1);
    const struct {
        const char* paper;
        bool held;
        QDate date;
    } cases[] = {{"BobPaper01", true, QDate(2023, 6, 7)},
                 {"BobPaper02", false, none},
                 {"BobPaper03", false, none},
                 {"NoSuchPaper", false, none}};
    StoreLogCapture log;
    KvoMyShangXia::Connections links;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paper);
        const KvoMyShangXia::HeldPaper held = KvoMyShangXia::ReadHeldPaper(QString::fromUtf8(c.paper), links);
        EXPECT_EQ(held.held, c.held);
        EXPECT_EQ(held.reviewDate, c.date);
    }
    EXPECT_EQ(log.lines(), QStringList());
}

// A first download finds no row of the paper here: that is its ordinary case, not a failure, so
// the download goes on without its confirmations and nothing reaches the failure log; a paper
// held here is asked about, and logs nothing either.
TEST_F(FrmXiaZaiSJServerTest, AFirstDownloadOfAPaperNotHeldHereLogsNoFailure) {
    ASSERT_TRUE(PgFixture::adminExec("UPDATE 用户表 SET 虚拟金 = 4 WHERE 用户号 = 'Alice'"));
    loginAs("Alice", "Secret1");
    FrmXiaZaiSJ w;
    select(w, "BobPaper01");
    for (const int held : {0, 1}) {
        SCOPED_TRACE(held);
        for (int i = 0; i < 10; ++i) w.TickRemoteCoolDown();
        prompts().clear();
        StoreLogCapture log;
        click(&w, "Com下载数据");
        EXPECT_EQ(prompts().count(), held ? 3 : 1) << said().join('|').toStdString();
        EXPECT_EQ(scalar("SELECT count(*) FROM 总题库 WHERE 试卷号 = 'BobPaper01'").toInt(), 30);
        EXPECT_EQ(log.lines(), QStringList());
    }
}

// A download stores one batch of questions a step while the window shows how far it is. A
// stop, or a failure, keeps the paper row and the finished batches, and the counters say what
// was kept (the paper labels too); a stop ends with the closing of an interrupted download and
// then says how many questions it kept; a later download stores the whole paper.
TEST_F(FrmXiaZaiSJServerTest, ADownloadShowsItsProgressAndKeepsTheFinishedBatchesWhenStopped) {
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper03", "Bob", 120, 5);
    ASSERT_EQ(upload("BobPaper03"), KvoMyShangXia::PaperInserted);
    run("DELETE FROM 总题库");
    run("DELETE FROM 试卷库");
    loginAs("Alice", "Secret1");
    FrmXiaZaiSJ w;
    select(w, "BobPaper03");
    QSignalSpy progressed(&LongWork::reports(), &LongWork::Reports::progressed);
    {
        WindowThreadTicks ticks;
        stopAt(ticks, 10);
        click(&w, "Com下载数据");
        EXPECT_TRUE(ticks.windowTurnedDuringWork());
        EXPECT_EQ(ticks.windowThreadReports(), 0);
    }
    EXPECT_EQ(said(), QStringList{"下载已停止：本机保存了此试卷和它的 50 道试题（共 120 道）。"});
    EXPECT_EQ(scalar("SELECT count(*) FROM 试卷库 WHERE 编号 = 'BobPaper03'").toInt(), 1);
    EXPECT_EQ(scalar("SELECT count(*) FROM 总题库 WHERE 试卷号 = 'BobPaper03'").toInt(), 50);
    EXPECT_EQ(text(&w, "LabXinXi1"), "成功新下载试卷数为：1");
    EXPECT_EQ(text(&w, "LabXinXi2"), "成功新修改试卷数为：0");
    EXPECT_EQ(text(&w, "LabXinXi3"), "新下载试题数为： 50");
    EXPECT_EQ(text(&w, "LabXinXi7"), "下载试题出错数为： 0");
    // The closing as after any interrupted download: the total, the quota line, the pause.
    EXPECT_EQ(text(&w, "LabXinXi8"), "完成处理的总题数为： 120");
    EXPECT_EQ(text(&w, "LabelS1"), "1");
    EXPECT_EQ(w.coolDownSeconds(), 10);
    ASSERT_EQ(progressed.count(), 50);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(progressed[i][1].toLongLong(), i + 1);
        EXPECT_EQ(progressed[i][2].toLongLong(), 120);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // A local failure in the second batch: the first two batches stay, the failure is told.
    run("DELETE FROM 总题库");
    failOn("INSERT", "总题库", {.when = QStringLiteral("NEW.发表号 = '%1'").arg(questionNumber("BobPaper03", 75))});
    for (int i = 0; i < 10; ++i) w.TickRemoteCoolDown();
    prompts().clear();
    click(&w, "Com下载数据");
    EXPECT_EQ(said().last(), "程序运行错误，有可能是断线了或远程数据库没有启用，请仔细检查网络状态！");
    EXPECT_EQ(scalar("SELECT count(*) FROM 总题库 WHERE 试卷号 = 'BobPaper03'").toInt(), 50);
    EXPECT_EQ(text(&w, "LabXinXi1"), "成功新下载试卷数为：0");
    EXPECT_EQ(text(&w, "LabXinXi2"), "成功新修改试卷数为：1");  // the held paper row was rewritten
    EXPECT_EQ(text(&w, "LabXinXi3"), "新下载试题数为： 50");
    EXPECT_EQ(text(&w, "LabXinXi7"), "下载试题出错数为： 1");

    dropFailures();
    for (int i = 0; i < 10; ++i) w.TickRemoteCoolDown();
    prompts().clear();
    progressed.clear();
    {
        WindowThreadTicks ticks;
        click(&w, "Com下载数据");
        EXPECT_TRUE(ticks.windowTurnedDuringWork());
        EXPECT_EQ(ticks.windowThreadReports(), 0);
    }
    // The two questions for a paper held locally, and no message after the download.
    EXPECT_EQ(prompts().count(), 2) << said().join('|').toStdString();
    ASSERT_EQ(progressed.count(), 120);
    for (int i = 0; i < 120; ++i) EXPECT_EQ(progressed[i][1].toLongLong(), i + 1);
    EXPECT_EQ(scalar("SELECT count(*) FROM 总题库 WHERE 试卷号 = 'BobPaper03'").toInt(), 120);
    EXPECT_EQ(text(&w, "LabXinXi3"), "新下载试题数为： 70");
    EXPECT_EQ(text(&w, "LabXinXi4"), "新修改试题数为： 50");
    EXPECT_EQ(text(&w, "LabXinXi8"), "完成处理的总题数为： 120");
}

// A question that fails locally ends the download: the paper row, stored before any question,
// is counted as a new paper, with the batches finished before the failing one.
TEST_F(FrmXiaZaiSJServerTest, AFailedBatchStillCountsTheNewPaperRowItStored) {
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper03", "Bob", 120, 5);
    ASSERT_EQ(upload("BobPaper03"), KvoMyShangXia::PaperInserted);
    loginAs("Alice", "Secret1");
    const struct {
        int failingQuestion;
        int kept;
    } cases[] = {{1, 0}, {75, 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failingQuestion);
        run("DELETE FROM 总题库");
        run("DELETE FROM 试卷库");
        failOn("INSERT", "总题库",
               {.when = QStringLiteral("NEW.发表号 = '%1'").arg(questionNumber("BobPaper03", c.failingQuestion))});
        FrmXiaZaiSJ w;
        select(w, "BobPaper03");
        prompts().clear();
        click(&w, "Com下载数据");
        dropFailures();
        EXPECT_EQ(said(), QStringList{"程序运行错误，有可能是断线了或远程数据库没有启用，请仔细检查网络状态！"});
        EXPECT_EQ(scalar("SELECT count(*) FROM 试卷库 WHERE 编号 = 'BobPaper03'").toInt(), 1);
        EXPECT_EQ(scalar("SELECT count(*) FROM 总题库").toInt(), c.kept);
        EXPECT_EQ(text(&w, "LabXinXi1"), "成功新下载试卷数为：1");
        EXPECT_EQ(text(&w, "LabXinXi2"), "成功新修改试卷数为：0");
        EXPECT_EQ(text(&w, "LabXinXi3"), QStringLiteral("新下载试题数为： %1").arg(c.kept));
        EXPECT_EQ(text(&w, "LabXinXi7"), "下载试题出错数为： 1");
        EXPECT_EQ(text(&w, "LabelS1"), "1");
    }
}

// The quota line counts the local papers of other users: a download of another user's paper
// raises it, one of the user's own paper (which no quota binds) leaves it.
TEST_F(FrmXiaZaiSJServerTest, TheQuotaLineCountsTheDownloadedPapersOfOtherUsers) {
    const struct {
        const char* user;
        const char* password;
        const char* held;
        const char* left;
    } cases[] = {{"Alice", "Secret1", "1", "139"}, {"Bob", "Secret2", "0", "60"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        run("DELETE FROM 总题库");
        run("DELETE FROM 试卷库");
        loginAs(c.user, c.password);
        FrmXiaZaiSJ w;
        EXPECT_EQ(text(&w, "LabelS1"), "0");
        select(w, "BobPaper01");
        prompts().clear();
        click(&w, "Com下载数据");
        EXPECT_EQ(scalar("SELECT count(*) FROM 总题库 WHERE 试卷号 = 'BobPaper01'").toInt(), 30);
        EXPECT_EQ(text(&w, "LabelS1"), QString::fromUtf8(c.held));
        EXPECT_EQ(text(&w, "LabelS2"), QString::fromUtf8(c.left));
    }
}

// The local count of the papers downloaded from other users fails (试卷库 cannot be read): once
// the window's background work has ended, the quota line shows "?" for the papers held and the
// places left, and the download is refused with its own message, nothing charged or stored.
TEST_F(FrmXiaZaiSJServerTest, ADownloadQuotaCountThatFailsShowsNoNumberAndRefusesTheDownload) {
    loginAs("Alice", "Secret1");
    run("ALTER TABLE 试卷库 RENAME TO 旧试卷库");
    {
        FrmXiaZaiSJ w;
        EXPECT_EQ(text(&w, "LabelS1"), "?");
        EXPECT_EQ(text(&w, "LabelS2"), "?");
        select(w, "BobPaper01");
        click(&w, "Com下载数据");
        EXPECT_EQ(said(), QStringList{"无法统计本机已下载的试卷数，请检查本机数据库后再执行此操作！"});
        EXPECT_EQ(text(&w, "LabelS2"), "?");
    }
    run("ALTER TABLE 旧试卷库 RENAME TO 试卷库");
    EXPECT_EQ(coins("Alice"), 5);
    EXPECT_EQ(scalar("SELECT count(*) FROM 试卷库").toInt(), 0);
}

// A paper listed without a review date (none on the server) cannot be compared with the local
// copy: the download takes the failure path, counts one error and charges nothing.
TEST_F(FrmXiaZaiSJServerTest, ABlankRemoteReviewDateTakesTheFailurePath) {
    ASSERT_TRUE(PgFixture::adminExec("UPDATE 试卷库 SET 审核日期 = NULL WHERE 编号 = 'BobPaper01'"));
    ASSERT_TRUE(PgFixture::adminExec("UPDATE 用户表 SET 虚拟金 = 4 WHERE 用户号 = 'Alice'"));
    loginAs("Alice", "Secret1");
    FrmXiaZaiSJ w;
    select(w, "BobPaper01");
    ASSERT_TRUE(find<DataGrid>(&w, "grdDataGrid")->cellText(19).trimmed().isEmpty());
    click(&w, "Com下载数据");
    EXPECT_EQ(said(), QStringList{"程序运行错误，有可能是断线了或远程数据库没有启用，请仔细检查网络状态！"});
    EXPECT_EQ(text(&w, "LabXinXi7"), "下载试题出错数为： 1");
    EXPECT_EQ(scalar("SELECT count(*) FROM 试卷库 WHERE 编号 = 'BobPaper01'").toInt(), 0);
    EXPECT_EQ(coins("Alice"), 4);
}

TEST_F(FrmXiaZaiSJServerTest, RefusesADownloadWithoutCoinsOrQuota) {
    loginAs("Carol", "Secret3");
    {
        FrmXiaZaiSJ w;
        select(w, "BobPaper01");
        click(&w, "Com下载数据");
        EXPECT_EQ(said(), QStringList{"由于虚拟金不足，无法下载此试题集，已取消当前操作！\r\n\r\n"
                                      "要增加虚拟金，你必须编辑并上传试题集，管理员审核后给予U币！"});
        EXPECT_EQ(prompts().last().title, "你的虚拟金为：2 个 U 币");
        EXPECT_EQ(w.coolDownSeconds(), 0);
        EXPECT_EQ(scalar("SELECT count(*) FROM 试卷库").toInt(), 0);
        EXPECT_EQ(coins("Carol"), 2);
    }
    ASSERT_TRUE(PgFixture::adminExec("UPDATE 用户表 SET 信誉度 = 0 WHERE 用户号 = 'Carol'"));
    loginAs("Carol", "Secret3");
    prompts().clear();
    FrmXiaZaiSJ w;
    click(&w, "Com下载数据");
    EXPECT_EQ(said(), QStringList{"你的下载数已满，不能再下载试卷了。请删除部分试卷，再来下载！"});
}

TEST_F(FrmXiaZaiSJServerTest, ModerationButtonsAskTheServerAndReport) {
    loginAs("Bob", "Secret2");
    {
        FrmXiaZaiSJ w;
        w.ConfirmRemotePaperDelete();
        EXPECT_EQ(said(), QStringList{"你无权删除此【试卷集】！"});
        EXPECT_EQ(prompts().last().title, "取消删除操作");
        EXPECT_FALSE(enabled(&w, "cmdDelete"));
        prompts().clear();
        w.ApproveRemotePaper();
        EXPECT_EQ(said(), QStringList{"你的权限不足于审核试卷集！"});
    }
    loginAs("Alice", "Secret1");
    prompts().clear();
    {
        FrmXiaZaiSJ w;
        select(w, "BobPaper02");
        click(&w, "Com审核试卷");
        EXPECT_EQ(said(), QStringList{"已成功审核远程数据库中的当前试卷集。--- 30"});
        EXPECT_EQ(w.coolDownSeconds(), 10);
        EXPECT_EQ(server("SELECT 信誉度 || 审核员 FROM 试卷库 WHERE 编号 = 'BobPaper02'"), "7Alice");
        // The paper went away after the list was read: nothing done, and said so.
        ASSERT_TRUE(PgFixture::adminExec("DELETE FROM 试卷库 WHERE 编号 = 'BobPaper02'"));
        prompts().clear();
        select(w, "BobPaper02");
        click(&w, "Com反向审核");
        EXPECT_EQ(said(), QStringList{"远程数据库中没有这套试卷，没有做任何修改。"});
    }
    loginAs(KvoMain::AdminId(), "Admin456");
    prompts().clear();
    FrmXiaZaiSJ w;
    EXPECT_FALSE(find<DataGrid>(&w, "grdDataGrid")->isColumnLocked(0));
    select(w, "BobPaper01");
    auto* number = find<QComboBox>(&w, "Combo数字");
    const struct {
        const char* typed;
        const char* stored;
        const char* said;
    } cases[] = {{"12", "9", "已成功修改远程数据库中的试卷集。"},
                 {"-3", "0", "已成功修改远程数据库中的试卷集。"},
                 {"2.5", "2", "已成功修改远程数据库中的试卷集。"},
                 {"abc", "2", "设置当前试卷集时出现错误，请将详细情况通知管理员！"}};
    for (const auto& c : cases) {
        prompts().clear();
        number->setCurrentText(QString::fromUtf8(c.typed));
        select(w, "BobPaper01");
        click(&w, "Com设置信誉度");
        EXPECT_EQ(said(), QStringList{QString::fromUtf8(c.said)}) << c.typed;
        EXPECT_EQ(server("SELECT 信誉度 FROM 试卷库 WHERE 编号 = 'BobPaper01'"), c.stored) << c.typed;
    }
    // Level 9 reorders a paper by editing 排序 in place.
    auto* grid = find<DataGrid>(&w, "grdDataGrid");
    select(w, "BobPaper01");
    ASSERT_TRUE(grid->model()->setData(grid->model()->index(grid->currentRow(), 0), "42"));
    EXPECT_EQ(server("SELECT 排序 FROM 试卷库 WHERE 编号 = 'BobPaper01'"), "42");
    prompts().clear();
    select(w, "BobPaper01");
    click(&w, "cmdDelete");
    EXPECT_EQ(prompts().count(), 3);
    EXPECT_EQ(said()[0], "确定要删除远程数据库中的当前试卷及其关联的30道试题吗？");
    EXPECT_EQ(said()[2], "已成功删除远程数据库中的当前试卷集。");
    EXPECT_EQ(server("SELECT count(*) FROM 总题库 WHERE 试卷号 = 'BobPaper01'"), "0");
}

// An open exam draws a question of the paper: the server refuses the download before any
// charge, and the window shows the server's reason under its refusal message.
TEST_F(FrmXiaZaiSJServerTest, APaperAnOpenExamDrawsFromIsRefusedWithTheServersReason) {
    ASSERT_TRUE(PgFixture::adminExec(
        QStringLiteral(
            "UPDATE 用户表 SET 虚拟金 = 4 WHERE 用户号 = 'Alice';"
            "INSERT INTO 考生表 (考类, 考试人, 有效日, 考毕否) VALUES ('考试A', 'S1', current_date + 1, false);") +
        examSetSql(QStringLiteral("('S1', 1, '%1')").arg(questionNumber("BobPaper01", 1)))));
    loginAs("Alice", "Secret1");
    FrmXiaZaiSJ w;
    select(w, "BobPaper01");
    click(&w, "Com下载数据");
    ASSERT_EQ(said().size(), 2);
    EXPECT_EQ(
        said()[1],
        "你没能下载此试卷集，出现未知错误或你的权限不足！\r\n\r\n此试卷的试题正用于进行中的考试，考试结束后才能下载。");
    EXPECT_EQ(coins("Alice"), 4);
    EXPECT_EQ(scalar("SELECT count(*) FROM 试卷库 WHERE 编号 = 'BobPaper01'").toInt(), 0);
    EXPECT_EQ(w.coolDownSeconds(), 0);
    EXPECT_TRUE(PgFixture::adminExec("DELETE FROM 考题库; DELETE FROM 考生表; DELETE FROM zv_exam_question;"));
}

}  // namespace
