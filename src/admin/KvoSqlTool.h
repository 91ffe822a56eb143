// The administrators' raw database work on either database: read one field of one row, write
// one value into a field of every matching row, and run a typed SQL command. The connection
// text names the database (KvoBiaoZhun: the local file or a remote server); every call opens
// its own connection and releases it before it returns.
//
// The table and field are names: each is looked up in the connected database's own catalogue
// and used quoted, never pasted as typed. The condition and the command are SQL that the
// administrator types: that is the tool's purpose. A read runs in a read-only transaction; a
// write is one bound UPDATE in one transaction. On a remote server everything runs with the
// rights of the connection's login.
#pragma once

#include <QString>

namespace KvoSqlTool {

enum class ReadResult { Found, NoRow, Failed };

// SELECT field FROM table <condition>, the first row only. Found: value holds the field as
// text. NoRow: value empty. Failed (no connection, an unknown name, bad SQL, a Null value):
// value empty and error says why.
ReadResult ReadField(const QString& conn, const QString& table, const QString& field, const QString& condition,
                     QString& value, QString* error = nullptr);

// UPDATE table SET field = value <condition> in one transaction: the rows changed, or -1
// with the reason (nothing is changed then).
qint64 WriteField(const QString& conn, const QString& table, const QString& field, const QString& condition,
                  const QString& value, QString* error = nullptr);

// Runs one typed statement (trimmed): the rows it affected as the database counts them, or
// -1 with the reason.
qint64 RunCommand(const QString& conn, const QString& sql, QString* error = nullptr);

// A connection text fit to be shown: any password replaced by "******", then cut to its
// first maxChars characters.
QString ShownConnectionText(const QString& conn, int maxChars);

}  // namespace KvoSqlTool
