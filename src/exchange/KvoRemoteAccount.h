// The remote account row (用户表 on the server) as the account editor reads and saves it,
// through the server's functions and the session token: the server decides which row the
// user may read and which columns they may change.
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

struct RemoteAccountRecord {
    QString 用户号;
    std::optional<int> 信誉度;
    QString 位关联, 位置, 阶段, 类别;
    std::optional<int> 排序;
    QString 身份;
    bool 远程否 = false;  // the identity is fixed
    std::optional<double> 资金数, 虚拟金, 积分数;
    std::optional<int> 下载数, 上传数;
    QString 姓名;
    bool 性别 = false;  // true: male
    QString 身份证, QQ号, 邮件, 电话, 邮编, 地址, 开户行, 账号, 说明;
    QDateTime 加入日期, 修改日期;  // invalid when Null
};

namespace KvoRemoteAccount {

// Reads the row of the id: 1 read, 0 no such row, -1 failure (no session, no connection, or
// refused: only an administrator may read another user's row), with the reason in error.
int Load(const QString& userId, RemoteAccountRecord& out, QString* error = nullptr);
// Saves the row: 1 saved, 0 no such row, -1 failure or refused, with the reason in error.
// newPassword (an administrator's) replaces the password when not empty. 积分数, 上传数 and
// 下载数 are never sent.
int Save(const RemoteAccountRecord& account, const QString& newPassword, QString* error = nullptr);

}  // namespace KvoRemoteAccount
