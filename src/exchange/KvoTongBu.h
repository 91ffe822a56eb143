// The parameter sync: the five classification list tables and the 版本表 row brought from the
// server into the local database. Everything is read from the server and checked first; the
// local tables are then replaced together in one transaction, so a failure never leaves a list
// empty, half filled or doubled.
#pragma once

#include "core/db/LocalDb.h"
#include "core/db/RemoteDb.h"

#include <QStringList>

#include <vector>

namespace KvoTongBu {

// The five list tables, in the order they are synchronised.
inline const QStringList ListTables = {QStringLiteral("列位置"), QStringLiteral("列阶段"), QStringLiteral("列类别"),
                                       QStringLiteral("列性质"), QStringLiteral("列难度")};
// Rows of one list: 排序, 编号, 名称, 英文名, 用户号, 父关联, 父计数, 平计数, 子计数, 释义, 用否
// (and 得分 for 列性质).
using ListRows = std::vector<db::Params>;
// A list longer than this is refused.
constexpr int MaxListRows = 32767;

// The server's rows of one list table: the number of rows, or -1 when the table is not one of
// the five, the server cannot be read, a copied value is Null, or the list is empty or too long.
int ReadRemoteList(db::RemoteDb& remote, const QString& table, ListRows& rows, QString* error = nullptr);
// Empties the local table and writes the rows, inside the caller's transaction.
bool ReplaceLocalList(db::LocalDb& local, const QString& table, const ListRows& rows);

// Empties one local list table; false on any error.
bool ClearLocalListTable(const QString& table);
// Replaces one local list table by the server's rows in one transaction; the number of rows,
// or -1 on failure (the local table is then unchanged).
int CopyRemoteListTable(const QString& table);
// Replaces all five lists in one transaction once all five are read and checked.
bool SyncClassificationLists();

enum class SyncResult { Done, ListsFailed, VersionFailed };
// The five lists and the 版本表 row: all read and checked first, then written in one local
// transaction, then VersionRecord takes the new row. ListsFailed when a list cannot be read or
// written, VersionFailed when the 版本表 row cannot; nothing local changes in either case.
SyncResult SyncCommonParameters(QString* error = nullptr);

}  // namespace KvoTongBu
