// KvoMain's start-up sequence and the reset of the shared records: the one place in core
// that calls the other modules to fill what KvoMainRecords.h holds.
#include "core/KvoMain.h"

#include "core/db/RemoteDb.h"

#include "core/KvoBanBen.h"
#include "core/KvoBiaoZhunRemote.h"
#include "core/KvoGeShi.h"
#include "core/KvoLieBiao5ID.h"
#include "core/KvoLocal.h"
#include "core/KvoSqlKaoShi.h"
#include "core/KvoSqlKu.h"
#include "core/KvoYongHu.h"
#include "core/Prompts.h"
#include "core/Settings.h"

#include "core/db/LocalDb.h"
#include "core/TextConstants.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <memory>

namespace KvoMain {

void SetProgramFolder(const QString& folder) {
    QString f = QDir::fromNativeSeparators(folder.trimmed());
    if (!f.endsWith(QLatin1Char('/'))) f += QLatin1Char('/');
    ProgramFolder = f;
    QuestionPictureFolder = ProgramFolder + QStringLiteral("TkPicS/");
    ExamPictureFolder = ProgramFolder + QStringLiteral("KsPicS/");
    TempPictureFile1 = QuestionPictureFolder + QStringLiteral("MyTempTu01");
    TempPictureFile2 = QuestionPictureFolder + QStringLiteral("MyTempTu02");
    DatabaseFile = ProgramFolder + QStringLiteral("PvnRiRe100.mdb");
    DatabasePassword = Settings::databaseKey();
    HelpFile = ProgramFolder + QStringLiteral("PVN帮助.RTF");
    KvoBiaoZhun::LocalConnectionString = KvoBiaoZhun::LocalConnectionFor(DatabaseFile);
    db::RemoteDb::setCertificateFolder(ProgramFolder.chopped(1));
}

namespace {
std::unique_ptr<QLockFile> g_instanceLock;
bool g_lastRunUnclean = false;
// What has been said this run about writing: the read-only folder or file at start-up,
// a damaged file, or a failed write. Each problem is said once.
bool g_writeProblemSaid = false;
bool g_damageSaid = false;

// One lock file per program folder in the user's runtime folder. QLockFile records the
// owner's process id, so a lock left by a crashed run is recognised as stale and taken
// over; that the file was there says the last run did not end cleanly.
bool takeInstanceLock(const QString& folder) {
    const QString path = InstanceLockPath(folder);
    const bool leftBehind = QFileInfo::exists(path);
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) return false;
    g_instanceLock = std::move(lock);
    g_lastRunUnclean = leftBehind;
    return true;
}

// Whether the database file holds every table the program reads and writes; a file without
// one of them is not a database of this program (or has lost part of it).
bool hasEveryTable() {
    static const QStringList tables = {QStringLiteral("总题库"), QStringLiteral("试卷库"), QStringLiteral("考题库"),
                                       QStringLiteral("用户表"), QStringLiteral("列位置"), QStringLiteral("列阶段"),
                                       QStringLiteral("列类别"), QStringLiteral("列性质"), QStringLiteral("列难度"),
                                       QStringLiteral("格言表"), QStringLiteral("版本表"), QStringLiteral("导出库")};
    db::LocalDb db(DatabaseFile, DatabasePassword);
    if (!db.isOpen()) return false;
    const db::Rows rows = db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    if (!rows.ok()) return false;
    QSet<QString> present;
    for (const db::Row& r : rows) present.insert(r.at(0).toString().toLower());
    for (const QString& table : tables)
        if (!present.contains(table.toLower())) return false;
    return true;
}

// Removes the compacted copy (with its journal) that a compaction cut off by the end of the
// program left behind; a running compaction holds the database, which start-up has just read.
void removeStaleCompactionCopy() {
    const QString copy = ProgramFolder + CompactionCopyName;
    for (const QString& suffix :
         {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (QFileInfo::exists(copy + suffix)) QFile::remove(copy + suffix);
}

// The marks that the database file is to be read page by page at the next start: beside the
// file, and in the user's runtime folder where the program folder cannot be written. A refused
// file keeps its mark, so every later start reads it again and refuses it again until a full
// check passes; a run that refuses it ends cleanly and leaves no lock behind to say so.
QStringList fullCheckMarks() {
    return {DatabaseFile + FullCheckMarkSuffix, InstanceLockPath(ProgramFolder) + FullCheckMarkSuffix};
}
bool fullCheckMarked() {
    for (const QString& mark : fullCheckMarks())
        if (QFileInfo::exists(mark)) return true;
    return false;
}
void markForFullCheck() {
    if (fullCheckMarked()) return;
    for (const QString& mark : fullCheckMarks()) {
        QFile f(mark);
        if (f.open(QIODevice::WriteOnly) && f.write("check every page\n") > 0 && f.flush()) return;
    }
}
void clearFullCheckMarks() {
    for (const QString& mark : fullCheckMarks()) QFile::remove(mark);
}

// A damaged database file found while the program runs ends it the way start-up does:
// the message, and nothing more is written (the connection layer refuses every write).
void onDatabaseDamaged(const QString& path) {
    if (QFileInfo(path) != QFileInfo(DatabaseFile) || g_damageSaid) return;
    g_damageSaid = true;
    markForFullCheck();
    Prompts::message(DamagedDatabaseMessage());
    QCoreApplication::exit(1);
}
}  // namespace

QString InstanceLockPath(const QString& programFolder) {
    QString folder = QDir::fromNativeSeparators(programFolder.trimmed());
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    const QByteArray id =
        QCryptographicHash::hash(QDir::cleanPath(QDir(folder).absolutePath()).toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    static const QString runtime = [] {
        const QString r = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        return r.isEmpty() ? QDir::homePath() : r;
    }();
    return QDir(runtime).filePath(QStringLiteral("zorvik-%1.lock").arg(QString::fromLatin1(id)));
}

void ReleaseInstanceLock() { g_instanceLock.reset(); }

bool LastRunEndedUncleanly() { return g_lastRunUnclean; }

QString DamagedDatabaseMessage() {
    return QStringLiteral("程序目录下的数据库文件已损坏或缺少安装环境?") + TextConstants::LineBreak +
           QStringLiteral("请检查《") + QDir::toNativeSeparators(DatabaseFile) +
           QStringLiteral("》文件，或重新安装此软件！");
}

bool ProgramFolderWritable() { return ProgramFolderWritable(ProgramFolder, DatabaseFile); }

bool ProgramFolderWritable(const QString& programFolder, const QString& databaseFile) {
    // Tried rather than read from the permissions: an administrator, an immutable folder or
    // a read-only mount answer differently than the mode bits say.
    QTemporaryFile probe(programFolder + QStringLiteral("zorvik-write-probe-XXXXXX"));
    if (!probe.open()) return false;
    probe.close();
    QFile file(databaseFile);
    return file.open(QIODevice::ReadWrite);
}

void ReportFailedWrite() {
    if (g_writeProblemSaid || g_damageSaid) return;
    g_writeProblemSaid = true;
    Prompts::message(QStringLiteral("数据未能写入数据库文件，答题统计和设置没有保存！") + TextConstants::LineBreak +
                         QStringLiteral("请检查《") + QDir::toNativeSeparators(DatabaseFile) +
                         QStringLiteral("》文件和程序目录是否可以写入。"),
                     QStringLiteral("注意："), Prompts::Icon::Warning);
}

void ResetSharedState() {
    KvoSqlKu::ResetRemoteState();
    KvoSqlKu::ResetRemoteUser();
    KvoSqlKaoShi::ResetExaminee();
    KvoSqlKaoShi::ResetExamCategory();
    ResetCurrentUser();
    ResetCurrentPaper();
    KvoLocal::PaperList = {};
    EditQuestionId.clear();
    EditPaperId.clear();
    OpenMode.clear();
    StudyQuery = {};
    StudyTitle.clear();
    KvoLieBiao5ID::ResetUniqueNumbers();
}

StartResult Main(const QString& programFolder, const std::function<void()>& showHomeWindow,
                 const std::function<void()>& userLoaded) {
    // 1. One copy per program folder.
    QString folder = QDir::fromNativeSeparators(programFolder.trimmed());
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    if (!g_instanceLock && !takeInstanceLock(folder)) {
        Prompts::message(QStringLiteral("Zorvik系列软件已经运行：不要同时运行多个副本！"));
        return StartResult::SecondCopy;
    }
    // 2. to 4. The shared records, folders, files and the local connection.
    ResetSharedState();
    SetProgramFolder(folder);
    g_writeProblemSaid = false;
    g_damageSaid = false;
    auto refuseDamaged = [] {
        markForFullCheck();
        if (!g_damageSaid) Prompts::message(DamagedDatabaseMessage());
        g_damageSaid = true;
        ReleaseInstanceLock();
        return StartResult::DatabaseDamaged;
    };
    // A damaged file is refused before anything reads or writes it; every page is read when
    // the last run may have been cut off in the middle of a write, and after a refusal until
    // a full check passes. The mark is set before the check, so a start cut off while it
    // reads checks again.
    const bool fullCheck = LastRunEndedUncleanly() || fullCheckMarked();
    if (fullCheck) markForFullCheck();
    if (db::LocalDb::isDamaged(DatabaseFile) ||
        !db::LocalDb::checkFile(DatabaseFile, DatabasePassword, fullCheck) || !hasEveryTable())
        return refuseDamaged();
    removeStaleCompactionCopy();
    db::LocalDb::setDamageHandler(onDatabaseDamaged);
    // 5. to 8. Scores, examinee, the stand-alone user's settings.
    KvoGeShi::LoadDefaultScores();
    KvoSqlKaoShi::ResetExaminee();
    ResetCurrentUser();
    CurrentUser.用户号 = StandaloneUserId;
    KvoYongHu::LoadUserSettings(StandaloneUserId);
    if (userLoaded) userLoaded();
    // 9. The version record: without it the database is unusable.
    if (!KvoBanBen::LoadVersionTable() || db::LocalDb::isDamaged(DatabaseFile)) return refuseDamaged();
    // 10. to 12. Version, server templates (never with a password), remote texts.
    ProgramVersion = 1.00f;
    KvoBiaoZhun::DefaultServerTemplate =
        KvoBiaoZhun::ServerConnectionText(QStringLiteral("127.0.0.1"), QStringLiteral("*******"));
    KvoBiaoZhun::BackupServerTemplate =
        KvoBiaoZhun::ServerConnectionText(QStringLiteral("localhost"), QStringLiteral("*******"));
    KvoBiaoZhun::UseDefaultRemoteStrings();
    // 13. The five classification lists.
    KvoLocal::LoadAllClassificationLists();
    if (db::LocalDb::isDamaged(DatabaseFile)) return refuseDamaged();
    if (fullCheck) clearFullCheckMarks();
    // What cannot be written is said now, not discovered later as lost answer counts.
    if (!ProgramFolderWritable()) {
        g_writeProblemSaid = true;
        Prompts::message(QStringLiteral("程序目录或数据库文件不能写入：答题统计和设置将不会保存！") +
                             TextConstants::LineBreak + QStringLiteral("请检查《") +
                             QDir::toNativeSeparators(ProgramFolder) +
                             QStringLiteral("》目录和其中的数据库文件是否可以写入。"),
                         QStringLiteral("注意："), Prompts::Icon::Warning);
    }
    // 14. and 15. The help file and the home window.
    HelpFile = ProgramFolder + QStringLiteral("PVN帮助.RTF");
    if (showHomeWindow) showHomeWindow();
    return StartResult::Started;
}

}  // namespace KvoMain
