// One user as the program holds it: the 用户表 row in memory, and the same user's row as
// last read from the server. Read by KvoYongHu, written into 用户表 through KvoUserStore; the remote row is KvoSqlKu's.
#pragma once

#include "core/RecordDates.h"

#include <QDateTime>
#include <QString>

namespace KvoMain {

// The current user's 用户表 row in memory, plus the names of its five codes.
struct UserRecord {
    QString 用户号;
    QString 密码;
    int 信誉度 = 1;
    QString 位关联;
    QString 位置, 阶段, 类别, 性质, 难度;
    QString 位置名称, 阶段名称, 类别名称, 性质名称, 难度名称;
    int 排序 = 0;
    int 考题数 = 100;
    int 考试分钟 = 90;
    int 已用分钟 = 0;
    int 背景色 = 0;
    QString 试卷号;
    QString 考题号;
    QString 总题号;
    float 得分选项 = 0.0f;
};

// The same user's row as last read from the server.
struct RemoteUserRecord {
    QString 用户号;
    QString 密码;
    int 信誉度 = 0;
    QString 位关联;
    QString 位置, 阶段, 类别, 性质, 难度;
    double 虚拟金 = 0.0;
    double 积分数 = 0.0;
    QDateTime 加入日期 = DateTimeNotSet();
    QDateTime 登录日期 = DateTimeNotSet();
};

}  // namespace KvoMain
