// The start-up sequence: one copy per program folder, the damaged-database end, a normal start.
#include "ReadOnlyFolder.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "core/KvoBanBen.h"
#include "core/KvoBiaoZhunRemote.h"
#include "core/KvoMain.h"
#include "core/KvoSqlKu.h"
#include "core/Prompts.h"
#include "core/SchemaBuilder.h"

#include "core/KvoLocal.h"
#include "core/db/LocalDb.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class StartupTest : public ::testing::Test {
public:
    void TearDown() override {
        KvoMain::ReleaseInstanceLock();
        QFile::remove(KvoMain::InstanceLockPath(m_folder.path()));
        db::LocalDb::clearDamaged();
    }
    // The lock a crashed run leaves behind: its process is gone.
    void leaveStaleLock() {
        ASSERT_TRUE(WriteFileBytes(KvoMain::InstanceLockPath(m_folder.path()),
                                   "999999\nzorvik\n" + QSysInfo::machineHostName().toUtf8() + "\n"));
    }
    QByteArray fileBytes() { return FileBytes(m_folder.databaseFile()); }
    void writeBytes(const QByteArray& bytes) { ASSERT_TRUE(WriteFileBytes(m_folder.databaseFile(), bytes)); }
    // A start that refuses the file with the message, shows nothing and writes nothing to it.
    void expectRefusedUnchanged(const QByteArray& before) {
        Prompts::ScopedScript prompts;
        m_shown = 0;
        EXPECT_EQ(KvoMain::Main(m_folder.path(), m_show), KvoMain::StartResult::DatabaseDamaged);
        EXPECT_EQ(m_shown, 0);
        ASSERT_EQ(prompts->count(), 1);
        EXPECT_EQ(prompts->last().text, damagedMessage());
        EXPECT_EQ(fileBytes(), before);
        EXPECT_FALSE(QFileInfo::exists(m_folder.databaseFile() + "-journal"));
    }
    // The file with a damaged page that only a full check reads: the last pages, a filler
    // table's that start-up does not read.
    QByteArray damageAPageStartUpDoesNotRead() {
        {
            db::LocalDb db(m_folder.databaseFile(), TempProgramFolder::key());
            EXPECT_EQ(db.exec("CREATE TABLE 填充 (x TEXT)"), 0);
            for (int i = 0; i < 40; ++i) EXPECT_EQ(db.exec("INSERT INTO 填充 VALUES (?)", {QString(400, QChar(u'填'))}), 1);
        }
        QByteArray bytes = fileBytes();
        bytes.replace(bytes.size() - 3072, 2048, QByteArray(2048, '\x5a'));
        writeBytes(bytes);
        return bytes;
    }
    QString damagedMessage() const {
        return QStringLiteral("程序目录下的数据库文件已损坏或缺少安装环境?\r\n请检查《") +
               QDir::toNativeSeparators(m_folder.databaseFile()) + QStringLiteral("》文件，或重新安装此软件！");
    }
    TempProgramFolder m_folder;
    int m_shown = 0;
    std::function<void()> m_show = [this] { ++m_shown; };
};

TEST_F(StartupTest, NormalStartLoadsTheSharedStateAndShowsTheHomeWindow) {
    Prompts::ScopedScript prompts;
    ASSERT_TRUE(m_folder.ok());
    {
        db::LocalDb db(m_folder.databaseFile(), TempProgramFolder::key());
        ASSERT_EQ(db.exec("INSERT INTO 试卷库 (编号, 名称) VALUES ('P9', '样卷')"), 1);
        ASSERT_EQ(db.exec("UPDATE 用户表 SET 试卷号 = 'P9', 考题数 = 60, 信誉度 = 8 WHERE 用户号 = ?",
                          {KvoMain::StandaloneUserId}),
                  1);
    }
    KvoMain::CurrentUser.用户号 = "leftover";
    EXPECT_EQ(KvoMain::Main("  " + m_folder.path() + "  ", m_show), KvoMain::StartResult::Started);
    EXPECT_EQ(m_shown, 1);
    EXPECT_EQ(prompts->count(), 0);
    EXPECT_EQ(KvoMain::ProgramFolder, m_folder.path());
    EXPECT_EQ(KvoMain::TempPictureFile1, m_folder.path() + "TkPicS/MyTempTu01");
    EXPECT_EQ(KvoMain::DatabaseFile, m_folder.databaseFile());
    EXPECT_EQ(KvoMain::CurrentUser.用户号, KvoMain::StandaloneUserId);
    EXPECT_EQ(KvoMain::CurrentUser.考题数, 60);
    EXPECT_EQ(KvoMain::CurrentUser.信誉度, 6);  // capped while not logged in remotely
    EXPECT_EQ(KvoMain::CurrentPaper.名称, "样卷");
    EXPECT_EQ(KvoBanBen::VersionRecord.软件显示, "Zorvik综合培训系统");
    EXPECT_EQ(KvoBiaoZhun::PrimaryRemoteString, SchemaBuilder::DemoPrimaryConnection());
    EXPECT_EQ(KvoBiaoZhun::BackupRemoteString, SchemaBuilder::DemoBackupConnection());
    EXPECT_EQ(KvoBiaoZhun::ChosenServer(), KvoBiaoZhun::PrimaryRemoteString);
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
        QLockFile other(KvoMain::InstanceLockPath(m_folder.path()));
        ASSERT_TRUE(other.tryLock(0));
        EXPECT_EQ(KvoMain::Main(m_folder.path(), m_show), KvoMain::StartResult::SecondCopy);
        EXPECT_EQ(m_shown, 0);
        ASSERT_EQ(prompts->count(), 1);
        EXPECT_EQ(prompts->last().text, QStringLiteral("Zorvik系列软件已经运行：不要同时运行多个副本！"));
    }
    // A lock left behind by a run that crashed (its process is gone) does not block a start,
    // and says that the last run did not end cleanly.
    leaveStaleLock();
    EXPECT_EQ(KvoMain::Main(m_folder.path(), m_show), KvoMain::StartResult::Started);
    EXPECT_EQ(m_shown, 1);
    EXPECT_TRUE(KvoMain::LastRunEndedUncleanly());
    // A copy in another program folder is another program.
    EXPECT_EQ(prompts->count(), 1);
}

TEST_F(StartupTest, DatabaseWithoutItsVersionRowEndsWithoutAWindow) {
    Prompts::ScopedScript prompts;
    {
        db::LocalDb db(m_folder.databaseFile(), TempProgramFolder::key());
        ASSERT_EQ(db.exec("DELETE FROM 版本表"), 1);
    }
    EXPECT_EQ(KvoMain::Main(m_folder.path(), m_show), KvoMain::StartResult::DatabaseDamaged);
    EXPECT_EQ(m_shown, 0);
    ASSERT_EQ(prompts->count(), 1);
    EXPECT_EQ(prompts->last().text, QStringLiteral("程序目录下的数据库文件已损坏或缺少安装环境?\r\n请检查《") +
                                        QDir::toNativeSeparators(m_folder.databaseFile()) +
                                        QStringLiteral("》文件，或重新安装此软件！"));
}

TEST_F(StartupTest, MissingDatabaseFileEndsTheSameWay) {
    Prompts::ScopedScript prompts;
    QFile::remove(m_folder.databaseFile());
    EXPECT_EQ(KvoMain::Main(m_folder.path(), m_show), KvoMain::StartResult::DatabaseDamaged);
    EXPECT_EQ(m_shown, 0);
    EXPECT_FALSE(QFile::exists(m_folder.databaseFile()));  // start-up creates no file
    ASSERT_EQ(prompts->count(), 1);
    EXPECT_TRUE(prompts->last().text.contains(QDir::toNativeSeparators(m_folder.databaseFile())));
}

TEST_F(StartupTest, TheLockLivesInTheUsersOwnRuntimeFolderOnePerProgramFolder) {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    ASSERT_FALSE(runtime.isEmpty());
    const QString lock = KvoMain::InstanceLockPath(m_folder.path());
    EXPECT_EQ(QFileInfo(lock).absolutePath(), QFileInfo(runtime).absoluteFilePath());
    EXPECT_NE(QFileInfo(lock).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    // The runtime folder is the user's alone.
    EXPECT_EQ(QFileInfo(runtime).ownerId(), geteuid());
    TempProgramFolder other;
    EXPECT_NE(KvoMain::InstanceLockPath(other.path()), lock);
    EXPECT_EQ(KvoMain::InstanceLockPath(m_folder.path() + "/"), lock);
    // A clean end leaves no lock behind, so the next start is a clean one.
    Prompts::ScopedScript prompts;
    ASSERT_EQ(KvoMain::Main(m_folder.path(), m_show), KvoMain::StartResult::Started);
    EXPECT_FALSE(KvoMain::LastRunEndedUncleanly());
    KvoMain::ReleaseInstanceLock();
    EXPECT_FALSE(QFileInfo::exists(lock));
}

// Each damaged file is refused with the message before anything is written to it, after a
// run that ended uncleanly (every page is read) and, where the damage shows without reading
// every page, after a clean one too.
TEST_F(StartupTest, DamagedDatabaseFilesAreRefusedAndLeftUnchanged) {
    struct Case {
        const char* name;
        std::function<void(StartupTest&)> damage;
        bool seenOnCleanStart;
    };
    const QByteArray sound = fileBytes();
    ASSERT_GT(sound.size(), 8192);
    std::vector<Case> cases = {
        {"cut short", [&](StartupTest& t) { t.writeBytes(sound.left(sound.size() / 2)); }, true},
        {"cut short by one page", [&](StartupTest& t) { t.writeBytes(sound.left(sound.size() - 1024)); }, true},
        {"garbage appended", [&](StartupTest& t) { t.writeBytes(sound + QByteArray(2048, '\x5a')); }, true},
        {"overwritten mid-file",
         [&](StartupTest& t) {
             QByteArray b = sound;
             b.replace(b.size() / 2, 1024, QByteArray(1024, '\x5a'));
             t.writeBytes(b);
         },
         false},
        {"zero bytes", [&](StartupTest& t) { t.writeBytes(QByteArray()); }, true},
        {"wrong key",
         [&](StartupTest&) {
             ASSERT_TRUE(SchemaBuilder::CreateLocalDatabase(m_folder.databaseFile(), "another key",
                                                            TempProgramFolder::schemaDir(), true));
         },
         true},
        {"missing tables",
         [&](StartupTest& t) {
             t.writeBytes(sound);
             db::LocalDb db(m_folder.databaseFile(), TempProgramFolder::key());
             ASSERT_EQ(db.exec("DROP TABLE 版本表"), 0);
             ASSERT_EQ(db.exec("DROP TABLE 用户表"), 0);
         },
         true},
    };
    // A file without any one of the program's tables.
    for (const char* table : {"总题库", "试卷库", "考题库", "用户表", "列位置", "列阶段", "列类别", "列性质", "列难度",
                              "格言表", "版本表", "导出库"})
        cases.push_back({table,
                         [&sound, table](StartupTest& t) {
                             t.writeBytes(sound);
                             db::LocalDb db(t.m_folder.databaseFile(), TempProgramFolder::key());
                             ASSERT_EQ(db.exec(QStringLiteral("DROP TABLE ") + QString::fromUtf8(table)), 0);
                         },
                         true});
    for (const Case& c : cases) {
        for (const bool unclean : {true, false}) {
            if (!unclean && !c.seenOnCleanStart) continue;
            SCOPED_TRACE(std::string(c.name) + (unclean ? " after an unclean end" : " after a clean end"));
            db::LocalDb::clearDamaged();
            c.damage(*this);
            if (unclean) leaveStaleLock();
            expectRefusedUnchanged(fileBytes());
            KvoMain::ReleaseInstanceLock();
        }
    }
    // The sound file starts cleanly after all of that.
    writeBytes(sound);
    db::LocalDb::clearDamaged();
    Prompts::ScopedScript prompts;
    EXPECT_EQ(KvoMain::Main(m_folder.path(), m_show), KvoMain::StartResult::Started);
    EXPECT_EQ(prompts->count(), 0);
}

// A damaged page that start-up does not read shows only when every page is read, which start-up
// does after an unclean end. The refusing run ends cleanly; every later start still reads every
// page and refuses the file with the message, and nothing is written to it, until the file
// passes the full check again.
TEST_F(StartupTest, AFileRefusedAfterAnUncleanEndStaysRefusedAtEveryStart) {
    const QByteArray sound = fileBytes();
    const QByteArray damaged = damageAPageStartUpDoesNotRead();
    leaveStaleLock();
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(start);
        db::LocalDb::clearDamaged();  // what the last process found is not known to the next
        expectRefusedUnchanged(damaged);
        // After the first, each start follows a clean end: the refusing run leaves no lock.
        if (start > 1) {
            EXPECT_FALSE(KvoMain::LastRunEndedUncleanly());
        }
        KvoMain::ReleaseInstanceLock();
        EXPECT_FALSE(QFileInfo::exists(KvoMain::InstanceLockPath(m_folder.path())));
    }
    // Mended (a sound copy put back): the full check passes once and clears the mark.
    writeBytes(sound);
    db::LocalDb::clearDamaged();
    {
        Prompts::ScopedScript prompts;
        EXPECT_EQ(KvoMain::Main(m_folder.path(), m_show), KvoMain::StartResult::Started);
        EXPECT_EQ(prompts->count(), 0);
        KvoMain::ReleaseInstanceLock();
    }
    EXPECT_FALSE(QFileInfo::exists(m_folder.databaseFile() + KvoMain::FullCheckMarkSuffix));
    EXPECT_FALSE(QFileInfo::exists(KvoMain::InstanceLockPath(m_folder.path()) + KvoMain::FullCheckMarkSuffix));
}

// In a program folder that cannot be written the mark is kept in the user's runtime folder.
TEST_F(StartupTest, TheRefusalIsRememberedWhenTheProgramFolderIsReadOnly) {
    const QByteArray damaged = damageAPageStartUpDoesNotRead();
    leaveStaleLock();
    ReadOnlyFolder readOnly(m_folder.path());
    if (!readOnly.ok()) GTEST_SKIP() << "the folder stays writable (running as root?)";
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        db::LocalDb::clearDamaged();
        Prompts::ScopedScript prompts;
        EXPECT_EQ(KvoMain::Main(m_folder.path(), m_show), KvoMain::StartResult::DatabaseDamaged);
        ASSERT_EQ(prompts->count(), 1);
        EXPECT_EQ(prompts->last().text, damagedMessage());
        KvoMain::ReleaseInstanceLock();
    }
    EXPECT_EQ(fileBytes(), damaged);
    EXPECT_TRUE(QFileInfo::exists(KvoMain::InstanceLockPath(m_folder.path()) + KvoMain::FullCheckMarkSuffix));
    QFile::remove(KvoMain::InstanceLockPath(m_folder.path()) + KvoMain::FullCheckMarkSuffix);
}

TEST_F(StartupTest, ATableOfItsOwnBesideTheProgramsIsNoObstacle) {
    {
        db::LocalDb db(m_folder.databaseFile(), TempProgramFolder::key());
        ASSERT_EQ(db.exec(QStringLiteral("CREATE TABLE 备忘 (x TEXT)")), 0);
    }
    Prompts::ScopedScript prompts;
    EXPECT_EQ(KvoMain::Main(m_folder.path(), m_show), KvoMain::StartResult::Started);
    EXPECT_EQ(prompts->count(), 0);
}

TEST_F(StartupTest, AStaleCompactionCopyIsRemovedAtStartUp) {
    const QString copy = m_folder.path() + KvoMain::CompactionCopyName;
    ASSERT_TRUE(WriteFileBytes(copy, "a copy cut off by the end of a run"));
    ASSERT_TRUE(WriteFileBytes(copy + QStringLiteral("-journal"), "its journal"));
    Prompts::ScopedScript prompts;
    ASSERT_EQ(KvoMain::Main(m_folder.path(), m_show), KvoMain::StartResult::Started);
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_FALSE(QFileInfo::exists(copy + QStringLiteral("-journal")));
    EXPECT_TRUE(QFileInfo::exists(m_folder.databaseFile()));
}

// Damage met while the program runs ends it the same way: the message once, and no write
// reaches the file afterwards.
TEST_F(StartupTest, DamageFoundLaterIsSaidOnceAndNothingIsWritten) {
    {
        db::LocalDb db(m_folder.databaseFile(), TempProgramFolder::key());
        ASSERT_EQ(db.exec("CREATE TABLE 填充 (x TEXT)"), 0);
        for (int i = 0; i < 40; ++i) ASSERT_EQ(db.exec("INSERT INTO 填充 VALUES (?)", {QString(400, QChar(u'填'))}), 1);
        ASSERT_EQ(db.exec("INSERT INTO 总题库 (发表号, 答题数, 答对数) VALUES ('Q1', 0, 0)"), 1);
    }
    Prompts::ScopedScript prompts;
    ASSERT_EQ(KvoMain::Main(m_folder.path(), m_show), KvoMain::StartResult::Started);
    ASSERT_EQ(prompts->count(), 0);
    // The last pages (the filler's) are overwritten while the program runs.
    QByteArray bytes = fileBytes();
    bytes.replace(bytes.size() - 3072, 2048, QByteArray(2048, '\x5a'));
    writeBytes(bytes);
    EXPECT_EQ(KvoLocal::CountQueryRows({"SELECT x FROM 填充 ORDER BY x", {}}), -1);
    EXPECT_TRUE(db::LocalDb::isDamaged(m_folder.databaseFile()));
    // What can still be read is read; nothing is written.
    EXPECT_EQ(KvoLocal::CountQueryRows({"SELECT 发表号 FROM 总题库", {}}), 1);
    EXPECT_FALSE(KvoLocal::AddAnswerCount(KvoMain::DatabaseFile, KvoMain::DatabasePassword, "总题库", "Q1", true));
    KvoMain::ReportFailedWrite();
    ASSERT_EQ(prompts->count(), 1);
    EXPECT_EQ(prompts->last().text, damagedMessage());
    EXPECT_EQ(fileBytes(), bytes);
}

TEST_F(StartupTest, AReadOnlyProgramFolderIsSaidAtStartUpAndNotAgain) {
    {
        db::LocalDb db(m_folder.databaseFile(), TempProgramFolder::key());
        ASSERT_EQ(db.exec("INSERT INTO 总题库 (发表号) VALUES ('Q1')"), 1);
    }
    ReadOnlyFolder readOnly(m_folder.path());
    if (!readOnly.ok()) GTEST_SKIP() << "this machine cannot make a folder read-only";
    Prompts::ScopedScript prompts;
    ASSERT_EQ(KvoMain::Main(m_folder.path(), m_show), KvoMain::StartResult::Started);
    EXPECT_EQ(m_shown, 1);
    ASSERT_EQ(prompts->count(), 1);
    EXPECT_TRUE(prompts->last().text.startsWith(QStringLiteral("程序目录或数据库文件不能写入")));
    EXPECT_TRUE(prompts->last().text.contains(QDir::toNativeSeparators(m_folder.path())));
    // The answer counts cannot be written; the user has been told already.
    ASSERT_EQ(KvoLocal::RefillRandomNumbers({}), -1);
    KvoMain::ReportFailedWrite();
    EXPECT_EQ(prompts->count(), 1);
}

TEST_F(StartupTest, AFailedWriteIsReportedOncePerRun) {
    Prompts::ScopedScript prompts;
    ASSERT_EQ(KvoMain::Main(m_folder.path(), m_show), KvoMain::StartResult::Started);
    ASSERT_EQ(prompts->count(), 0);
    KvoMain::ReportFailedWrite();
    KvoMain::ReportFailedWrite();
    ASSERT_EQ(prompts->count(), 1);
    EXPECT_TRUE(prompts->last().text.contains(QDir::toNativeSeparators(m_folder.databaseFile())));
    // A new run says it again.
    KvoMain::ReleaseInstanceLock();
    ASSERT_EQ(KvoMain::Main(m_folder.path(), m_show), KvoMain::StartResult::Started);
    KvoMain::ReportFailedWrite();
    EXPECT_EQ(prompts->count(), 2);
}

}  // namespace
