// The store of the local users (用户表): every statement that writes a user's row, each on a
// connection the caller holds and inside its transaction when it has one. Reads of whole rows
// stay with KvoYongHu (the user's settings) and KvoMockDraw (the mock-test settings).
#pragma once

#include "core/db/Db.h"

#include <QString>
#include <QStringList>

namespace KvoUserStore {

// Sets the named columns (names from the code, never from the user) of the user's row to
// values, in order. Rows changed (0 when there is no such user), -1 on failure.
qint64 SetColumns(db::Db& db, const QString& userId, const QStringList& columns, const db::Params& values);

// The test state: no minutes used and testId as 考题号 ("" when none is open).
qint64 MarkTest(db::Db& db, const QString& userId, const QString& testId);
// testId as 考题号, the minutes left alone.
qint64 SetTestId(db::Db& db, const QString& userId, const QString& testId);
qint64 SetUsedMinutes(db::Db& db, const QString& userId, int minutes);
qint64 SetPaper(db::Db& db, const QString& userId, const QString& paperNumber);
// The stored password text (the remembered-password marker or empty).
qint64 SetPassword(db::Db& db, const QString& userId, const QString& stored);

// Whether the user's row (the id matched exactly) holds these account values already.
bool HoldsAccount(db::Db& db, const QString& userId, const QString& stored, int level, const QString& link);
// Writes the account columns into the user's row, adding the row when there is none. Rows
// written (1), -1 on failure.
qint64 WriteAccount(db::Db& db, const QString& userId, const QString& stored, int level, const QString& link);

// Every user whose current paper is paperNumber is left without one. Rows changed, -1 on failure.
qint64 ForgetPaper(db::Db& db, const QString& paperNumber);
// Closes the open tests left without a drawn question (考题号 "", no minutes used); closed
// receives their users. False on failure.
bool CloseEmptiedTests(db::Db& db, QStringList& closed);

}  // namespace KvoUserStore
