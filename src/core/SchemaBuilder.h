// Makes a local database file from the schema and the seed data: used by the build-time
// tool that makes the shipped file and by the tests' fresh program folders.
#pragma once

#include <QString>

namespace SchemaBuilder {

// The demo server's connection texts that the shipped database holds (enciphered).
QString DemoPrimaryConnection();
QString DemoBackupConnection();

// Creates an encrypted database at path (replacing any file there) from local.sql and,
// when withSeed is true, seed.sql of schemaDir and the enciphered demo server settings; with
// withDemoPaper also demo.sql, the demo paper with its pictures from demo/ (JPEG).(the shipped file
// has it). False with the reason in error.
bool CreateLocalDatabase(const QString& path, const QString& key, const QString& schemaDir, bool withSeed,
                         QString* error = nullptr, bool withDemoPaper = false);

// The number of the demo paper of the shipped database.
inline const QString DemoPaperNumber = QStringLiteral("ZVDEMO2612");

}  // namespace SchemaBuilder
