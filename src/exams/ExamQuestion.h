// The records of a drawn test: one 考题库 row (a question drawn for one test taker, with the
// answer given and the points earned) and the row a test sheet shows, that row joined with
// its question in 总题库.
#pragma once

#include <QDateTime>
#include <QString>

// One 考题库 row.
struct ExamQuestion {
    qint64 主键 = 0;
    QString 考类;
    QString 考试人;
    int 顺序号 = 0;
    QString 发表号;
    QString 性质;
    QString 正确答案;
    QString 考试回答;
    float 考试得分 = 0;
    QDateTime 考试时间;
    QString 标记人;
    QString 附加;
    int 答题秒数 = 0;
    float 得分数 = 0;
};

// The question of a drawn row as the sheet shows it: the 总题库 columns without the picture
// bytes. A question deleted from 总题库 since the draw leaves every field empty.
struct ExamSheetQuestion {
    QString 发表号;
    QString 用户号;  // the owner
    int 表情号 = 0;
    int 信誉度 = 0;
    QString 位置, 阶段, 类别, 性质, 难度;
    QString 试卷号;
    QString 问题;
    QString 选A, 选B, 选C, 选D, 选E;
    QString 图片;   // format of the question picture ("jpg" ...), blank for none
    QString 答案;
    QString 解答;
    QString 图片2;
    int 虚拟金 = 0;
    int 答对数 = 0;
    int 答题数 = 0;
};

// One row of a test sheet.
struct ExamSheetRow {
    ExamQuestion exam;
    ExamSheetQuestion question;
};

// What a submit writes: the answer, its points and time into the 考题库 row (which loses its
// mark), and one more answer (and right answer) to the question's counters.
struct ExamAnswer {
    qint64 主键 = 0;
    QString 考试人 = {};   // the row must belong to this test taker
    QString 发表号 = {};   // the question whose counters count the answer
    QString 考试回答 = {};
    float 考试得分 = 0;
    QDateTime 考试时间 = {};
    bool right = false;
};
