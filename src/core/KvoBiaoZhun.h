// The connection texts and the generic counting and execution on either database.
#pragma once

#include "core/db/LocalDb.h"
#include "core/db/RemoteDb.h"

#include <memory>

namespace KvoBiaoZhun {

// The local connection text names the database file; its key is never part of a text.
extern QString LocalConnectionString;
extern QString PrimaryRemoteString;
extern QString BackupRemoteString;
extern QString RemoteConnectionString;
// What the parameter window shows for the default and backup servers: no password in them.
extern QString DefaultServerTemplate;
extern QString BackupServerTemplate;

// The root certificate file in the program folder that the server's certificate must chain to.
inline const QString RootCertificateFile = QStringLiteral("PvnRootCA.crt");
// The port of the program's server texts: 3873 (tests point it at their own server).
extern int ServerPort;
// The connection text of a server at host (an address or a host name, already checked): port
// ServerPort, database PvnRiRe100, login pvn with the password quoted as libpq reads it, TLS verified
// against RootCertificateFile, and the session settings the program relies on pinned.
QString ServerConnectionText(const QString& host, const QString& password);
// True when the text is an IP address (v4 or v6) or a host name (letters, digits, hyphens and
// dots): nothing that could add a keyword to a connection text.
bool IsServerAddress(const QString& address);
// The connection text with the value of its password replaced by "*******".
QString MaskConnectionPassword(const QString& conn);
// A value of a keyword/value connection text, quoted the way libpq reads it back.
QString QuoteConnectionValue(QString value);

// PrimaryRemoteString and BackupRemoteString deciphered from VersionRecord.SQL数据库 and
// .Sql串地址, and RemoteConnectionString the primary one: the default server, as at start-up.
void UseDefaultRemoteStrings();

// "sqlcipher:" + file: the form of a local connection text.
QString LocalConnectionFor(const QString& databaseFile);
bool IsLocalConnection(const QString& conn);

// Opens the local database file (KvoMain::DatabaseFile with its key).
db::LocalDb OpenLocal(int timeoutMs = db::LocalDb::kDefaultTimeoutMs);
// Opens the database a connection text names: the local file or a remote server.
std::unique_ptr<db::Db> OpenConnection(const QString& conn, int timeoutSec = 15);

// The table names of both schemas: names that come from outside are checked against them.
bool IsKnownTable(const QString& table);
bool IsKnownColumn(const QString& column);

// Rows of a table on the connection, with an optional where clause; -1 on failure.
int CountTableRows(const QString& conn, const QString& table, const db::Clause& condition = {});
// Replaces every from in column by to, in the rows of table where column begins with from
// (compared exactly, letter case included, no character of from a wildcard), on the caller's
// connection. Rows changed; -1 on failure. Table and column are the program's own names.
qint64 RekeyLeading(db::Db& db, const QString& table, const QString& column, const QString& from, const QString& to);
// Runs one statement on the local database; rows affected, -1 on failure (no message).
int ExecuteLocal(const QString& sql, const db::Params& params = {});
// The same on RemoteConnectionString; on failure it shows RemoteErrorText and returns -1.
// The server's login may only call its functions: a statement on a table is refused there.
int ExecuteRemote(const QString& sql, const db::Params& params = {});

}  // namespace KvoBiaoZhun
