/*
 * Builds a fresh encrypted local database from the SQL files of a schema folder. readText loads
 * local.sql, and optionally seed.sql and demo.sql. CreateLocalDatabase then deletes any file at
 * the path and runs every script, the kind index and the demo pictures inside one transaction.
 * With seed data it also overwrites the version row's server settings with enciphered demo
 * connection texts. A failure at any step after the file opens rolls back, closes and deletes the
 * half-built file.
 */
#include "core/SchemaBuilder.h"

#include "core/KvoBanBen.h"
#include "core/KvoBiaoZhunRemote.h"
#include "core/KvoQuestionStore.h"
#include "core/Settings.h"
#include "core/db/LocalDb.h"

#include <QDir>
#include <QFile>

namespace SchemaBuilder {

namespace {
// Reads the whole file as UTF-8. On failure out is left untouched and only error (when given) gets
// the path.
bool readText(const QString& path, QString& out, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("cannot read ") + path;
        return false;
    }
    out = QString::fromUtf8(f.readAll());
    return true;
}
}  // namespace

QString DemoPrimaryConnection() {
    return KvoBiaoZhun::ServerConnectionText(QStringLiteral("127.0.0.1"), Settings::demoServerPassword());
}
QString DemoBackupConnection() {
    return KvoBiaoZhun::ServerConnectionText(QStringLiteral("localhost"), Settings::demoServerPassword());
}

namespace {
// Loads the demo paper's pictures: demo/<发表号>.1.jpg into 位图, <发表号>.2.jpg into 位图2.
bool loadDemoPictures(db::LocalDb& db, const QString& schemaDir, QString* error) {
    const QDir dir(QDir(schemaDir).filePath(QStringLiteral("demo")));
    const QStringList files = dir.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        // A name splits as <发表号>.<n>.jpg. For example, "Q1.2.jpg" gives Q1, 2, jpg and goes to
        // 位图2; any middle part other than "2" goes to 位图. A name with another dot, such as
        // "A.B.1.jpg", has four parts and is refused below.
        const QStringList parts = name.split(QLatin1Char('.'));
        const QString column = parts.value(1) == QStringLiteral("2") ? QStringLiteral("位图2") : QStringLiteral("位图");
        QFile f(dir.filePath(name));
        if (parts.size() != 3 || !f.open(QIODevice::ReadOnly)) {
            if (error) *error = QStringLiteral("cannot read the demo picture ") + name;
            return false;
        }
        // Exactly one row must change, so a picture whose number matches no demo question stops
        // the whole build.
        if (db.exec(QStringLiteral("UPDATE 总题库 SET ") + column + QStringLiteral(" = ? WHERE 发表号 = ?"),
                    {f.readAll(), parts[0]}) != 1) {
            if (error) *error = QStringLiteral("no demo question for the picture ") + name;
            return false;
        }
    }
    return true;
}
}  // namespace

bool CreateLocalDatabase(const QString& path, const QString& key, const QString& schemaDir, bool withSeed,
                         QString* error, bool withDemoPaper) {
    // The demo paper is loaded only on top of the seed data, so withDemoPaper alone is ignored.
    withDemoPaper = withDemoPaper && withSeed;
    QString schema, seed, demo;
    if (!readText(QDir(schemaDir).filePath(QStringLiteral("local.sql")), schema, error)) return false;
    if (withSeed && !readText(QDir(schemaDir).filePath(QStringLiteral("seed.sql")), seed, error)) return false;
    if (withDemoPaper && !readText(QDir(schemaDir).filePath(QStringLiteral("demo.sql")), demo, error)) return false;
    // The database is built from nothing, so nothing from an earlier file, or one under another
    // key, survives.
    QFile::remove(path);
    db::LocalDb db;
    if (!db.open(path, key, db::LocalDb::kDefaultTimeoutMs, true)) {
        if (error) *error = db.lastError();
        return false;
    }
    // Every step below joins this transaction; leaving the function without a commit rolls it all
    // back.
    db::Transaction tx(db);
    QString why;
    // The chain stops at the first failing step. Only AddKindIndex and loadDemoPictures fill why;
    // the other failures are read from db.lastError() below.
    bool ok = db.execScript(schema) && KvoQuestionStore::AddKindIndex(db, &why) && (!withSeed || db.execScript(seed)) &&
              (!withDemoPaper || (db.execScript(demo) && loadDemoPictures(db, schemaDir, &why)));
    if (ok && withSeed) {
        // The server settings are stored only enciphered.
        using KvoBanBen::EncipherForStorage;
        // The seed must already hold the 版本表 row with this 软件ID. Otherwise no row changes and the
        // build fails.
        ok = db.exec(QStringLiteral("UPDATE 版本表 SET SQL数据库 = ?, Sql串地址 = ?, 新版说明 = ? WHERE 软件ID = ?"),
                     {EncipherForStorage(DemoPrimaryConnection()), EncipherForStorage(DemoBackupConnection()),
                      EncipherForStorage(Settings::demoServerPassword()), QStringLiteral("PvnRiRe100")}) == 1;
    }
    // A refused commit counts as a failure too, and the half-built file is closed before it is
    // deleted.
    if (!ok || !tx.commit()) {
        if (error) *error = why.isEmpty() ? db.lastError() : why;
        db.close();
        QFile::remove(path);
        return false;
    }
    return true;
}

}  // namespace SchemaBuilder
