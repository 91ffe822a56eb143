// The statements on 用户表 that run on a connection the caller holds, inside its transaction
// when it has one: the one place that writes a user's row besides the account operations of
// KvoYongHu.
#pragma once

#include "core/db/Db.h"

#include <QString>

namespace KvoUserStore {

// Marks the user's test state: no minutes used and testId as 考题号 ("" when none is open).
// Rows changed (0 when there is no such user), -1 on failure.
qint64 MarkTest(db::Db& db, const QString& userId, const QString& testId);
// Stores testId as the user's 考题号 and leaves the minutes alone. Rows changed, -1 on failure.
qint64 SetTestId(db::Db& db, const QString& userId, const QString& testId);

}  // namespace KvoUserStore
