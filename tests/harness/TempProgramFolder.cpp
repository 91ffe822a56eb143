/*
 * Builds each temporary program folder by copying one of three template databases into a fresh
 * temporary directory. Each template is made at most once per test program, in a temporary store
 * that lasts until the program ends. The kind of template follows the constructor's two flags.
 * ok() stays false when the directory, the template or the copy fails, so a fixture can assert on
 * it before using the folder.
 */
#include "TempProgramFolder.h"

#include "core/SchemaBuilder.h"
#include "core/Settings.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QCoreApplication>

namespace {
// The database is made once per program and copied for each folder: copying is far faster
// than running the schema and the seed through the cipher again.
QString templateFile(bool withSeed, bool withDemoPaper) {
    // store and made live until the program ends. made is indexed by kind: 0 bare, 1 seeded, 2
    // seeded with the demo paper. withDemoPaper counts only with a seed, so (false, true) gives
    // kind 0.
    static QTemporaryDir store;
    static QString made[3];
    const int kind = !withSeed ? 0 : withDemoPaper ? 2 : 1;
    QString& file = made[kind];
    // A failed build leaves the entry empty, so the next call tries again, and the caller gets an
    // empty path and reports not ok.
    if (file.isEmpty()) {
        static const char* const names[] = {"bare.mdb", "seeded.mdb", "shipped.mdb"};
        const QString path = store.filePath(QString::fromLatin1(names[kind]));
        QString error;
        if (SchemaBuilder::CreateLocalDatabase(path, TempProgramFolder::key(), TempProgramFolder::schemaDir(), withSeed,
                                               &error, withDemoPaper))
            file = path;
        else
            qWarning("cannot make the test database: %s", qPrintable(error));
    }
    return file;
}
}  // namespace

TempProgramFolder::TempProgramFolder(bool withSeed, bool withDemoPaper) {
    const QString source = templateFile(withSeed, withDemoPaper);
    m_ok = m_dir.isValid() && !source.isEmpty() && QFile::copy(source, databaseFile());
    if (m_ok) {
        QFile(databaseFile()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        QDir(m_dir.path()).mkpath(QStringLiteral("TkPicS"));
    }
}

// The trailing slash lets databaseFile and the program folder join file names straight onto the
// path.
QString TempProgramFolder::path() const { return m_dir.path() + QLatin1Char('/'); }
QString TempProgramFolder::databaseFile() const { return path() + QStringLiteral("PvnRiRe100.mdb"); }
QString TempProgramFolder::sourceDir() { return QStringLiteral(ZORVIK_SOURCE_DIR); }
QString TempProgramFolder::schemaDir() { return sourceDir() + QStringLiteral("/src/core/schema"); }
QString TempProgramFolder::key() { return Settings::databaseKey(); }
