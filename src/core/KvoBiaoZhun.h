// KvoBiaoZhun, the local half: the local database file's connection (opening it, a connection
// text's form), the schema's name checks and the rekey of leading numbers. It stands under the
// stores and includes nothing of core but the connection layer and the shared records it takes
// the file from. The server texts and the generic counting and execution are the remote half
// (KvoBiaoZhunRemote.h), above the version table.
#pragma once

#include "core/db/LocalDb.h"

#include <memory>

namespace KvoBiaoZhun {

// The local connection text names the database file; its key is never part of a text.
extern QString LocalConnectionString;

// "sqlcipher:" + file: the form of a local connection text.
QString LocalConnectionFor(const QString& databaseFile);
bool IsLocalConnection(const QString& conn);

// Opens the local database file (KvoMain::DatabaseFile with its key): the connection a thread
// opens for itself and closes before it returns.
db::LocalDb OpenLocal(int timeoutMs = db::LocalDb::kDefaultTimeoutMs);
// The local file opened for one call and closed at the end of the statement that made it: a
// store operation given LocalCall() works on a connection of its own, as a single call with no
// connection at hand does. A file that does not open fails the call with the reason.
class LocalCall {
public:
    explicit LocalCall(int timeoutMs = db::LocalDb::kDefaultTimeoutMs) : m_db(OpenLocal(timeoutMs)) {}
    operator db::LocalDb&() { return m_db; }

private:
    db::LocalDb m_db;
};
// Opens the database a connection text names: the local file or a remote server.
std::unique_ptr<db::Db> OpenConnection(const QString& conn, int timeoutSec = 15);

// The table names of both schemas: names that come from outside are checked against them.
bool IsKnownTable(const QString& table);
bool IsKnownColumn(const QString& column);

// Replaces every from in column by to, in the rows of table where column begins with from
// (compared exactly, letter case included, no character of from a wildcard), on the caller's
// connection. Rows changed; -1 on failure. Table and column are the program's own names.
qint64 RekeyLeading(db::Db& db, const QString& table, const QString& column, const QString& from, const QString& to);

}  // namespace KvoBiaoZhun
