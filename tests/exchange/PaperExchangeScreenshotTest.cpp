// Pictures of the upload window and the paper library after a run, for a person to look at,
// written only when asked for:
//   ZORVIK_EXCHANGE_SHOTS=/tmp/shots QT_QPA_PLATFORM=xcb
//     xvfb-run -a -s "-screen 0 1280x800x24" build/tests/test_exchange --gtest_filter='PaperExchangeScreenshot*'
#include "PaperExchangeFixture.h"

#include "exchange/FrmShiJuanUp.h"
#include "exchange/FrmXiaZaiSJ.h"
#include "widgets/DataGrid.h"
#include "widgets/LongWork.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>

namespace {

class PaperExchangeScreenshotTest : public WithServer<PaperExchangeFixture> {
protected:
    void SetUp() override {
        m_dir = qEnvironmentVariable("ZORVIK_EXCHANGE_SHOTS");
        if (m_dir.isEmpty()) GTEST_SKIP() << "set ZORVIK_EXCHANGE_SHOTS to a folder to write the screenshots";
        WithServer<PaperExchangeFixture>::SetUp();
        QDir().mkpath(m_dir);
    }
    void shoot(QWidget& w, const QString& name) {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QApplication::processEvents();
        EXPECT_TRUE(w.grab().save(m_dir + "/" + name + ".png"));
        // The whole screen as well, where there is one: the window as placed on it.
        QScreen* screen = QGuiApplication::primaryScreen();
        if (screen && QGuiApplication::platformName() == u"xcb") {
            EXPECT_TRUE(screen->grabWindow(0).save(m_dir + "/" + name + "-screen.png"));
        }
    }
    QString m_dir;
};

TEST_F(PaperExchangeScreenshotTest, UploadAndLibraryAfterARun) {
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 40, 5, 0, 3);
    addLocalPaper("BobPaper02", "Bob", 30, 5);
    {
        FrmShiJuanUp w;
        click(&w, "Com上传数据");
        shoot(w, "upload");
    }
    ASSERT_EQ(upload("BobPaper02"), KvoMyShangXia::PaperInserted);
    run("DELETE FROM 总题库");
    run("DELETE FROM 试卷库");
    loginAs("Alice", "Secret1");
    FrmXiaZaiSJ w;
    find<DataGrid>(&w, "grdDataGrid")->setCurrentRow(1);
    click(&w, "Com下载数据");
    w.TickRemoteCoolDown();
    shoot(w, "library");
}

// The library as it opens, before anything is clicked: the list, its first row current, the quota
// and user lines, and the buttons of a level-7 user.
TEST_F(PaperExchangeScreenshotTest, LibraryAsItOpens) {
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 30, 5, 0, 2);
    addLocalPaper("BobPaper02", "Bob", 30, 5);
    ASSERT_EQ(upload("BobPaper01"), KvoMyShangXia::PaperInserted);
    ASSERT_EQ(upload("BobPaper02"), KvoMyShangXia::PaperInserted);
    loginAs("Alice", "Secret1");
    FrmXiaZaiSJ w;
    ASSERT_EQ(find<DataGrid>(&w, "grdDataGrid")->rowCount(), 2);
    shoot(w, "library-opened");
}

// The frames after a stopped upload and after a download whose second batch failed.
TEST_F(PaperExchangeScreenshotTest, UploadStoppedAndDownloadBrokenInTheSecondBatch) {
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 120, 5);
    {
        FrmShiJuanUp w;
        WindowThreadTicks ticks;
        stopAt(ticks, 10);
        click(&w, "Com上传数据");
        EXPECT_EQ(said().last(), "上传已停止：服务器保存了此试卷的 50 道试题（共 120 道）。");
        shoot(w, "upload-stopped");
    }
    ASSERT_EQ(upload("BobPaper01"), KvoMyShangXia::PaperUpdated);
    run("DELETE FROM 总题库");
    run("DELETE FROM 试卷库");
    loginAs("Alice", "Secret1");
    failOn("INSERT", "总题库", {.when = QStringLiteral("NEW.发表号 = '%1'").arg(questionNumber("BobPaper01", 75))});
    FrmXiaZaiSJ w;
    find<DataGrid>(&w, "grdDataGrid")->setCurrentRow(0);
    click(&w, "Com下载数据");
    dropFailures();
    EXPECT_EQ(text(&w, "LabXinXi1"), "成功新下载试卷数为：1");
    shoot(w, "library-broken");
}

}  // namespace
