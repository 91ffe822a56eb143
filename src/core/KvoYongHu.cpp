#include "core/KvoYongHu.h"

#include "core/KvoBiaoZhun.h"
#include "core/StoreLog.h"
#include "core/KvoLocal.h"
#include "core/KvoMainRecords.h"
#include "core/KvoSqlKu.h"
#include "core/KvoUserStore.h"
#include "core/KvoJiaMiStr.h"

#include <QThread>

namespace KvoYongHu {

int LoginWaitSeconds = 0;

using KvoMain::CurrentUser;
using KvoMain::RemoteUser;

namespace {

constexpr StoreLog::Reporter fail("KvoYongHu");

// A text column counts when it is neither Null nor empty.
bool takeText(const db::Value& v, QString& field) {
    if (v.isNull() || v.toString().isEmpty()) return false;
    field = v.toString();
    return true;
}

// The stricter test of the paper and test numbers: the text must sort above a single blank.
void takeAboveBlank(const db::Value& v, QString& field, const QString& def) {
    const QString s = v.isNull() ? QString() : v.toString();
    field = KvoJiaMiStr::IsBlank(s) ? def : s;
}

int intOr(const db::Value& v, int def) { return v.isNull() ? def : v.toInt(def); }

QDateTime stampOf(const db::Value& v) {
    if (v.isNull()) return KvoMain::DateTimeNotSet();
    const QDateTime t = QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return t.isValid() ? t : KvoMain::DateTimeNotSet();
}

void takeRemoteIdentity(const db::Row& row) {
    takeText(row["用户号"], RemoteUser.用户号);
    takeText(row["位关联"], RemoteUser.位关联);
    RemoteUser.信誉度 = intOr(row["信誉度"], RemoteUser.信誉度);
    RemoteUser.虚拟金 = row["虚拟金"].toDouble(RemoteUser.虚拟金);
    RemoteUser.积分数 = row["积分数"].toDouble(RemoteUser.积分数);
    RemoteUser.加入日期 = stampOf(row["加入日期"]);
    RemoteUser.登录日期 = stampOf(row["登录日期"]);
}
}  // namespace

namespace {

QString openFailure(const db::LocalDb& db) { return StoreLog::OpenFailure(db); }

// The reason a write of one user's row did not change exactly that row.
QString noUserOr(const db::Db& db, qint64 n, const QString& userId) {
    return n < 0 ? db.lastError() : QStringLiteral("没有用户 [") + userId + QStringLiteral("]。");
}

}  // namespace

bool LoadUserSettings(const QString& userId, QString* error) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return fail(error, openFailure(db));
    const db::Rows r = db.query(QStringLiteral("SELECT * FROM 用户表 WHERE 用户号 = ? LIMIT 1"), {userId});
    if (!r.ok()) return fail(error, r.error());
    bool found = false;
    if (r.empty()) {
        KvoMain::ResetCurrentUser();
        if (error) *error = QStringLiteral("没有用户 [") + userId + QStringLiteral("]。");
    } else {
        found = true;
        const db::Row& row = r[0];
        KvoMain::UserRecord u = CurrentUser;
        if (!takeText(row["用户号"], u.用户号)) u.用户号 = KvoMain::StandaloneUserId;
        if (!takeText(row["密码"], u.密码)) u.密码.clear();
        u.信誉度 = intOr(row["信誉度"], 1);
        if (!KvoSqlKu::RemoteLoggedIn && u.信誉度 > 6) u.信誉度 = 6;
        if (!takeText(row["位关联"], u.位关联)) u.位关联.clear();
        if (!takeText(row["位置"], u.位置)) u.位置.clear();
        if (!takeText(row["阶段"], u.阶段)) u.阶段.clear();
        if (!takeText(row["类别"], u.类别)) u.类别.clear();
        if (!takeText(row["性质"], u.性质)) u.性质.clear();
        if (!takeText(row["难度"], u.难度)) u.难度.clear();
        u.排序 = intOr(row["排序"], 99);
        u.考题数 = intOr(row["考题数"], 100);
        if (u.考题数 < 5) u.考题数 = 100;
        u.考试分钟 = intOr(row["考试分钟"], 90);
        if (u.考试分钟 < 5) u.考试分钟 = 90;
        u.已用分钟 = intOr(row["已用分钟"], 0);
        takeAboveBlank(row["试卷号"], u.试卷号, QString());
        takeAboveBlank(row["总题号"], u.总题号, QString());
        takeAboveBlank(row["考题号"], u.考题号, QString());
        u.背景色 = intOr(row["背景色"], 1);
        u.得分选项 = static_cast<float>(row["得分选项"].toDouble(0.5));
        u.位置名称 = KvoLocal::LookupListName(QStringLiteral("列位置"), u.位置);
        u.阶段名称 = KvoLocal::LookupListName(QStringLiteral("列阶段"), u.阶段);
        u.类别名称 = KvoLocal::LookupListName(QStringLiteral("列类别"), u.类别);
        u.性质名称 = KvoLocal::LookupListName(QStringLiteral("列性质"), u.性质);
        u.难度名称 = KvoLocal::LookupListName(QStringLiteral("列难度"), u.难度);
        CurrentUser = u;
    }
    if (!KvoJiaMiStr::IsBlank(CurrentUser.试卷号))
        KvoLocal::LoadCurrentPaper(CurrentUser.试卷号);
    else
        KvoMain::ResetCurrentPaper();
    return found;
}

bool SaveCurrentUser(const QString& userId, QString* error) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return fail(error, openFailure(db));
    const QString marker = CurrentUser.密码.isEmpty() ? QString() : RememberedPasswordMarker;
    const int level = std::clamp(CurrentUser.信誉度, 0, 255);
    // A row that holds these values already stays as it is: no write and no commit to wait for.
    if (KvoUserStore::HoldsAccount(db, userId, marker, level, CurrentUser.位关联)) return true;
    db::Transaction tx(db);
    if (!tx.active()) return fail(error, db.lastError());
    const qint64 n = KvoUserStore::WriteAccount(db, userId, marker, level, CurrentUser.位关联);
    return (n == 1 && tx.commit()) || fail(error, db.lastError());
}

namespace {

// The first half of a password check on the server: 0 with a ticket (or with done, the
// outcome, when the server needed no check), LoginLocked, Busy, or -1. A busy answer (the row
// is being changed) is tried again a few times.
struct CheckAnswer {
    int code = -1;
    QString ticket;
    int done = -1;
};

CheckAnswer checkTicket(db::RemoteDb& db, const QString& sql, const db::Params& args) {
    for (int attempt = 0;; ++attempt) {
        const db::Rows r = db.query(sql, args);
        if (!r.ok()) KvoSqlKu::DropRefusedSession(db.lastSqlState());
        if (!r.ok() || r.size() != 1) return {};
        const int code = r[0]["结果"].toInt(-1);
        if (code == 3) {
            LoginWaitSeconds = r[0]["等待秒"].toInt(0);
            return {LoginLocked, {}};
        }
        if (code == 4) {
            if (attempt == 2) return {Busy, {}};
            QThread::msleep(300);
            continue;
        }
        if (code == 0 || code == 5) {
            const QString ticket = r[0]["票据"].isNull() ? QString() : r[0]["票据"].toString();
            if (!ticket.isEmpty()) return {0, ticket};
        }
        // An answer without a ticket is the outcome itself (0 no such account, 2 changed).
        return code == 0 || code == 2 ? CheckAnswer{0, QString(), code} : CheckAnswer{};
    }
}

}  // namespace

int LoginRemoteUser(const QString& userId, const QString& password) {
    KvoSqlKu::ResetRemoteUser();
    KvoSqlKu::PendingToken.clear();
    LoginWaitSeconds = 0;
    db::RemoteDb db(KvoBiaoZhun::RemoteConnectionString);
    if (!db.isOpen()) return -1;
    // The check answers a ticket; its outcome comes from a second call once the check is
    // committed (each call commits on its own here).
    const CheckAnswer check =
        checkTicket(db, QStringLiteral("SELECT 结果, 票据, 等待秒 FROM zv_login(?, ?)"), {userId, password});
    if (check.code != 0) return check.code;
    const db::Rows r = db.query(QStringLiteral("SELECT * FROM zv_login_result(?)"), {check.ticket});
    if (!r.ok() || r.size() != 1) return -1;
    const db::Row& row = r[0];
    const int code = row["结果"].toInt(-1);
    if (code == 3) {
        // Other checks of the id from this address came first: this one waits, unchecked.
        LoginWaitSeconds = row["等待秒"].toInt(0);
        return LoginLocked;
    }
    if (code != 1 && code != 2) return code == 0 ? 0 : -1;
    const QString token = row["令牌"].isNull() ? QString() : row["令牌"].toString();
    if (token.isEmpty()) return -1;
    // A new login ends the user's older token on the server: a running session of the same
    // user goes on with the new one.
    if (KvoSqlKu::RemoteLoggedIn && row["用户号"].toString().compare(CurrentUser.用户号, Qt::CaseInsensitive) == 0)
        KvoSqlKu::StartSession(token);
    else
        KvoSqlKu::PendingToken = token;
    takeRemoteIdentity(row);
    takeText(row["位置"], RemoteUser.位置);
    takeText(row["阶段"], RemoteUser.阶段);
    takeText(row["类别"], RemoteUser.类别);
    takeText(row["性质"], RemoteUser.性质);
    takeText(row["难度"], RemoteUser.难度);
    // The server never answers with the password; the one just typed is the one that matched.
    RemoteUser.密码 = password;
    return code;
}

bool ReloadRemoteUser(const QString& userId) {
    KvoSqlKu::ResetRemoteUser();
    if (!KvoSqlKu::RemoteLoggedIn) return false;
    db::RemoteDb db(KvoBiaoZhun::RemoteConnectionString);
    return ReloadRemoteUser(userId, db);
}

bool ReloadRemoteUser(const QString& userId, db::RemoteDb& db) {
    KvoSqlKu::ResetRemoteUser();
    if (!KvoSqlKu::RemoteLoggedIn || !db.isOpen()) return false;
    // A read: safe to send again on a new connection when the one from the pool turns out
    // broken. The mark goes with this statement only (db may be a caller's).
    db.setRepeatable(true);
    const db::Rows r = db.query(
        QStringLiteral("SELECT 用户号, 信誉度, 位关联, 虚拟金, 积分数, 加入日期, 登录日期 FROM zv_user_read(?)"),
        {KvoSqlKu::SessionToken()});
    db.setRepeatable(false);
    if (!r.ok()) KvoSqlKu::DropRefusedSession(db.lastSqlState());
    if (!r.ok() || r.empty() || r[0]["用户号"].toString().compare(userId.trimmed(), Qt::CaseInsensitive) != 0) {
        KvoSqlKu::ResetRemoteUser();
        return false;
    }
    takeRemoteIdentity(r[0]);
    // The password is not read back: the one of this session stays.
    RemoteUser.密码 = CurrentUser.密码;
    AdoptRemoteUser();
    return true;
}

void AdoptRemoteUser() {
    CurrentUser.用户号 = RemoteUser.用户号;
    CurrentUser.密码 = RemoteUser.密码;
    CurrentUser.信誉度 = RemoteUser.信誉度;
    CurrentUser.位关联 = RemoteUser.位关联;
}

int ChangeRemotePassword(const QString& userId, const QString& oldPassword, const QString& newPassword) {
    if (!KvoSqlKu::RemoteLoggedIn) return -1;
    db::RemoteDb db(KvoBiaoZhun::RemoteConnectionString);
    if (!db.isOpen()) return -1;
    const CheckAnswer check =
        checkTicket(db, QStringLiteral("SELECT 结果, 票据, 等待秒 FROM zv_change_password(?, ?, ?, ?)"),
                    {KvoSqlKu::SessionToken(), userId, oldPassword, newPassword});
    if (check.code != 0) return check.code;
    if (check.ticket.isEmpty()) return check.done;
    for (int attempt = 0;; ++attempt) {
        const db::Rows r = db.query(QStringLiteral("SELECT 结果, 等待秒 FROM zv_change_password_result(?, ?)"),
                                    {KvoSqlKu::SessionToken(), check.ticket});
        if (!r.ok()) KvoSqlKu::DropRefusedSession(db.lastSqlState());
        if (!r.ok() || r.size() != 1) return -1;
        const int code = r[0]["结果"].toInt(-1);
        if (code == 1 || code == 2) return code;
        if (code == 3) {
            LoginWaitSeconds = r[0]["等待秒"].toInt(0);
            return LoginLocked;
        }
        if (code != 4) return -1;
        if (attempt == 2) return Busy;
        QThread::msleep(300);
    }
}

bool SetLocalPassword(const QString& userId, const QString& password) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return fail(nullptr, openFailure(db));
    const qint64 n = KvoUserStore::SetPassword(db, userId, password.isEmpty() ? QString() : RememberedPasswordMarker);
    return n == 1 || fail(nullptr, noUserOr(db, n, userId));
}

bool SetUserCurrentPaper(const QString& databaseFile, const QString& databasePassword, const QString& userId,
                         const QString& paperNumber, QString* error) {
    db::LocalDb db(databaseFile, databasePassword);
    if (!db.isOpen()) return fail(error, openFailure(db));
    const qint64 n = KvoUserStore::SetPaper(db, userId, paperNumber);
    return n == 1 || fail(error, noUserOr(db, n, userId));
}

bool SetUsedMinutes(int minutes) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return fail(nullptr, openFailure(db));
    const qint64 n = KvoUserStore::SetUsedMinutes(db, CurrentUser.用户号, minutes);
    return n == 1 || fail(nullptr, noUserOr(db, n, CurrentUser.用户号));
}

}  // namespace KvoYongHu
