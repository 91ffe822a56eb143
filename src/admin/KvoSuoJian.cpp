#include "admin/KvoSuoJian.h"

#include "core/JobProgress.h"
#include "core/KvoQuestionStore.h"
#include "core/db/LocalDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <unistd.h>

namespace KvoSuoJian {

namespace {

std::function<void(const QString&)> g_afterCopy;

const QString kCopySchema = QStringLiteral("zv_compact");
// How often (in engine steps) a long statement looks at its progress and at a stop.
constexpr int kProgressSteps = 20000;

QString folderOf(const QString& file) { return QFileInfo(file).absolutePath() + QLatin1Char('/'); }

QString systemError(const QString& what, const QString& path) {
    return what + QStringLiteral(" (") + path + QStringLiteral("): ") + QString::fromLocal8Bit(std::strerror(errno));
}

// Removes a leftover copy with its journal files; the empty text when none is left.
QString removeLeftover(const QString& copy) {
    for (const QString& suffix :
         {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        const QString path = copy + suffix;
        if (QFileInfo::exists(path) && !QFile::remove(path)) return QStringLiteral("无法删除旧的临时文件：") + path;
    }
    return {};
}

// Writes what the system still holds of a file (or a folder's entries) to the disk.
bool syncPath(const QString& path, bool directory) {
    const int fd = ::open(QFile::encodeName(path).constData(), (directory ? O_DIRECTORY : 0) | O_RDONLY);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Opens the file and takes the engine's exclusive lock, kept until the connection closes
// (locking_mode EXCLUSIVE never gives a lock back): no other connection reads or writes the
// file from here on. The empty text on success.
QString openExclusive(db::LocalDb& db, const QString& file, const QString& password, int busyTimeoutMs) {
    if (!db.open(file, password, busyTimeoutMs)) return db.lastError();
    if (db.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")) < 0) return db.lastError();
    if (db.exec(QStringLiteral("BEGIN EXCLUSIVE")) < 0) return QStringLiteral("数据库正在使用中：") + db.lastError();
    if (db.exec(QStringLiteral("COMMIT")) < 0) return db.lastError();
    // A write-ahead log belongs to the file by its name, not by its contents: it is folded
    // into the file and removed first, so that no log of the old file meets the new one.
    const db::Rows mode = db.query(QStringLiteral("PRAGMA journal_mode"));
    if (!mode.ok()) return mode.error();
    if (mode.scalar().toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0 &&
        db.query(QStringLiteral("PRAGMA journal_mode = DELETE"))
                .scalar()
                .toString()
                .compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
        return QStringLiteral("数据库正在使用中：无法结束预写日志");
    return {};
}

// What the check compares between the original and the copy: the page size, the schema and
// the number of rows of every table.
struct Contents {
    int pageSize = 0;
    QMap<QString, QString> schema;    // "type name" -> CREATE text
    QMap<QString, qint64> rowCounts;  // table -> rows
};

QString quoted(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

bool readContents(db::LocalDb& db, Contents& out, QString& error) {
    out.pageSize = db.query(QStringLiteral("PRAGMA page_size")).scalar().toInt();
    const db::Rows objects =
        db.query(QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_autoindex%'"));
    if (!objects.ok()) {
        error = objects.error();
        return false;
    }
    for (const db::Row& r : objects) {
        const QString type = r.at(0).toString(), name = r.at(1).toString();
        out.schema.insert(type + QLatin1Char(' ') + name, r.at(2).toString());
        if (type != QLatin1String("table")) continue;
        // Names come from the file's own catalogue, quoted as identifiers.
        const db::Rows n = db.query(QStringLiteral("SELECT count(*) FROM ") + quoted(name));
        if (!n.ok()) {
            error = n.error();
            return false;
        }
        out.rowCounts.insert(name, n.scalar().toLongLong(-1));
    }
    return true;
}

// Ends a statement of the connection once the user has asked for a stop: every step before the
// swap of the files may stop, and leaves the original file as it was.
void stopOnRequest(db::LocalDb& db, JobProgress* progress) {
    if (progress) db.setProgressHandler(kProgressSteps, [progress] { return progress->stopRequested(); });
}

// A file made before the bank's kind index gets it here, before it is compacted: the index is
// filled from the questions in one transaction, which a stop asked before it commits rolls
// back. The empty text on success.
QString addKindIndex(db::LocalDb& db, JobProgress* progress) {
    if (JobProgress::stopped(progress)) return StoppedText;
    stopOnRequest(db, progress);
    QString why;
    bool added = false;
    {
        db::Transaction tx(db);
        added = tx.active() && KvoQuestionStore::AddKindIndex(db, &why) && !JobProgress::stopped(progress) &&
                tx.commit();
        if (!added && why.isEmpty()) why = db.lastError();
    }
    db.setProgressHandler(0, {});
    if (added) return {};
    return JobProgress::stopped(progress) ? StoppedText : QStringLiteral("压缩失败：") + why;
}

// Opens the copy with the key and checks it against the original's contents.
QString checkCopy(const QString& copy, const QString& password, const Contents& original, JobProgress* progress) {
    db::LocalDb db;
    if (!db.open(copy, password)) return QStringLiteral("压缩后的副本无法打开：") + db.lastError();
    stopOnRequest(db, progress);
    const db::Rows check = db.query(QStringLiteral("PRAGMA integrity_check"));
    if (!check.ok()) return QStringLiteral("压缩后的副本无法检查：") + check.error();
    if (check.size() != 1 || check.scalar().toString() != QLatin1String("ok"))
        return QStringLiteral("压缩后的副本已损坏：") + (check.empty() ? QString() : check.scalar().toString());
    Contents copied;
    QString error;
    if (!readContents(db, copied, error)) return QStringLiteral("压缩后的副本无法读取：") + error;
    if (copied.schema != original.schema || copied.pageSize != original.pageSize)
        return QStringLiteral("压缩后的副本与原文件的结构不同。");
    if (copied.rowCounts != original.rowCounts) return QStringLiteral("压缩后的副本与原文件的记录数不同。");
    return {};
}

// The thousandths of a compaction's progress: method one's steps end at these marks.
constexpr qint64 kRead = 50, kCopied = 800, kChecked = 950, kWhole = 1000;
// About how many bytes of a file one engine step of VACUUM stands for (measured on banks of
// questions with texts and pictures).
constexpr qint64 kBytesPerStep = 64;

void tell(JobProgress* progress, qint64 done) {
    if (progress) progress->setDone(done);
}

// The bytes the file's pages in use take: about what a compacted copy will hold.
qint64 usedBytes(db::LocalDb& db) {
    const qint64 pages = db.query(QStringLiteral("PRAGMA page_count")).scalar().toLongLong();
    const qint64 free = db.query(QStringLiteral("PRAGMA freelist_count")).scalar().toLongLong();
    const qint64 size = db.query(QStringLiteral("PRAGMA page_size")).scalar().toLongLong();
    return qMax<qint64>(1, (pages - free) * size);
}

// Writes the checked copy to the disk and renames it over the database file: before the rename
// the original is whole, after it the copy. The empty text on success.
QString swap(const QString& copy, const QString& dataFile) {
    if (!syncPath(copy, false)) return systemError(QStringLiteral("无法写盘"), copy);
    if (std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(dataFile).constData()) != 0)
        return systemError(QStringLiteral("无法替换数据库文件"), dataFile);
    syncPath(folderOf(dataFile), true);
    return {};
}

QString compactByCopy(db::LocalDb& source, const QString& dataFile, const QString& copy, const QString& password,
                      JobProgress* progress) {
    Contents original;
    QString error;
    stopOnRequest(source, progress);
    if (!readContents(source, original, error)) return error;
    tell(progress, kRead);
    const qint64 expected = usedBytes(source);

    // An empty file is an empty database to the engine, which opens it without the right to
    // create files; it starts with the original's access rights.
    {
        QFile empty(copy);
        if (!empty.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return QStringLiteral("无法建立临时文件：") + copy;
        empty.setPermissions(QFile::permissions(dataFile));
    }
    // The engine writes the compacted copy with the same key; the values are bound.
    const int pageSize = original.pageSize;
    if (source.exec(QStringLiteral("ATTACH DATABASE ? AS ") + kCopySchema + QStringLiteral(" KEY ?"),
                    {copy, password}) < 0)
        return QStringLiteral("无法建立临时文件：") + source.lastError();
    // The copy keeps the original's page size (the cipher's default would be the old 1 KiB).
    if (pageSize > 0 && source.exec(QStringLiteral("PRAGMA ") + kCopySchema + QStringLiteral(".cipher_page_size = ") +
                                    QString::number(pageSize)) < 0) {
        source.exec(QStringLiteral("DETACH DATABASE ") + kCopySchema);
        return source.lastError();
    }
    // While the engine writes the copy, its growth tells how far the copy has come.
    if (progress)
        source.setProgressHandler(kProgressSteps, [progress, copy, expected] {
            const qint64 written = qMin(QFileInfo(copy).size(), expected);
            progress->setDone(kRead + (kCopied - kRead) * written / expected);
            return progress->stopRequested();
        });
    const db::Rows exported =
        source.query(QStringLiteral("SELECT sqlcipher_export('") + kCopySchema + QStringLiteral("')"));
    source.setProgressHandler(0, {});
    tell(progress, kCopied);
    const QString exportError = exported.ok() ? QString() : exported.error();
    if (source.exec(QStringLiteral("DETACH DATABASE ") + kCopySchema) < 0 && exportError.isEmpty())
        return source.lastError();
    if (!exportError.isEmpty()) return QStringLiteral("压缩失败：") + exportError;

    if (g_afterCopy) g_afterCopy(copy);

    if (QString bad = checkCopy(copy, password, original, progress); !bad.isEmpty()) return bad;
    tell(progress, kChecked);
    // From here the copy is written to the disk and takes the file's place: a step that must
    // not be cut short, which the window says while it runs. A stop asked before it ends here.
    if (progress && !progress->beginUnstoppable(SwapText)) return StoppedText;
    const QString swapped = swap(copy, dataFile);
    if (progress) progress->endUnstoppable();
    if (!swapped.isEmpty()) return swapped;
    tell(progress, kWhole);
    return {};
}

}  // namespace

void SetAfterCopyHook(std::function<void(const QString&)> hook) { g_afterCopy = std::move(hook); }

QString CompactByCopy(const QString& dataFile, const QString& password, int busyTimeoutMs) {
    return Compact(Method::ByCopy, dataFile, password, nullptr, busyTimeoutMs);
}

QString CompactInPlace(const QString& dataFile, const QString& password, int busyTimeoutMs) {
    return Compact(Method::InPlace, dataFile, password, nullptr, busyTimeoutMs);
}

QString Compact(Method method, const QString& dataFile, const QString& password, JobProgress* progress,
                int busyTimeoutMs) {
    if (progress) progress->setTotal(kWhole);
    tell(progress, 0);
    if (!QFileInfo(dataFile).isFile()) return MissingFileText;
    const QString copy = folderOf(dataFile) + TempFileName;
    if (QString error = removeLeftover(copy); !error.isEmpty()) return error;
    QString error;
    if (method == Method::ByCopy) {
        {
            db::LocalDb source;
            error = openExclusive(source, dataFile, password, busyTimeoutMs);
            if (error.isEmpty()) error = addKindIndex(source, progress);
            if (error.isEmpty()) error = compactByCopy(source, dataFile, copy, password, progress);
            // Closing the source gives the lock back; after a success it is the replaced file's.
        }
        if (!error.isEmpty()) removeLeftover(copy);
        // A statement cut short by the user's stop fails: that failure is the stop.
        return error.isEmpty() || !JobProgress::stopped(progress) ? error : StoppedText;
    }
    db::LocalDb db;
    if (QString error = openExclusive(db, dataFile, password, busyTimeoutMs); !error.isEmpty()) return error;
    if (QString error = addKindIndex(db, progress); !error.isEmpty()) return error;
    // The engine's steps against an estimate from the file's used pages; the estimate stops
    // short of the end, which the finished statement reports.
    if (progress) {
        const qint64 expected = qMax<qint64>(1, usedBytes(db) / kBytesPerStep);
        auto steps = std::make_shared<qint64>(0);
        db.setProgressHandler(kProgressSteps, [progress, expected, steps] {
            *steps += kProgressSteps;
            progress->setDone(qMin(kChecked, kWhole * *steps / expected));
            return progress->stopRequested();
        });
    }
    // VACUUM rebuilds the file through the engine's journal: all of it or nothing, so a stop
    // (while it builds the compacted pages) leaves the file as it was. Its last step writes
    // them back into the file, which the engine does without looking at the stop.
    if (db.exec(QStringLiteral("VACUUM")) < 0)
        return JobProgress::stopped(progress) ? StoppedText : QStringLiteral("压缩失败：") + db.lastError();
    tell(progress, kWhole);
    return {};
}

}  // namespace KvoSuoJian
