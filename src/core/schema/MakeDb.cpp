// Build-time tool: makes the shipped database from the schema, the seed data and the demo paper.
//   zorvik_mkdb [--if-missing] <schema folder> <database file>
// With --if-missing an existing file (the user's data) is left alone.
#include "core/SchemaBuilder.h"
#include "core/Settings.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool ifMissing = args.removeAll(QStringLiteral("--if-missing")) > 0;
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: zorvik_mkdb [--if-missing] <schema folder> <database file>\n");
        return 2;
    }
    const QString schemaDir = args[0];
    const QString target = args[1];
    if (ifMissing && QFileInfo::exists(target)) return 0;
    // Made beside the target and moved in place, so a failed run never leaves half a file.
    const QString temp = target + QStringLiteral(".new");
    QString error;
    if (!SchemaBuilder::CreateLocalDatabase(temp, Settings::databaseKey(), schemaDir, true, &error, true)) {
        std::fprintf(stderr, "zorvik_mkdb: %s\n", qPrintable(error));
        return 1;
    }
    QFile::remove(target);
    if (!QFile::rename(temp, target)) {
        std::fprintf(stderr, "zorvik_mkdb: cannot move the database into place\n");
        return 1;
    }
    return 0;
}
