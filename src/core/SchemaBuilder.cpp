#include "core/SchemaBuilder.h"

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
    if (!db.execScript(schema) || (withSeed && !db.execScript(seed)) || !tx.commit()) {
        if (error) *error = db.lastError();
        db.close();
        QFile::remove(path);
        return false;
    }
    return true;
}

}  // namespace SchemaBuilder
