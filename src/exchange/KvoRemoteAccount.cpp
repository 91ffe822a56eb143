/*
 * Reads and saves the remote account row through the server functions zv_account_read and
 * zv_account_save, each call on a RemoteDb of its own opened by openSession, with the session
 * token as the first argument. Null columns become empty texts, empty optionals or invalid times
 * on the way in, and go back as Null on the way out. A server error is reported with its SQL
 * state, and that state is also handed to KvoSqlKu::DropRefusedSession.
 */
#include "exchange/KvoRemoteAccount.h"

#include "core/KvoBiaoZhunRemote.h"
#include "core/KvoSqlKu.h"
#include "core/StoreLog.h"
#include "core/db/RemoteDb.h"

namespace KvoRemoteAccount {

namespace {
QString text(const db::Value& v) { return v.isNull() ? QString() : v.toString(); }
std::optional<int> integer(const db::Value& v) { return v.isNull() ? std::nullopt : std::optional<int>(v.toInt()); }
std::optional<double> number(const db::Value& v) {
    return v.isNull() ? std::nullopt : std::optional<double>(v.toDouble());
}
// Times travel as yyyy-MM-dd HH:mm:ss text both ways. A Null, or a text not in that form, reads as
// an invalid QDateTime, and stampValue sends an invalid one as Null.
QDateTime stamp(const db::Value& v) {
    return v.isNull() ? QDateTime() : QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
db::Value stampValue(const QDateTime& t) {
    return t.isValid() ? db::Value(t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) : db::Value();
}
// An empty optional goes up as Null, not as 0.
template <typename T>
db::Value optionalValue(const std::optional<T>& v) {
    return v ? db::Value(*v) : db::Value();
}

constexpr StoreLog::Reporter fail("KvoRemoteAccount");

// No connection is tried while KvoSqlKu::RemoteLoggedIn is false. A failed open is reported with
// db.lastError() and an empty SQL state.
bool openSession(db::RemoteDb& db, QString* error) {
    if (!KvoSqlKu::RemoteLoggedIn) return fail(error, QStringLiteral("没有远程登录。"));
    return db.open(KvoSqlKu::SessionServer()) || fail.remote(error, db.lastError(), QString());
}
}  // namespace

int Load(const QString& userId, RemoteAccountRecord& out, QString* error) {
    db::RemoteDb db;
    if (!openSession(db, error)) return -1;
    const db::Rows r =
        db.query(QStringLiteral("SELECT * FROM zv_account_read(?, ?)"), {KvoSqlKu::SessionToken(), userId});
    if (!r.ok()) {
        fail.remote(error, r.error(), db.lastSqlState());
        KvoSqlKu::DropRefusedSession(db.lastSqlState());
        return -1;
    }
    // No row returns 0, and out keeps what it held.
    if (r.empty()) return 0;
    const db::Row& row = r[0];
    RemoteAccountRecord a;
    a.用户号 = text(row["用户号"]);
    a.信誉度 = integer(row["信誉度"]);
    a.位关联 = text(row["位关联"]);
    a.位置 = text(row["位置"]);
    a.阶段 = text(row["阶段"]);
    a.类别 = text(row["类别"]);
    a.排序 = integer(row["排序"]);
    a.身份 = text(row["身份"]);
    a.远程否 = row["远程否"].toInt() != 0;
    a.资金数 = number(row["资金数"]);
    a.虚拟金 = number(row["虚拟金"]);
    a.积分数 = number(row["积分数"]);
    a.下载数 = integer(row["下载数"]);
    a.上传数 = integer(row["上传数"]);
    a.姓名 = text(row["姓名"]);
    a.性别 = row["性别"].toInt() != 0;
    a.身份证 = text(row["身份证"]);
    a.QQ号 = text(row["QQ号"]);
    a.邮件 = text(row["邮件"]);
    a.电话 = text(row["电话"]);
    a.邮编 = text(row["邮编"]);
    a.地址 = text(row["地址"]);
    a.开户行 = text(row["开户行"]);
    a.账号 = text(row["账号"]);
    a.说明 = text(row["说明"]);
    a.加入日期 = stamp(row["加入日期"]);
    a.修改日期 = stamp(row["修改日期"]);
    // out is assigned only once every column is read, so it never holds a half-filled row.
    out = a;
    return 1;
}

int Save(const RemoteAccountRecord& a, const QString& newPassword, QString* error) {
    db::RemoteDb db;
    if (!openSession(db, error)) return -1;
    // The argument order must follow the server function's parameters. Both times are sent as text
    // and cast to timestamp in the SQL.
    const db::Rows r =
        db.query(QStringLiteral("SELECT zv_account_save(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                "?::timestamp, ?::timestamp, ?, ?, ?)"),
                 {KvoSqlKu::SessionToken(),
                  a.用户号,
                  newPassword,
                  optionalValue(a.信誉度),
                  a.位置,
                  a.阶段,
                  a.类别,
                  a.身份,
                  a.姓名,
                  a.身份证,
                  a.QQ号,
                  a.远程否,
                  a.性别,
                  a.邮件,
                  a.电话,
                  a.邮编,
                  a.地址,
                  a.位关联,
                  a.开户行,
                  a.账号,
                  a.说明,
                  stampValue(a.加入日期),
                  stampValue(a.修改日期),
                  optionalValue(a.排序),
                  optionalValue(a.资金数),
                  optionalValue(a.虚拟金)});
    // A call that succeeds but returns other than one row is reported as no answer. A failed call
    // gets the server's text for its SQL state.
    if (!r.ok() || r.size() != 1) {
        fail.remote(
            error,
            r.ok() ? QStringLiteral("服务器没有应答。") : KvoSqlKu::ServerErrorText(db.lastSqlState(), r.error()),
            db.lastSqlState());
        KvoSqlKu::DropRefusedSession(db.lastSqlState());
        return -1;
    }
    // Only a value of exactly 1 counts as saved; any other value gives 0.
    return r.scalar().toInt() == 1 ? 1 : 0;
}

}  // namespace KvoRemoteAccount
