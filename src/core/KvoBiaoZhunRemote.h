// KvoBiaoZhun, the remote half: the server connection texts (the shipped ones deciphered from
// the version record, the chosen one, their defaults), their form and checks, and the generic
// counting and execution on either database. It sits above the version table (KvoBanBen); the
// local half (KvoBiaoZhun.h) is below the stores.
#pragma once

#include "core/KvoBiaoZhun.h"
#include "core/db/RemoteDb.h"

namespace KvoBiaoZhun {

extern QString PrimaryRemoteString;
extern QString BackupRemoteString;
// The server the remote operations of the session use (RemoteConnectionString): the primary
// text at start-up, the backup after a failed probe, or the server the user chose. Read and set
// on any thread; a remote operation takes it when it starts.
QString ChosenServer();
void SetChosenServer(const QString& conn);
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
// .Sql串地址, and the chosen server the primary one: the default server, as at start-up.
void UseDefaultRemoteStrings();
// The primary, backup and chosen server all the dedicated server's text conn.
void UseDedicatedServer(const QString& conn);

// Rows of a table on the connection, with an optional where clause; -1 on failure.
int CountTableRows(const QString& conn, const QString& table, const db::Clause& condition = {});
// Runs one statement on the local database; rows affected, -1 on failure (no message).
int ExecuteLocal(const QString& sql, const db::Params& params = {});
// The same on the chosen server; on failure it shows RemoteErrorText and returns -1.
// The server's login may only call its functions: a statement on a table is refused there.
int ExecuteRemote(const QString& sql, const db::Params& params = {});

}  // namespace KvoBiaoZhun
