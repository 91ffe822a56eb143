// One paper of the local library (a 试卷库 row) as the paper editor, the home window and the
// exchange see it; read and written by KvoPaperStore.
#pragma once

#include "core/RecordDates.h"

#include <QDate>
#include <QString>

struct PaperRecord {
    int 排序 = 0;
    QString 编号, 名称, 用户号, 父关联, 位置, 阶段, 类别, 性质, 难度, 位关联, 备注;
    int 总题数 = 0, 知识题数 = 0, 判断题数 = 0, 单选题数 = 0, 多选题数 = 0, 填空题数 = 0, 解答题数 = 0, 未审题数 = 0,
        图片题数 = 0;
    bool 修改否 = false;
    int 信誉度 = 0;
    int 虚拟金 = 0;
    int 上传数 = 0, 下载数 = 0;
    QDate 新建日期 = KvoMain::DateNotSet();
    QDate 修改日期 = KvoMain::DateNotSet();
    QString 审核员;
    QDate 审核日期 = KvoMain::DateNotSet();
};
