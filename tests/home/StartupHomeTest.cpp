// Start-up as the program runs it: Main shows the real home window with the stand-alone
// user's settings and the current paper.
#include "TempProgramFolder.h"
#include "core/KvoMain.h"
#include "core/KvoSqlKu.h"
#include "core/KvoStudyRange.h"
#include "core/Prompts.h"
#include "core/db/LocalDb.h"
#include "home/FrmLogin.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs start-up through KvoMain::Main on a temporary seeded program folder, handing it a callback
// that builds and shows the real home window. Each test first seeds rows through its own LocalDb
// connection, then reads labels off the window. The second test also passes a callback that Main
// runs after loading the user, which starts the range counts into a RangeCount that the window
// later takes over. Each test ends by destroying the window and resetting the shared start-up
// state, so the next test starts clean.
TEST(StartupHome, MainShowsTheHomeWindowWithTheStandaloneUsersSettings) {
    TempProgramFolder folder;
    ASSERT_TRUE(folder.ok());
    {
        // The enclosing block closes this connection before Main runs.
        db::LocalDb db(folder.databaseFile(), TempProgramFolder::key());
        ASSERT_EQ(db.exec("INSERT INTO 试卷库 (编号, 名称, 总题数, 图片题数) VALUES ('P7', '期末复习卷', 42, 3)"), 1);
        // Expecting exactly one changed row also confirms that the seeded folder holds the
        // stand-alone user's row.
        ASSERT_EQ(db.exec("UPDATE 用户表 SET 试卷号 = 'P7', 信誉度 = 9 WHERE 用户号 = ?", {KvoMain::StandaloneUserId}),
                  1);
    }
    Prompts::ScopedScript prompts;
    std::unique_ptr<FrmLogin> home;
    ASSERT_EQ(KvoMain::Main(folder.path(),
                            [&home] {
                                home = std::make_unique<FrmLogin>();
                                home->show();
                            }),
              KvoMain::StartResult::Started);
    ASSERT_TRUE(home);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(home.get()));
    // Lets queued events run before the labels are read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(home->isVisible());
    EXPECT_EQ(prompts->count(), 0);
    EXPECT_EQ(home->findChild<QLabel*>("LabUser")->text().trimmed(), KvoMain::StandaloneUserId);
    EXPECT_EQ(home->findChild<QLabel*>("Lab标题")->text(), QStringLiteral("期末复习卷"));
    EXPECT_TRUE(home->findChild<QLabel*>("LabelLx04")->text().contains("42"));
    EXPECT_EQ(KvoMain::CurrentUser.信誉度, 6);  // capped: not logged in remotely
    // The window goes first, then the instance lock and the shared user, paper and remote state
    // are cleared for later tests.
    home.reset();
    KvoMain::ReleaseInstanceLock();
    KvoMain::ResetCurrentUser();
    KvoMain::ResetCurrentPaper();
    KvoSqlKu::ResetRemoteState();
}

// Without a current paper the counts of the whole bank start as soon as start-up has loaded the
// user, before the home window is made, and the window shows them exactly; a question added
// before start-up is counted.
TEST(StartupHome, TheCountsStartedAtStartUpAreTheWindowsExactCounts) {
    TempProgramFolder folder;
    ASSERT_TRUE(folder.ok());
    int questions = 0, pictures = 0;
    {
        db::LocalDb db(folder.databaseFile(), TempProgramFolder::key());
        ASSERT_EQ(db.exec("INSERT INTO 总题库 (发表号, 试卷号, 图片) VALUES ('Q9', 'P9', 'jpg')"), 1);
        // Expected counts come from the data itself, so any seeded rows are included.
        questions = db.query("SELECT count(*) FROM 总题库").scalar().toInt();
        pictures = db.query("SELECT count(*) FROM 总题库 WHERE 图片 > ' ' OR 图片2 > ' '").scalar().toInt();
        // Emptying the paper and range columns leaves no current paper, so the counts cover the
        // whole bank.
        ASSERT_EQ(db.exec("UPDATE 用户表 SET 试卷号 = '', 位置 = '', 阶段 = '', 类别 = '' WHERE 用户号 = ?",
                          {KvoMain::StandaloneUserId}),
                  1);
    }
    ASSERT_GT(pictures, 0);
    Prompts::ScopedScript prompts;
    auto rangeCount = std::make_unique<KvoStudyRange::RangeCount>();
    std::unique_ptr<FrmLogin> home;
    bool loadedFirst = false;
    ASSERT_EQ(KvoMain::Main(
                  folder.path(),
                  [&] {
                      home = std::make_unique<FrmLogin>(std::move(rangeCount));
                      home->show();
                  },
                  [&] {
                      // This is true only if the load callback runs before the window exists, with
                      // the stand-alone user already loaded.
                      loadedFirst = !home && KvoMain::CurrentUser.用户号 == KvoMain::StandaloneUserId;
                      FrmLogin::StartRangeCounts(*rangeCount);
                  }),
              KvoMain::StartResult::Started);
    ASSERT_TRUE(home);
    EXPECT_TRUE(loadedFirst);
    ASSERT_TRUE(QTest::qWaitFor([&home] { return home->BackgroundIdle(); }, 10000));
    // An exact match, so the window must show the full count followed by 道 rather than a partial
    // one.
    EXPECT_EQ(home->findChild<QLabel*>("LabelLx04")->text(), QString::number(questions) + QStringLiteral(" 道"));
    EXPECT_EQ(home->findChild<QLabel*>("LabelLx06")->text(), QString::number(pictures) + QStringLiteral(" 个"));
    EXPECT_EQ(prompts->count(), 0);
    home.reset();
    KvoMain::ReleaseInstanceLock();
    KvoMain::ResetCurrentUser();
    KvoMain::ResetCurrentPaper();
    KvoSqlKu::ResetRemoteState();
}

}  // namespace
