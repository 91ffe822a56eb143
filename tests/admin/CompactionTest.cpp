// Compaction of the local database: both methods keep every row and shrink the file; a
// failure at any step after the copy leaves the original file whole and opening; the file is
// held exclusively while it runs; and the window's messages.
#include "AdminFixture.h"
#include "KindIndexCheck.h"
#include "ReadOnlyFolder.h"
#include "TestFiles.h"

#include "admin/FrmSuoJian.h"
#include "admin/KvoSuoJian.h"
#include "UnstoppableStep.h"
#include "WindowThreadTicks.h"
#include "core/Clock.h"
#include "core/JobProgress.h"
#include "core/KvoQuestionStore.h"
#include "home/FrmLogin.h"
#include "widgets/LongWork.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <map>

namespace {

using Method = QString (*)(const QString&, const QString&, int);

// For every table: its rows and a checksum of all their values (in a fixed order).
using Snapshot = std::map<QString, std::pair<qint64, QByteArray>>;

class CompactionTest : public AdminFixture {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        m_file = m_folder.databaseFile();
        m_copy = m_folder.path() + KvoSuoJian::TempFileName;
    }
    void TearDown() override {
        KvoSuoJian::SetAfterCopyHook({});
        AdminFixture::TearDown();
    }

    // 12,000 questions with texts and some pictures, then 2,000 deleted: 10,000 remain and
    // the file holds free pages.
    void fillBank() {
        run(QStringLiteral("BEGIN"));
        for (int i = 0; i < 12000; ++i) {
            const QString id = QStringLiteral("Q%1").arg(i, 6, 10, QLatin1Char('0'));
            run(QStringLiteral(
                    "INSERT INTO 总题库 (发表号, 试卷号, 性质, 用户号, 问题, 问TXT, 选A, 解答, 位图, 得分数, 随机数)"
                    " VALUES (?, ?, ?, '单机用户', ?, ?, ?, ?, ?, ?, ?)"),
                {id, QStringLiteral("P%1").arg(i % 50), QString::number(i % 16),
                 QStringLiteral("{\\rtf1 问题%1 ").arg(i) + QString(200 + i % 300, QChar(0x4E00 + i % 500)) +
                     QStringLiteral("}"),
                 QStringLiteral("问题%1").arg(i), QStringLiteral("选项%1").arg(i), QString(i % 400, QLatin1Char('x')),
                 i % 20 == 0 ? db::Value(QByteArray(3000, static_cast<char>(i % 256))) : db::Value(), (i % 7) * 0.5,
                 (i % 1000) / 1000.0});
        }
        run(QStringLiteral("DELETE FROM 总题库 WHERE CAST(substr(发表号, 2) AS INTEGER) % 6 = 5"));
        run(QStringLiteral("COMMIT"));
        ASSERT_EQ(scalar(QStringLiteral("SELECT count(*) FROM 总题库")).toInt(), 10000);
    }

    static Snapshot snapshot(db::LocalDb& db) {
        Snapshot out;
        const db::Rows tables =
            db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
        EXPECT_TRUE(tables.ok());
        for (const db::Row& t : tables) {
            const QString name = t.at(0).toString();
            const db::Rows rows = db.query(QStringLiteral("SELECT * FROM \"%1\"").arg(name));
            EXPECT_TRUE(rows.ok()) << rows.error().toStdString();
            QStringList lines;
            for (const db::Row& r : rows) {
                QString line;
                for (const db::Value& v : r.values())
                    line += QString::number(static_cast<int>(v.type())) + QLatin1Char(':') +
                            QString::fromLatin1(v.toBytes().toBase64()) + QLatin1Char('|');
                lines << line;
            }
            lines.sort();
            out[name] = {static_cast<qint64>(rows.size()),
                         QCryptographicHash::hash(lines.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha256)};
        }
        return out;
    }
    // The file as a fresh connection with the key finds it: its contents, and whether it is whole.
    Snapshot reopened() {
        db::LocalDb db;
        EXPECT_TRUE(db.open(m_file, TempProgramFolder::key())) << db.lastError().toStdString();
        if (!db.isOpen()) return {};
        EXPECT_EQ(db.query(QStringLiteral("PRAGMA integrity_check")).scalar().toString(), QStringLiteral("ok"));
        return snapshot(db);
    }

    static QByteArray fileBytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString m_file, m_copy;
};

TEST_F(CompactionTest, BothMethodsKeepEveryRowAndShrinkTheFile) {
    fillBank();
    const Snapshot before = snapshot(m_db);
    const int pageSize = m_db.query(QStringLiteral("PRAGMA page_size")).scalar().toInt();
    m_db.close();
    const struct {
        const char* name;
        Method compact;
    } methods[] = {{"copy", KvoSuoJian::CompactByCopy}, {"in place", KvoSuoJian::CompactInPlace}};
    qint64 size = QFileInfo(m_file).size();
    for (const auto& m : methods) {
        SCOPED_TRACE(m.name);
        // A leftover copy of an earlier failed run, with its journal, is no obstacle and goes.
        ASSERT_TRUE(WriteFileBytes(m_copy, "not a database"));
        ASSERT_TRUE(WriteFileBytes(m_copy + QStringLiteral("-journal"), "its journal"));
        EXPECT_EQ(m.compact(m_file, TempProgramFolder::key(), 15000), QString());
        EXPECT_FALSE(QFileInfo::exists(m_copy));
        EXPECT_FALSE(QFileInfo::exists(m_copy + QStringLiteral("-journal")));
        const qint64 after = QFileInfo(m_file).size();
        EXPECT_LE(after, size);
        size = after;
        EXPECT_EQ(reopened(), before);
        db::LocalDb db(m_file, TempProgramFolder::key());
        EXPECT_EQ(db.query(QStringLiteral("PRAGMA page_size")).scalar().toInt(), pageSize) << "the page size is kept";
        db.close();
        // Still the key's file: the copy kept the encryption.
        db::LocalDb wrongKey;
        EXPECT_FALSE(wrongKey.open(m_file, QStringLiteral("not the key")));
    }
}

// A file made before the bank's kind index gets it, filled, when it is compacted; a stop asked
// before leaves the file as it was, without it.
TEST_F(CompactionTest, AFileWithoutTheKindIndexGetsItWhenCompacted) {
    const KvoSuoJian::Method methods[] = {KvoSuoJian::Method::ByCopy, KvoSuoJian::Method::InPlace};
    for (const KvoSuoJian::Method method : methods) {
        SCOPED_TRACE(method == KvoSuoJian::Method::ByCopy ? "copy" : "in place");
        ASSERT_TRUE(m_db.isOpen() || m_db.open(m_file, TempProgramFolder::key()));
        run(QStringLiteral("DROP TABLE 抽题表"));
        run(QStringLiteral("DROP TABLE 抽题类"));
        for (const char* trigger : {"抽题表_加", "抽题表_减", "抽题表_改", "抽题表_值"})
            run(QStringLiteral("DROP TRIGGER %1").arg(QString::fromUtf8(trigger)));
        for (int i = 0; i < 30; ++i)
            run(QStringLiteral("INSERT INTO 总题库 (发表号, 性质, 答案, 随机数) VALUES (?, ?, 'A', ?)"),
                {QStringLiteral("K%1").arg(i), QString::number(i % 3), i / 30.0});
        run(QStringLiteral("DELETE FROM 总题库 WHERE 发表号 IN ('K4', 'K5')"));
        m_db.close();

        const QByteArray bytes = fileBytes(m_file);
        JobProgress stopped;
        stopped.requestStop();
        EXPECT_EQ(KvoSuoJian::Compact(method, m_file, TempProgramFolder::key(), &stopped), KvoSuoJian::StoppedText);
        EXPECT_EQ(fileBytes(m_file), bytes);

        EXPECT_EQ(KvoSuoJian::Compact(method, m_file, TempProgramFolder::key(), nullptr), QString());
        db::LocalDb db(m_file, TempProgramFolder::key());
        EXPECT_EQ(KvoQuestionStore::HasKindIndex(db), std::optional<bool>(true));
        EXPECT_EQ(KindIndexFault(db).toStdString(), "");
        EXPECT_EQ(db.query(QStringLiteral("SELECT count(*) FROM 抽题表")).scalar().toInt(),
                  db.query(QStringLiteral("SELECT count(*) FROM 总题库")).scalar().toInt());
        db.close();
        ASSERT_TRUE(m_db.open(m_file, TempProgramFolder::key()));
        run(QStringLiteral("DELETE FROM 总题库 WHERE 发表号 LIKE 'K%'"));
    }
}

TEST_F(CompactionTest, AFileWithAWriteAheadLogIsCompactedWithItsLoggedRows) {
    for (const Method compact : {KvoSuoJian::CompactByCopy, KvoSuoJian::CompactInPlace}) {
        ASSERT_TRUE(m_db.open(m_file, TempProgramFolder::key()));
        ASSERT_EQ(m_db.query(QStringLiteral("PRAGMA journal_mode = WAL")).scalar().toString(), QStringLiteral("wal"));
        run(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
        run(QStringLiteral("DELETE FROM 格言表"));
        run(QStringLiteral("INSERT INTO 格言表 (编号, 格言) VALUES (1, '只在日志里')"));
        const Snapshot before = snapshot(m_db);
        db::LocalDb reader(m_file, TempProgramFolder::key());  // an idle connection keeps the log
        m_db.close();
        ASSERT_TRUE(QFileInfo::exists(m_file + QStringLiteral("-wal")));
        EXPECT_FALSE(compact(m_file, TempProgramFolder::key(), 200).isEmpty()) << "refused while another has it open";
        reader.close();
        EXPECT_EQ(compact(m_file, TempProgramFolder::key(), 200), QString());
        EXPECT_FALSE(QFileInfo::exists(m_file + QStringLiteral("-wal")));
        EXPECT_EQ(reopened(), before);
    }
}

TEST_F(CompactionTest, TheCopyShrinksAFileWithFreePagesAndKeepsItsAccessRights) {
    fillBank();
    m_db.close();
    const qint64 before = QFileInfo(m_file).size();
    const auto rights = QFile::permissions(m_file);
    ASSERT_EQ(KvoSuoJian::CompactByCopy(m_file, TempProgramFolder::key()), QString());
    EXPECT_LT(QFileInfo(m_file).size(), before * 0.95);
    EXPECT_EQ(QFile::permissions(m_file), rights);
}

TEST_F(CompactionTest, AMissingFileIsReportedAndNothingIsMade) {
    m_db.close();
    ASSERT_TRUE(QFile::remove(m_file));
    EXPECT_EQ(KvoSuoJian::CompactByCopy(m_file, TempProgramFolder::key()), KvoSuoJian::MissingFileText);
    EXPECT_EQ(KvoSuoJian::CompactInPlace(m_file, TempProgramFolder::key()), KvoSuoJian::MissingFileText);
    EXPECT_FALSE(QFileInfo::exists(m_copy));
    EXPECT_FALSE(QFileInfo::exists(m_file));
}

// Every way the copy can go wrong after it was written: the original stays whole and in use.
TEST_F(CompactionTest, AFailureAfterTheCopyLeavesTheOriginalWhole) {
    fillBank();
    const Snapshot before = snapshot(m_db);
    m_db.close();
    std::unique_ptr<ReadOnlyFolder> readOnly;
    const struct {
        const char* name;
        std::function<void(const QString&)> spoil;
        bool folderLocked = false;
    } cases[] = {
        {"copy damaged",
         [](const QString& copy) {
             QFile f(copy);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.seek(f.size() / 2);
             f.write(QByteArray(8192, '\x5A'));
         }},
        {"copy cut short", [](const QString& copy) { ASSERT_TRUE(QFile::resize(copy, QFileInfo(copy).size() / 3)); }},
        {"copy lost rows",
         [](const QString& copy) {
             db::LocalDb db(copy, TempProgramFolder::key());
             ASSERT_GE(db.exec(QStringLiteral("DELETE FROM 总题库 WHERE 发表号 = 'Q000001'")), 1);
         }},
        {"copy gone", [](const QString& copy) { ASSERT_TRUE(QFile::remove(copy)); }},
        {"folder read-only",
         [&readOnly, this](const QString&) {
             readOnly = std::make_unique<ReadOnlyFolder>(QDir(m_folder.path()).absolutePath());
             if (!readOnly->ok()) GTEST_SKIP() << "cannot make a folder read-only here";
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KvoSuoJian::SetAfterCopyHook(c.spoil);
        const QString error = KvoSuoJian::CompactByCopy(m_file, TempProgramFolder::key());
        readOnly.reset();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(reopened(), before);
        // The spoilt copy is removed (in a read-only folder: by the next run).
        if (!c.folderLocked) {
            EXPECT_FALSE(QFileInfo::exists(m_copy));
        }
    }
    KvoSuoJian::SetAfterCopyHook({});
    EXPECT_EQ(KvoSuoJian::CompactByCopy(m_file, TempProgramFolder::key()), QString());
    EXPECT_FALSE(QFileInfo::exists(m_copy));
    EXPECT_EQ(reopened(), before);
}

TEST_F(CompactionTest, TheFileIsHeldExclusivelyWhileItIsCopied) {
    bool otherRead = true, otherWrote = true;
    KvoSuoJian::SetAfterCopyHook([&](const QString&) {
        db::LocalDb other;
        // A connection that cannot even open the file, or opens it and cannot read or write.
        if (!other.open(m_file, TempProgramFolder::key(), 200)) {
            otherRead = otherWrote = false;
            return;
        }
        otherRead = other.query(QStringLiteral("SELECT count(*) FROM 总题库")).ok();
        otherWrote = other.exec(QStringLiteral("DELETE FROM 总题库")) >= 0;
    });
    m_db.close();
    EXPECT_EQ(KvoSuoJian::CompactByCopy(m_file, TempProgramFolder::key()), QString());
    EXPECT_FALSE(otherRead);
    EXPECT_FALSE(otherWrote);
}

TEST_F(CompactionTest, AFileInUseIsNotCompacted) {
    const Snapshot before = snapshot(m_db);
    // The test's own connection holds a write transaction.
    run(QStringLiteral("BEGIN IMMEDIATE"));
    run(QStringLiteral("UPDATE 总题库 SET 得分数 = 9"));
    EXPECT_FALSE(KvoSuoJian::CompactByCopy(m_file, TempProgramFolder::key(), 200).isEmpty());
    EXPECT_FALSE(KvoSuoJian::CompactInPlace(m_file, TempProgramFolder::key(), 200).isEmpty());
    run(QStringLiteral("ROLLBACK"));
    m_db.close();
    EXPECT_EQ(reopened(), before);
    EXPECT_FALSE(QFileInfo::exists(m_copy));
}

// ---- the window --------------------------------------------------------------------------

TEST_F(CompactionTest, WindowRunsBothMethodsOneAfterTheOther) {
    m_db.close();
    auto& w = open<FrmSuoJian>();
    EXPECT_EQ(w.windowTitle(), QStringLiteral(" 优 化 数 据 库"));
    EXPECT_EQ(w.databaseFile(), m_file);
    click(QStringLiteral("dcButYa01"));
    click(QStringLiteral("dcButYa02"));
    ASSERT_EQ(prompts().count(), 2);
    EXPECT_EQ(prompts().records()[0].text, QStringLiteral("方法一：Ok Ok Ok ！"));
    EXPECT_EQ(prompts().records()[1].text, QStringLiteral("方法二：Ok Ok Ok ！"));
    EXPECT_EQ(prompts().records()[1].title, QStringLiteral("已完成压缩及优化！"));
    EXPECT_FALSE(QGuiApplication::overrideCursor());
}

TEST_F(CompactionTest, WindowShowsOneFailureMessageAndNeverTheReason) {
    m_db.close();
    open<FrmSuoJian>();
    ASSERT_TRUE(QFile::remove(m_file));
    for (const char* button : {"dcButYa01", "dcButYa02"}) {
        prompts().clear();
        click(QString::fromLatin1(button));
        ASSERT_EQ(prompts().count(), 1);
        EXPECT_EQ(prompts().last().title, QStringLiteral("请注意：出错了！"));
        EXPECT_EQ(prompts().last().text,
                  QStringLiteral("要优化Zorvik数据库，需退出本程序，释放数据库的使用权。\r\n\r\n"
                                 "再启动Zorvik软件，直接进入[优化数据]模块，进行数据优化。\r\n\r\n"
                                 "如多次出现错误，请运行独立的《优化数据库》专用程序。"));
    }
}

// Both methods run on a worker thread while the window shows how far they are: the reports
// reach the window in order, end at the whole, and the file keeps every row.
TEST_F(CompactionTest, WindowCompactsOnAWorkerAndShowsHowFarItIs) {
    fillBank();
    const Snapshot before = snapshot(m_db);
    m_db.close();
    auto& w = open<FrmSuoJian>();
    for (const char* button : {"dcButYa01", "dcButYa02"}) {
        SCOPED_TRACE(button);
        QSignalSpy started(&LongWork::reports(), &LongWork::Reports::started);
        QSignalSpy progressed(&LongWork::reports(), &LongWork::Reports::progressed);
        // The work's thread, seen from the check of the copy (method one) or from the window.
        Qt::HANDLE workThread = nullptr;
        KvoSuoJian::SetAfterCopyHook([&](const QString&) { workThread = QThread::currentThreadId(); });
        prompts().clear();
        {
            WindowThreadTicks ticks;
            click(QString::fromLatin1(button));
            EXPECT_TRUE(ticks.windowTurnedDuringWork());
            EXPECT_EQ(ticks.windowThreadReports(), 0);
        }
        ASSERT_EQ(prompts().count(), 1);
        EXPECT_EQ(prompts().last().title, QStringLiteral("已完成压缩及优化！"));
        EXPECT_EQ(prompts().last().text, QString::fromLatin1(button) == QStringLiteral("dcButYa01")
                                             ? QStringLiteral("方法一：Ok Ok Ok ！")
                                             : QStringLiteral("方法二：Ok Ok Ok ！"));
        ASSERT_EQ(started.count(), 1);
        EXPECT_EQ(started[0][0].toString(), w.windowTitle().trimmed());
        ASSERT_GE(progressed.count(), 3);
        qint64 last = -1;
        for (const QList<QVariant>& report : progressed) {
            EXPECT_EQ(report[2].toLongLong(), 1000);
            EXPECT_GE(report[1].toLongLong(), last);
            last = report[1].toLongLong();
        }
        EXPECT_EQ(last, 1000);
        // Method one moves through the copy's growth: reports between reading and checking.
        if (QString::fromLatin1(button) == QStringLiteral("dcButYa01")) {
            EXPECT_NE(workThread, nullptr);
            EXPECT_NE(workThread, QThread::currentThreadId());
            const auto between = std::count_if(progressed.begin(), progressed.end(), [](const QList<QVariant>& r) {
                return r[1].toLongLong() > 50 && r[1].toLongLong() < 800;
            });
            EXPECT_GE(between, 2);
        }
        EXPECT_FALSE(QGuiApplication::overrideCursor());
    }
    EXPECT_EQ(reopened(), before);
}

// 停止 before the copy takes the file's place ends either method with the file as it was, byte
// for byte, no copy left beside it, and a message that says so.
TEST_F(CompactionTest, AStopBeforeTheSwapLeavesTheFileAsItWas) {
    fillBank();
    m_db.close();
    const QByteArray bytes = fileBytes(m_file);
    const Snapshot before = reopened();
    auto& w = open<FrmSuoJian>();
    Q_UNUSED(w);
    // Method one stops while the copy is written; method two while VACUUM builds its pages.
    const std::pair<const char*, qint64> stops[] = {{"dcButYa01", 50}, {"dcButYa02", 0}};
    for (const auto& [button, after] : stops) {
        SCOPED_TRACE(button);
        prompts().clear();
        QSignalSpy finished(&LongWork::reports(), &LongWork::Reports::finished);
        {
            WindowThreadTicks ticks;
            ticks.onWorkerReport([after = after, pressed = false](const JobProgress& progress) mutable {
                if (pressed || progress.done() <= after || progress.done() >= 800) return;
                pressed = true;
                QMetaObject::invokeMethod(
                    qApp, [] { LongWork::StopCurrent(); }, Qt::BlockingQueuedConnection);
            });
            click(QString::fromLatin1(button));
            EXPECT_TRUE(ticks.windowTurnedDuringWork());
        }
        ASSERT_EQ(prompts().count(), 1);
        EXPECT_EQ(prompts().last().title, QStringLiteral("已停止压缩及优化！"));
        EXPECT_EQ(prompts().last().text, QStringLiteral("压缩及优化已停止：数据库文件保持原样，没有任何改动。"));
        ASSERT_EQ(finished.count(), 1);
        EXPECT_TRUE(finished[0][1].toBool());
        EXPECT_EQ(fileBytes(m_file), bytes);
        EXPECT_FALSE(QFileInfo::exists(m_copy));
        EXPECT_FALSE(QFileInfo::exists(m_copy + QStringLiteral("-journal")));
        EXPECT_EQ(reopened(), before);
        EXPECT_FALSE(QGuiApplication::overrideCursor());
    }
}

// The swap of method one cannot stop: while it runs the dialog's button says so and a press
// does nothing; the compaction completes.
TEST_F(CompactionTest, TheSwapCannotStopAndTheButtonSaysSo) {
    fillBank();
    m_db.close();
    const Snapshot before = reopened();
    open<FrmSuoJian>();
    LongWork::SetShowDelay(0);
    UnstoppableStep step;
    {
        WindowThreadTicks ticks;
        step.watch(ticks);
        click(QStringLiteral("dcButYa01"));
    }
    LongWork::SetShowDelay(400);
    EXPECT_EQ(step.seen, 1);
    EXPECT_EQ(step.button, QStringLiteral("此步不能停止"));
    EXPECT_FALSE(step.buttonEnabled);
    EXPECT_TRUE(step.label.endsWith(KvoSuoJian::SwapText)) << step.label.toStdString();
    ASSERT_EQ(prompts().count(), 1);
    EXPECT_EQ(prompts().last().text, QStringLiteral("方法一：Ok Ok Ok ！"));
    EXPECT_FALSE(QFileInfo::exists(m_copy));
    EXPECT_EQ(reopened(), before);
}

// The home window stays alive while the file is compacted: its motto timer ticks while the
// compaction holds the file, the tick returns without waiting for the file, the window's loop
// goes on turning, and the motto comes once the file is free again.
TEST_F(CompactionTest, TheHomeWindowsTimerTicksOnWhileTheFileIsCompacted) {
    fillBank();
    const QString row60 = scalar(QStringLiteral("SELECT 格言 FROM 格言表 WHERE 编号 = 60")).toString();
    ASSERT_FALSE(row60.isEmpty());
    m_db.close();
    Clock::setNow(QDateTime(QDate(2026, 3, 2), QTime(10, 15)));
    FrmLogin home;
    home.show();
    ASSERT_TRUE(QTest::qWaitFor([&home] { return home.BackgroundIdle(); }, 60000));
    auto* motto = home.findChild<QLabel*>(QStringLiteral("LabGeYan"));
    ASSERT_NE(motto, nullptr);
    ASSERT_NE(motto->text(), row60);
    open<FrmSuoJian>();
    Clock::setNow(QDateTime(QDate(2026, 3, 2), QTime(10, 59)));
    int ticksWhileHeld = 0;
    bool readWaited = false;
    {
        WindowThreadTicks ticks;
        // From its report after reading the file's contents the compaction holds it exclusively.
        ticks.onWorkerReport([&](const JobProgress& progress) {
            if (progress.done() < 50 || ticksWhileHeld++ > 0) return;
            QMetaObject::invokeMethod(
                qApp,
                [&] {
                    home.TimerGYTick();
                    readWaited = home.motto().pending();
                },
                Qt::BlockingQueuedConnection);
        });
        click(QStringLiteral("dcButYa01"));
        EXPECT_TRUE(ticks.windowTurnedDuringWork());
    }
    EXPECT_TRUE(readWaited) << "the tick waited for the file on the window's thread";
    EXPECT_EQ(prompts().last().text, QStringLiteral("方法一：Ok Ok Ok ！"));
    // The next tick, as the timer's: on a loaded machine the compaction may hold the file past the
    // read's wait, and a read that failed leaves the line for the next tick to fill.
    ASSERT_TRUE(QTest::qWaitFor([&home] { return home.BackgroundIdle(); }, 60000));
    EXPECT_NE(motto->text(), QString());
    home.TimerGYTick();
    ASSERT_TRUE(QTest::qWaitFor([&home] { return home.BackgroundIdle(); }, 60000));
    EXPECT_EQ(motto->text(), row60);
}

TEST_F(CompactionTest, WindowAddsOneSeparatorToTheProgramFolder) {
    for (const QString& folder : {m_folder.path(), m_folder.path().chopped(1)}) {
        KvoMain::ProgramFolder = folder;
        auto& w = open<FrmSuoJian>();
        EXPECT_EQ(w.databaseFile(), m_folder.path() + QStringLiteral("PvnRiRe100.mdb"));
    }
}

}  // namespace
