#include "core/KvoYongHu.h"

#include "core/KvoBiaoZhunRemote.h"
#include "core/KvoDeviceTokens.h"
#include "core/StoreLog.h"
#include "core/KvoLocal.h"
#include "core/KvoMainRecords.h"
#include "core/KvoSqlKu.h"
#include "core/KvoUserStore.h"
#include "core/KvoJiaMiStr.h"
#include "core/RemoteResults.h"
#include "core/db/RemoteDb.h"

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

void takeRemoteIdentity(const db::Row& row, KvoMain::RemoteUserRecord& into = RemoteUser) {
    takeText(row["用户号"], into.用户号);
    takeText(row["位关联"], into.位关联);
    into.信誉度 = intOr(row["信誉度"], into.信誉度);
    into.虚拟金 = row["虚拟金"].toDouble(into.虚拟金);
    into.积分数 = row["积分数"].toDouble(into.积分数);
    into.加入日期 = stampOf(row["加入日期"]);
    into.登录日期 = stampOf(row["登录日期"]);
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
        // The codes' names on the same connection: one open for the whole user.
        u.位置名称 = KvoLocal::LookupListName(db, QStringLiteral("列位置"), u.位置);
        u.阶段名称 = KvoLocal::LookupListName(db, QStringLiteral("列阶段"), u.阶段);
        u.类别名称 = KvoLocal::LookupListName(db, QStringLiteral("列类别"), u.类别);
        u.性质名称 = KvoLocal::LookupListName(db, QStringLiteral("列性质"), u.性质);
        u.难度名称 = KvoLocal::LookupListName(db, QStringLiteral("列难度"), u.难度);
        CurrentUser = u;
    }
    if (!KvoJiaMiStr::IsBlank(CurrentUser.试卷号))
        KvoLocal::LoadCurrentPaper(CurrentUser.试卷号);
    else
        KvoMain::ResetCurrentPaper();
    return found;
}

namespace {
// The local row of a user with the password marker, the level and the link.
bool saveAccount(db::LocalDb& db, const QString& userId, const QString& password, int level, const QString& link,
                 QString* error) {
    const QString marker = password.isEmpty() ? QString() : RememberedPasswordMarker;
    level = std::clamp(level, 0, 255);
    // A row that holds these values already stays as it is: no write and no commit to wait for.
    if (KvoUserStore::HoldsAccount(db, userId, marker, level, link)) return true;
    db::Transaction tx(db);
    if (!tx.active()) return fail(error, db.lastError());
    const qint64 n = KvoUserStore::WriteAccount(db, userId, marker, level, link);
    return (n == 1 && tx.commit()) || fail(error, db.lastError());
}
}  // namespace

bool SaveCurrentUser(const QString& userId, QString* error) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return fail(error, openFailure(db));
    return saveAccount(db, userId, CurrentUser.密码, CurrentUser.信誉度, CurrentUser.位关联, error);
}

namespace {

using namespace RemoteResults;

// A call whose single row of answer is read; an empty Rows after logging why (the server's own
// text only to the caller) when it failed or answered no row.
db::Rows callOnce(db::RemoteDb& db, const QString& sql, const db::Params& args, QString* error) {
    db::Rows r = db.query(sql, args);
    if (r.ok() && r.size() == 1) return r;
    if (!r.ok()) KvoSqlKu::DropRefusedSession(db.lastSqlState());
    fail.remote(error,
                r.ok() ? QStringLiteral("服务器没有应答。") : KvoSqlKu::ServerErrorText(db.lastSqlState(), r.error()),
                db.lastSqlState());
    return {};
}

// An answer code the call does not know: a failure with its reason.
int unknownAnswer(const char* call, int code, QString* error) {
    return fail.count(error, QStringLiteral("%1 answered an unknown code %2").arg(QLatin1String(call)).arg(code));
}

}  // namespace

int LoginRemoteUser(const QString& userId, const QString& password, QString* error) {
    KvoSqlKu::ResetRemoteUser();
    KvoSqlKu::PendingToken.clear();
    LoginWaitSeconds = 0;
    const QString server = KvoBiaoZhun::ChosenServer();
    db::RemoteDb db(server);
    if (!db.isOpen()) {
        fail.remote(error, db.lastError(), QString());
        return -1;
    }
    // The check answers a ticket; its outcome comes from a second call once the check is
    // committed (each call commits on its own here). It presents this program's device token of
    // the id, if it holds one, so that others' failures on the id do not delay it.
    const QString deviceKey = KvoDeviceTokens::LoginKey(userId);
    const db::Rows check = callOnce(db, QStringLiteral("SELECT 结果, 票据, 等待秒 FROM zv_login(?, ?, ?)"),
                                    {userId, password, KvoDeviceTokens::Find(server, deviceKey)}, error);
    if (check.empty()) return -1;
    switch (const int code = check[0]["结果"].toInt(-1)) {
    case LoginCheck::Recorded: break;
    case LoginCheck::Wait: LoginWaitSeconds = check[0]["等待秒"].toInt(0); return LoginLocked;
    default: return unknownAnswer("zv_login", code, error);
    }
    const db::Rows r = callOnce(db, QStringLiteral("SELECT * FROM zv_login_result(?)"), {check[0]["票据"]}, error);
    if (r.empty()) return -1;
    const db::Row& row = r[0];
    const int code = row["结果"].toInt(-1);
    switch (code) {
    case LoginResult::FirstLogin:
    case LoginResult::LaterLogin: break;
    case LoginResult::Refused: return 0;
    case LoginResult::Wait:
        // Other checks of the id from this address came first: this one waits, unchecked.
        LoginWaitSeconds = row["等待秒"].toInt(0);
        return LoginLocked;
    case LoginResult::TicketRefused: return fail.count(error, QStringLiteral("服务器没有接受这次登录的票据。"));
    default: return unknownAnswer("zv_login_result", code, error);
    }
    const QString token = row["令牌"].isNull() ? QString() : row["令牌"].toString();
    if (token.isEmpty()) return fail.count(error, QStringLiteral("服务器没有给出登录令牌。"));
    KvoDeviceTokens::Keep(server, deviceKey, row["设备令牌"].isNull() ? QString() : row["设备令牌"].toString());
    // A new login ends the user's older token on the server: a running session of the same
    // user goes on with the new one.
    if (KvoSqlKu::RemoteLoggedIn && row["用户号"].toString().compare(CurrentUser.用户号, Qt::CaseInsensitive) == 0)
        KvoSqlKu::StartSession(token, server);
    else {
        KvoSqlKu::PendingToken = token;
        KvoSqlKu::PendingServer = server;
    }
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
    UserReload reload(userId);
    reload.read();
    return reload.take();
}

UserReload::UserReload(const QString& userId)
    : m_userId(userId),
      m_token(KvoSqlKu::RemoteLoggedIn ? KvoSqlKu::SessionToken() : QString()),
      m_remoteText(KvoSqlKu::SessionServer()),
      m_password(CurrentUser.密码) {}

bool UserReload::read() {
    if (m_token.isEmpty()) return false;
    db::RemoteDb db(m_remoteText);
    return read(db);
}

bool UserReload::read(db::RemoteDb& db) {
    m_read = false;
    m_sqlState.clear();
    if (m_token.isEmpty()) return false;
    if (!db.isOpen()) return fail.remote(nullptr, QString(), QString());
    // A read: safe to send again on a new connection when the one from the pool turns out
    // broken. The mark goes with this statement only (db may be a caller's).
    const db::Rows r = [&] {
        const db::RemoteDb::Repeatable read(db);
        return db.query(
            QStringLiteral("SELECT 用户号, 信誉度, 位关联, 虚拟金, 积分数, 加入日期, 登录日期 FROM zv_user_read(?)"),
            {m_token});
    }();
    if (!r.ok()) m_sqlState = db.lastSqlState();
    if (!r.ok() || r.empty() || r[0]["用户号"].toString().compare(m_userId.trimmed(), Qt::CaseInsensitive) != 0) {
        if (!r.ok())
            fail.remote(nullptr, QString(), m_sqlState);
        else
            fail(nullptr, QStringLiteral("the session's user is not the one asked for"));
        return false;
    }
    m_user = KvoMain::RemoteUserRecord();
    takeRemoteIdentity(r[0], m_user);
    m_read = true;
    return true;
}

bool UserReload::save(db::LocalDb& local, QString* error) const {
    // The values SaveCurrentUser writes once take() has made this user the current one.
    return m_read && saveAccount(local, m_user.用户号, m_password, m_user.信誉度, m_user.位关联, error);
}

bool UserReload::take() {
    KvoSqlKu::ResetRemoteUser();
    if (!m_read) {
        KvoSqlKu::DropRefusedSession(m_sqlState);
        return false;
    }
    RemoteUser = m_user;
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

int ChangeRemotePassword(const QString& userId, const QString& oldPassword, const QString& newPassword,
                         PasswordRetry* retry, QString* error) {
    PasswordRetry local{userId, oldPassword, newPassword, QString(), 0};
    PasswordRetry& state = retry ? *retry : local;
    state = local;
    const int code = RetryRemotePasswordChange(state, error);
    // Without a retry of the caller's, a busy server is said at once.
    return code == TryAgain && !retry ? Busy : code;
}

int RetryRemotePasswordChange(PasswordRetry& retry, QString* error) {
    if (!KvoSqlKu::RemoteLoggedIn) return fail.count(error, QStringLiteral("没有远程登录。"));
    db::RemoteDb db(KvoSqlKu::SessionServer());
    if (!db.isOpen()) {
        fail.remote(error, db.lastError(), QString());
        return -1;
    }
    const auto busy = [&retry] { return ++retry.tries > RetryLimit ? Busy : TryAgain; };
    if (retry.ticket.isEmpty()) {
        const db::Rows r = callOnce(
            db, QStringLiteral("SELECT 结果, 票据, 等待秒 FROM zv_change_password(?, ?, ?, ?, ?)"),
            {KvoSqlKu::SessionToken(), retry.userId, retry.oldPassword, retry.newPassword,
             KvoDeviceTokens::Find(KvoSqlKu::SessionServer(), KvoDeviceTokens::LoginKey(retry.userId))},
            error);
        if (r.empty()) return -1;
        switch (const int code = r[0]["结果"].toInt(-1)) {
        case PasswordCheck::NoSuchAccount: return 0;
        case PasswordCheck::Changed: return 2;
        case PasswordCheck::Wait: LoginWaitSeconds = r[0]["等待秒"].toInt(0); return LoginLocked;
        case PasswordCheck::Busy: return busy();
        case PasswordCheck::Recorded:
            retry.ticket = r[0]["票据"].isNull() ? QString() : r[0]["票据"].toString();
            if (retry.ticket.isEmpty()) return fail.count(error, QStringLiteral("服务器没有给出检查的票据。"));
            break;
        default: return unknownAnswer("zv_change_password", code, error);
        }
    }
    const db::Rows r = callOnce(db, QStringLiteral("SELECT 结果, 等待秒, 设备令牌 FROM zv_change_password_result(?, ?)"),
                                {KvoSqlKu::SessionToken(), retry.ticket}, error);
    if (r.empty()) return -1;
    if (!r[0]["设备令牌"].isNull())
        KvoDeviceTokens::Keep(KvoSqlKu::SessionServer(), KvoDeviceTokens::LoginKey(retry.userId),
                              r[0]["设备令牌"].toString());
    switch (const int code = r[0]["结果"].toInt(-1)) {
    case PasswordResult::WrongOldPassword: return 1;
    case PasswordResult::Changed: return 2;
    case PasswordResult::Wait: LoginWaitSeconds = r[0]["等待秒"].toInt(0); return LoginLocked;
    case PasswordResult::Busy: return busy();  // the ticket stays good for the next try
    case PasswordResult::TicketRefused: return fail.count(error, QStringLiteral("服务器没有接受这次检查的票据。"));
    default: return unknownAnswer("zv_change_password_result", code, error);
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
