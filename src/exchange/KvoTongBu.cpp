/*
 * Copies the five classification lists, and in SyncCommonParameters also the 版本表 row, from the
 * server into the local database in two steps. First every list is read and checked into memory as
 * rows of parameters; only then are the local tables emptied and refilled inside one
 * db::Transaction. readAllLists and replaceAllLists walk ListTables in order and stop at the first
 * failure, so a later failure leaves nothing committed. The version row reaches
 * KvoBanBen::TakeVersionRow only after the commit.
 */
#include "exchange/KvoTongBu.h"

#include "core/KvoBanBen.h"
#include "core/KvoBiaoZhunRemote.h"
#include "core/StoreLog.h"

namespace KvoTongBu {

namespace {
// These are the eleven shared columns, in the order that both the SELECT and the INSERT use, so a
// row read by position is written back by position.
const QString kColumns = QStringLiteral("排序, 编号, 名称, 英文名, 用户号, 父关联, 父计数, 平计数, 子计数, 释义, 用否");

// Only 列性质 carries the twelfth column 得分. It decides both the width of a row read and which INSERT
// form is used.
bool hasScore(const QString& table) { return table == QStringLiteral("列性质"); }

constexpr StoreLog::Reporter fail("KvoTongBu");

// Reads all five lists; false with the reason when one cannot be taken.
bool readAllLists(db::RemoteDb& remote, std::vector<ListRows>& lists, QString* error) {
    // There is one slot per table, in ListTables order. Any result below 1 stops the reading, and
    // the remaining slots stay empty.
    lists.assign(ListTables.size(), {});
    for (int i = 0; i < ListTables.size(); ++i)
        if (ReadRemoteList(remote, ListTables[i], lists[static_cast<size_t>(i)], error) < 1) return false;
    return true;
}

bool replaceAllLists(db::LocalDb& local, const std::vector<ListRows>& lists) {
    for (int i = 0; i < ListTables.size(); ++i)
        if (!ReplaceLocalList(local, ListTables[i], lists[static_cast<size_t>(i)])) return false;
    return true;
}
}  // namespace

int ReadRemoteList(db::RemoteDb& remote, const QString& table, ListRows& rows, QString* error) {
    // rows is emptied first, and again on a Null, so on every failure the caller gets an empty
    // list, never rows from an earlier call.
    rows.clear();
    if (!ListTables.contains(table)) {
        fail(error, QStringLiteral("unknown list table ") + table);
        return -1;
    }
    const db::Rows r =
        remote.query(QStringLiteral("SELECT ") + kColumns + QStringLiteral(", 得分 FROM zv_list_rows(?)"), {table});
    if (!r.ok()) {
        fail.remote(error, r.error(), remote.lastSqlState());
        return -1;
    }
    // An empty list is refused like an overlong one, so a local list is never replaced by nothing.
    // For example, 32767 rows pass and 32768 fail.
    if (r.empty() || r.size() > static_cast<size_t>(MaxListRows)) {
        fail(error, table + (r.empty() ? QStringLiteral(": the server's list is empty")
                                       : QStringLiteral(": the list is too long")));
        return -1;
    }
    // For example, 列位置 copies 11 values per row and 列性质 copies 12. A Null in any copied value
    // drops every row already taken and fails.
    const int width = hasScore(table) ? 12 : 11;
    rows.reserve(r.size());
    for (const db::Row& row : r) {
        db::Params values;
        values.reserve(static_cast<size_t>(width));
        for (int c = 0; c < width; ++c) {
            if (row.at(c).isNull()) {
                rows.clear();
                fail(error, table + QStringLiteral(": a Null value on the server"));
                return -1;
            }
            values.push_back(row.at(c));
        }
        rows.push_back(std::move(values));
    }
    return static_cast<int>(rows.size());
}

bool ReplaceLocalList(db::LocalDb& local, const QString& table, const ListRows& rows) {
    // The table name goes into the SQL text as it is, so only the five known names are accepted. A
    // failed DELETE stops before any insert.
    if (!ListTables.contains(table) || local.exec(QStringLiteral("DELETE FROM ") + table) < 0) return false;
    const QString insert = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + kColumns +
                           (hasScore(table) ? QStringLiteral(", 得分) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                                            : QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // Each insert must write exactly one row. The first that does not ends the replace part-way,
    // leaving the outcome to the caller's transaction.
    for (const db::Params& values : rows)
        if (local.exec(insert, values) != 1) return false;
    return true;
}

bool ClearLocalListTable(const QString& table) {
    if (!ListTables.contains(table)) return false;
    // This runs through KvoBiaoZhun::ExecuteLocal with no transaction of its own. Deleting 0 rows
    // still counts as success.
    return KvoBiaoZhun::ExecuteLocal(QStringLiteral("DELETE FROM ") + table) >= 0;
}

int CopyRemoteListTable(const QString& table) {
    // The server is read in full before the local database is opened, so a read failure leaves the
    // local table as it was.
    db::RemoteDb remote(KvoBiaoZhun::ChosenServer());
    if (!remote.isOpen()) return -1;
    ListRows rows;
    if (ReadRemoteList(remote, table, rows) < 1) return -1;
    db::LocalDb local = KvoBiaoZhun::OpenLocal();
    if (!local.isOpen()) return -1;
    db::Transaction tx(local);
    // The emptying and the refilling are committed together. The result is -1 when the transaction
    // cannot start, a row fails, or the commit fails.
    if (!tx.active() || !ReplaceLocalList(local, table, rows) || !tx.commit()) return -1;
    return static_cast<int>(rows.size());
}

bool SyncClassificationLists() {
    db::RemoteDb remote(KvoBiaoZhun::ChosenServer());
    if (!remote.isOpen()) return false;
    std::vector<ListRows> lists;
    if (!readAllLists(remote, lists, nullptr)) return false;
    db::LocalDb local = KvoBiaoZhun::OpenLocal();
    if (!local.isOpen()) return false;
    db::Transaction tx(local);
    return tx.active() && replaceAllLists(local, lists) && tx.commit();
}

SyncResult SyncCommonParameters(QString* error) {
    db::RemoteDb remote(KvoBiaoZhun::ChosenServer());
    if (!remote.isOpen()) {
        fail.remote(error, remote.lastError(), QString());
        return SyncResult::ListsFailed;
    }
    std::vector<ListRows> lists;
    if (!readAllLists(remote, lists, error)) return SyncResult::ListsFailed;
    KvoBanBen::SharedVersionColumns version;
    // The version row is read from the server before anything local is opened, so a missing or
    // incomplete row is found while the local tables are untouched.
    if (!KvoBanBen::ReadRemoteVersionRow(remote, version)) {
        fail(error, QStringLiteral("the server's 版本表 row is missing or incomplete"));
        return SyncResult::VersionFailed;
    }
    db::LocalDb local = KvoBiaoZhun::OpenLocal();
    if (!local.isOpen()) {
        fail(error, local.lastError());
        return SyncResult::ListsFailed;
    }
    db::Transaction tx(local);
    if (!tx.active() || !replaceAllLists(local, lists)) {
        fail(error, local.lastError());
        return SyncResult::ListsFailed;
    }
    // The version row is written in the same transaction as the lists, so a failure here means
    // none of the list replacements are committed either.
    if (!KvoBanBen::WriteVersionRow(local, version)) {
        fail(error, local.lastError());
        return SyncResult::VersionFailed;
    }
    if (!tx.commit()) {
        fail(error, local.lastError());
        return SyncResult::ListsFailed;
    }
    // The in-memory version row is taken only after the commit has succeeded, so memory never runs
    // ahead of the file.
    KvoBanBen::TakeVersionRow(version);
    return SyncResult::Done;
}

}  // namespace KvoTongBu
