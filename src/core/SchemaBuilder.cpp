#include "core/SchemaBuilder.h"

#include "core/KvoBanBen.h"
#include "core/KvoBiaoZhun.h"
#include "core/Settings.h"
#include "core/db/LocalDb.h"

#include <QDir>
#include <QFile>

namespace SchemaBuilder {

namespace {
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

bool CreateLocalDatabase(const QString& path, const QString& key, const QString& schemaDir, bool withSeed,
                         QString* error) {
    QString schema, seed;
    if (!readText(QDir(schemaDir).filePath(QStringLiteral("local.sql")), schema, error)) return false;
    if (withSeed && !readText(QDir(schemaDir).filePath(QStringLiteral("seed.sql")), seed, error)) return false;
    QFile::remove(path);
    db::LocalDb db;
    if (!db.open(path, key, db::LocalDb::kDefaultTimeoutMs, true)) {
        if (error) *error = db.lastError();
        return false;
    }
    db::Transaction tx(db);
    bool ok = db.execScript(schema) && (!withSeed || db.execScript(seed));
    if (ok && withSeed) {
        // The server settings are stored only enciphered.
        using KvoBanBen::EncipherForStorage;
        ok = db.exec(QStringLiteral("UPDATE 版本表 SET SQL数据库 = ?, Sql串地址 = ?, 新版说明 = ? WHERE 软件ID = ?"),
                     {EncipherForStorage(DemoPrimaryConnection()), EncipherForStorage(DemoBackupConnection()),
                      EncipherForStorage(Settings::demoServerPassword()), QStringLiteral("PvnRiRe100")}) == 1;
    }
    if (!ok || !tx.commit()) {
        if (error) *error = db.lastError();
        db.close();
        QFile::remove(path);
        return false;
    }
    return true;
}

}  // namespace SchemaBuilder
