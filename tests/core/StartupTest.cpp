// The start-up sequence: one copy per program folder, the damaged-database end, a normal start.
#include "TempProgramFolder.h"
#include "core/KvoBanBen.h"
#include "core/KvoBiaoZhun.h"
#include "core/KvoMain.h"
#include "core/KvoSqlKu.h"
#include "core/Prompts.h"
#include "core/SchemaBuilder.h"

#include <QDir>
#include <QLockFile>
#include <QSysInfo>
#include <gtest/gtest.h>

namespace {

class StartupTest : public ::testing::Test {
protected:
    void TearDown() override { KvoMain::ReleaseInstanceLock(); }
    TempProgramFolder folder_;
    int shown_ = 0;
    std::function<void()> show_ = [this] { ++shown_; };
};

TEST_F(StartupTest, NormalStartLoadsTheSharedStateAndShowsTheHomeWindow) {
    Prompts::ScopedScript prompts;
    ASSERT_TRUE(folder_.ok());
    {
        db::LocalDb db(folder_.databaseFile(), TempProgramFolder::key());
        ASSERT_EQ(db.exec("INSERT INTO 试卷库 (编号, 名称) VALUES ('P9', '样卷')"), 1);
        ASSERT_EQ(db.exec("UPDATE 用户表 SET 试卷号 = 'P9', 考题数 = 60, 信誉度 = 8 WHERE 用户号 = ?",
                          {KvoMain::StandaloneUserId}),
                  1);
    }
    KvoMain::CurrentUser.用户号 = "leftover";
    EXPECT_EQ(KvoMain::Main("  " + folder_.path() + "  ", show_), KvoMain::StartResult::Started);
    EXPECT_EQ(shown_, 1);
    EXPECT_EQ(prompts->count(), 0);
    EXPECT_EQ(KvoMain::ProgramFolder, folder_.path());
    EXPECT_EQ(KvoMain::TempPictureFile1, folder_.path() + "TkPicS/MyTempTu01");
    EXPECT_EQ(KvoMain::DatabaseFile, folder_.databaseFile());
    EXPECT_EQ(KvoMain::CurrentUser.用户号, KvoMain::StandaloneUserId);
    EXPECT_EQ(KvoMain::CurrentUser.考题数, 60);
    EXPECT_EQ(KvoMain::CurrentUser.信誉度, 6);  // capped while not logged in remotely
    EXPECT_EQ(KvoMain::CurrentPaper.名称, "样卷");
    EXPECT_EQ(KvoBanBen::VersionRecord.软件显示, "Zorvik综合培训系统");
    EXPECT_EQ(KvoBiaoZhun::PrimaryRemoteString, SchemaBuilder::DemoPrimaryConnection());
    EXPECT_EQ(KvoBiaoZhun::BackupRemoteString, SchemaBuilder::DemoBackupConnection());
    EXPECT_EQ(KvoBiaoZhun::RemoteConnectionString, KvoBiaoZhun::PrimaryRemoteString);
    EXPECT_FALSE(KvoBiaoZhun::DefaultServerTemplate.contains(SchemaBuilder::DemoPrimaryConnection()));
    EXPECT_EQ(KvoMain::QuestionTypeList.count, 16);
    EXPECT_EQ(KvoMain::QuestionTypeList.编号[15], "15");
    EXPECT_GT(KvoMain::RegionList.count, 1);
    EXPECT_FALSE(KvoSqlKu::RemoteLoggedIn);
}

TEST_F(StartupTest, SecondCopyIsRefusedButAStaleLockIsNot) {
    Prompts::ScopedScript prompts;
    {
        // Another copy holds the lock of this program folder.
        QLockFile other(KvoMain::InstanceLockPath(folder_.path()));
        ASSERT_TRUE(other.tryLock(0));
        EXPECT_EQ(KvoMain::Main(folder_.path(), show_), KvoMain::StartResult::SecondCopy);
        EXPECT_EQ(shown_, 0);
        ASSERT_EQ(prompts->count(), 1);
        EXPECT_EQ(prompts->last().text, QStringLiteral("Zorvik系列软件已经运行：不要同时运行多个副本！"));
    }
    // A lock left behind by a run that crashed (its process is gone) does not block a start.
    {
        QFile stale(KvoMain::InstanceLockPath(folder_.path()));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("999999\nzorvik\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    EXPECT_EQ(KvoMain::Main(folder_.path(), show_), KvoMain::StartResult::Started);
    EXPECT_EQ(shown_, 1);
    // A copy in another program folder is another program.
    EXPECT_EQ(prompts->count(), 1);
}

TEST_F(StartupTest, DatabaseWithoutItsVersionRowEndsWithoutAWindow) {
    Prompts::ScopedScript prompts;
    {
        db::LocalDb db(folder_.databaseFile(), TempProgramFolder::key());
        ASSERT_EQ(db.exec("DELETE FROM 版本表"), 1);
    }
    EXPECT_EQ(KvoMain::Main(folder_.path(), show_), KvoMain::StartResult::DatabaseDamaged);
    EXPECT_EQ(shown_, 0);
    ASSERT_EQ(prompts->count(), 1);
    EXPECT_EQ(prompts->last().text, QStringLiteral("程序目录下的数据库文件已损坏或缺少安装环境?\r\n请检查《") +
                                        QDir::toNativeSeparators(folder_.databaseFile()) +
                                        QStringLiteral("》文件，或重新安装此软件！"));
}

TEST_F(StartupTest, MissingDatabaseFileEndsTheSameWay) {
    Prompts::ScopedScript prompts;
    QFile::remove(folder_.databaseFile());
    EXPECT_EQ(KvoMain::Main(folder_.path(), show_), KvoMain::StartResult::DatabaseDamaged);
    EXPECT_EQ(shown_, 0);
    EXPECT_FALSE(QFile::exists(folder_.databaseFile()));  // start-up creates no file
    ASSERT_EQ(prompts->count(), 1);
    EXPECT_TRUE(prompts->last().text.contains(QDir::toNativeSeparators(folder_.databaseFile())));
}

}  // namespace
