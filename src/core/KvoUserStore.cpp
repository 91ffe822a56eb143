#include "core/KvoUserStore.h"

namespace KvoUserStore {

qint64 MarkTest(db::Db& db, const QString& userId, const QString& testId) {
    return db.exec(QStringLiteral("UPDATE 用户表 SET 已用分钟 = 0, 考题号 = ? WHERE 用户号 = ?"), {testId, userId});
}

qint64 SetTestId(db::Db& db, const QString& userId, const QString& testId) {
    return db.exec(QStringLiteral("UPDATE 用户表 SET 考题号 = ? WHERE 用户号 = ?"), {testId, userId});
}

}  // namespace KvoUserStore
