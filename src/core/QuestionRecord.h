// One question of the local bank (a 总题库 row) as the editor, the study view and the test
// windows see it. The picture bytes (位图, 位图2) and 随机数 are not part of it: the bytes are
// read and written on their own by KvoQuestionStore and KvoModImage.
#pragma once

#include "core/RecordDates.h"

#include <QDate>
#include <QString>

struct QuestionRecord {
    QString 用户号;  // owner
    int 表情号 = 0;
    int 信誉度 = 0;  // the question's level: below 5 counts as not reviewed
    QDate 发表日期;  // invalid: not known (stored as Null)
    QDate 修改日期;
    QString 位置, 阶段, 类别, 性质, 难度;  // classification codes; 性质 is the question type
    int 排序 = 0;
    QString 发表号;  // the key
    QString 试卷号;
    QString 近关联;
    QString 问题;                     // RTF
    QString 问TXT;                    // plain text of all texts, at most 250 characters
    QString 图片;                     // question-picture format ("jpg", "gif", "png", "swf"), empty: none
    QString 选A, 选B, 选C, 选D, 选E;  // RTF
    QString 答案;                     // the answer key
    QString 图片2;                    // explanation-picture format
    QString 解答;                     // RTF
    int 答题秒数 = 0;
    int 修改数 = 0, 答题数 = 0, 答对数 = 0;
    double 得分数 = 0.0;
    int 上传数 = 0, 下载数 = 0, 评价数 = 0, 评价分 = 0;
    QString 报错人, 报错信息, 审核员;
    QDate 审核日期 = KvoMain::DateNotSet();  // 2010-01-01: not reviewed
    QString 评金员;
    int 虚拟金 = 0;

    // The question type as a number: the leading whole number of 性质, 0 when there is none.
    int type() const;
    // Whether a question or explanation picture is stored (its format is not blank).
    bool hasQuestionPicture() const { return !图片.trimmed().isEmpty(); }
    bool hasAnswerPicture() const { return !图片2.trimmed().isEmpty(); }
    // The choice texts A to E by index 0 to 4.
    const QString& choice(int index) const;
    QString& choice(int index);

    bool operator==(const QuestionRecord&) const = default;
};
