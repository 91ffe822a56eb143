// The remote exam's shared state: the examinee record and the sign-in flag.
#pragma once

#include "core/KvoMain.h"

namespace KvoSqlKaoShi {

// One 考生表 row.
struct ExamineeRecord {
    QString 考试人, 密码, 姓名, 部门, 电话;
    QDateTime 设置日 = KvoMain::DateTimeNotSet();
    QDateTime 考试日 = KvoMain::DateTimeNotSet();
    QDateTime 有效日 = KvoMain::DateTimeNotSet();
    bool 考毕否 = false;
    double 百分分 = 0, 总题分 = 0;
    int 登录次数 = 0, 考试分钟 = 0, 已用分钟 = 0, 考类排名 = 0;
    int 知识题数 = 0, 知识对数 = 0, 判断题数 = 0, 判断对数 = 0, 单选题数 = 0, 单选对数 = 0;
    int 多选题数 = 0, 多选对数 = 0, 填空题数 = 0, 填空对数 = 0, 解答题数 = 0, 解答对数 = 0;
    int 总题数 = 0, 总对数 = 0;
};

extern ExamineeRecord CurrentExaminee;
extern QString CurrentExamCategory;
extern bool ExamSignedIn;

// Every field of CurrentExaminee to its default; touches no database.
void ResetExaminee();

}  // namespace KvoSqlKaoShi
