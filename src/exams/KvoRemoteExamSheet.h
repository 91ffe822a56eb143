// The remote exam's question set, as the exam token lets the examinee see it: the rows of the
// set joined with their questions (keys and explanations only after the hand-in), the answer
// stored and scored by the server, and a question's picture.
#pragma once

#include "core/ExamQuestion.h"
#include "core/KvoExamSignIn.h"

#include <QVector>

namespace KvoRemoteExamSheet {

// Each call takes the exam it acts for (KvoExamSignIn::CurrentExam(): the server signed in on
// and the exam token) and opens its own connection to that server.
using KvoExamSignIn::ExamSession;

// The examinee's set, at most 120 rows in 顺序号 order; false with the reason on failure.
bool Load(const ExamSession& exam, QVector<ExamSheetRow>& rows, QString* error = nullptr);

// Lost: the connection failed (refused, broken, no answer in time), so the server's answer is
// unknown; Failed: the server answered with a failure (a row held past the lock bound, a token it
// no longer knows, an answer it could not read).
enum class AnswerResult { Stored, HandedIn, TimeUsedUp, Lost, Failed };
// The reasons StoreAnswer gives for TimeUsedUp and HandedIn.
inline const QString TimeUsedUpText = QStringLiteral("考试时间已用完，已完成强制交卷！");
inline const QString HandedInText = QStringLiteral("考试已经交卷，不能再回答。");
// Stores an answer to a row of the set; on Stored, answer.考试时间 is the server's and
// answer.考试得分 is 0: the server keeps the points until the hand-in, after which the set read
// again shows them. HandedIn and TimeUsedUp: refused (the exam is handed in, now or before).
AnswerResult StoreAnswer(const ExamSession& exam, ExamAnswer& answer, QString* error = nullptr);

// Writes a picture (slot 1: the question's, 2: the explanation's) of a row of the set, asked
// for by the row's 主键, to the exam picture folder; the file's path, empty when there is none.
QString ExtractPicture(const ExamSession& exam, const ExamSheetRow& row, int slot);

}  // namespace KvoRemoteExamSheet
