// The records of a drawn test: one 考题库 row (a question drawn for one test taker, with the
// answer given and the points earned) and the row a test sheet shows, that row joined with
// its question in 总题库.
#pragma once

#include "core/QuestionRecord.h"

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

// One row of a test sheet.
struct ExamSheetRow {
    ExamQuestion exam;
    // The question as 总题库 holds it now, without the picture bytes. A question deleted from
    // 总题库 since the draw leaves every field at its default.
    QuestionRecord question;
};

// What a submit writes: the answer, its points and time into the 考题库 row (which loses its
// mark), and one more answer (and right answer) to the question's counters.
struct ExamAnswer {
    qint64 主键 = 0;
    QString 考试人 = {};  // the row must belong to this test taker
    QString 发表号 = {};  // the question whose counters count the answer
    QString 考试回答 = {};
    float 考试得分 = 0;
    QDateTime 考试时间 = {};
    bool right = false;
};
