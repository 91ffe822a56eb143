#include "core/KvoDeviceTokens.h"

#include "core/KvoBanBen.h"
#include "core/KvoBiaoZhun.h"
#include "core/StoreLog.h"
#include "core/db/LocalDb.h"
#include "core/db/RemoteDb.h"

namespace KvoDeviceTokens {

namespace {

constexpr StoreLog::Reporter fail("KvoDeviceTokens");

// A file made before the table existed gets it on the first token kept.
const QString kCreate = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS 设备令牌表 (服务器 TEXT NOT NULL, 键 TEXT NOT NULL, 令牌 TEXT NOT NULL,"
    " UNIQUE (服务器, 键))");

// A token is 64 hexadecimal digits; anything else read back is not one.
bool isToken(const QString& text) {
    if (text.size() != 64) return false;
    for (const QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    return true;
}

}  // namespace

QString LoginKey(const QString& userId) { return QStringLiteral("用户:") + userId.trimmed().toLower(); }

QString ExamKey(const QString& category, const QString& examinee) {
    return QStringLiteral("考试:") + category.trimmed().toLower() + QLatin1Char(':') + examinee.trimmed().toLower();
}

QString Find(const QString& conninfo, const QString& key) {
    const QString server = db::RemoteDb::serverOf(conninfo);
    if (server.isEmpty()) return {};
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return {};
    const db::Rows r = db.query(QStringLiteral("SELECT 令牌 FROM 设备令牌表 WHERE 服务器 = ? AND 键 = ?"), {server, key});
    // A file without the table holds no token: that is no failure.
    if (!r.ok() || r.empty()) return {};
    const QString token = KvoBanBen::ApplyTextCipher(r.scalar().toString(), KvoBanBen::CipherSeed);
    return isToken(token) ? token : QString();
}

void Keep(const QString& conninfo, const QString& key, const QString& token) {
    if (token.isEmpty()) return;
    if (!isToken(token)) {
        fail(nullptr, QStringLiteral("the server answered a device token of an unknown form"));
        return;
    }
    const QString server = db::RemoteDb::serverOf(conninfo);
    if (server.isEmpty()) return;
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) {
        fail(nullptr, StoreLog::OpenFailure(db));
        return;
    }
    db::Transaction tx(db);
    // The newest row has the highest rowid: a replaced token is written anew.
    const bool ok = tx.active() && db.exec(kCreate) >= 0 &&
                    db.exec(QStringLiteral("INSERT OR REPLACE INTO 设备令牌表 (服务器, 键, 令牌) VALUES (?, ?, ?)"),
                            {server, key, KvoBanBen::EncipherForStorage(token)}) == 1 &&
                    db.exec(QStringLiteral("DELETE FROM 设备令牌表 WHERE rowid NOT IN "
                                           "(SELECT rowid FROM 设备令牌表 ORDER BY rowid DESC LIMIT ?)"),
                            {kMostKept}) >= 0 &&
                    tx.commit();
    if (!ok) fail(nullptr, db.lastError());
}

}  // namespace KvoDeviceTokens
