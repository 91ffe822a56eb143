// The administrators' side of 考类表 and 考生表: the rows of the category and examinee grids,
// the writing back of one edited cell, and adding and deleting rows. Every call goes to a
// server function (remote_exam_admin.sql) with the remote login's token; the server checks that
// the caller is an administrator it holds, converts the typed text by the column's type and
// refuses what it cannot store. Each call opens its own connection and releases it (the
// overloads given a connection use that one, connecting it when it is not open: a window's
// opening reads twice over one connection); a failure answers false or -1 with the server's
// reason in error and shows nothing.
#pragma once

#include "core/db/Value.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace db {
class PagedRows;
class RemoteDb;
}  // namespace db

namespace KvoExamRoster {

// The 24 columns of a category row, in the grid's order.
const QStringList& CategoryColumns();
// The 18 columns of an examinee row, in the grid's order.
const QStringList& ExamineeColumns();

// Every category, ordered by name; a failed Rows on failure.
db::Rows CategoryRows(QString* error = nullptr);
// The category names (no blank ones), in order.
bool CategoryNames(QStringList& out, QString* error = nullptr);
bool CategoryNames(db::RemoteDb& db, QStringList& out, QString* error = nullptr);
bool AddCategory(const QString& category, QString* error = nullptr);
// One edited cell: the category's stored name, the column and the typed text (empty clears).
bool UpdateCategory(const QString& category, const QString& column, const QString& text, QString* error = nullptr);
// The category's examinees and question sets stay.
bool DeleteCategory(const QString& category, QString* error = nullptr);

// The examinee rows: every examinee by category and id (empty category), one category by id,
// or one category by rank. 密码 is always empty: the server never answers a stored password.
db::Rows ExamineeRows(const QString& category, bool byRank, QString* error = nullptr);
db::Rows ExamineeRows(db::RemoteDb& db, const QString& category, bool byRank, QString* error = nullptr);
// The same rows for the grid, read a page at a time as it scrolls (each page a call of its own,
// on a connection from the pool; a failure's reason in the user's words).
std::shared_ptr<db::PagedRows> ExamineePages(const QString& category, bool byRank);
// Where the examinee's row stands in that view (0-based); -1 when the view does not hold it or
// on failure (error set).
qint64 ExamineePosition(const QString& viewCategory, bool byRank, const QString& category, const QString& examinee,
                        QString* error = nullptr);
// RemoteResults::ExamineeAdd: Added (1), AlreadyThere (0) when the category holds that id; -1 failure.
int AddExaminee(const QString& category, const QString& examinee, QString* error = nullptr);
// One edited cell of the examinee row with that 主键.
bool UpdateExaminee(qint64 key, const QString& column, const QString& text, QString* error = nullptr);
// The examinee row and the question set, in one transaction.
bool DeleteExaminee(const QString& examinee, const QString& category, QString* error = nullptr);

}  // namespace KvoExamRoster
