// 考题库 as the local mock test sees it: a user's test drawn from 总题库 and cleared, read with
// its questions, an answer written back with the question's answer counters, the review mark
// and the points per question.
//
// Each operation works on the connection the caller passes (KvoBiaoZhun::OpenLocal for a single
// call; the test window keeps one while it is shown).
#pragma once

#include "core/KvoBiaoZhun.h"  // LocalCall: the connection of a single call
#include "core/db/Db.h"
#include "core/ExamQuestion.h"

#include <QVector>

namespace KvoExamQuestionStore {

// The most questions a test sheet holds.
inline constexpr int kSheetRows = 120;

// The user's 考题库 rows (user ids compare without regard to letter case) joined with their
// questions, at most 120, grouped by the numeric question type and within a type in the
// order drawn. Picture bytes are not read. False, with the reason, when the rows cannot be read.
bool LoadMockTest(db::Db& db, const QString& userId, QVector<ExamSheetRow>& rows, QString* error = nullptr);

// One row of a test sheet from a query's row: 考题库's columns, those that 总题库 has too
// under the names 考题发表号, 考题性质, 考题答题秒数 and 考题得分数, and the question's under
// 总题库's names (a question column the row does not have keeps its default). The local test
// and the remote exam read their sheets through it.
ExamSheetRow SheetRowFromRow(const db::Row& row);

// Writes the answer, its points and time into its 考题库 row and clears the row's mark, and
// adds 1 to the question's 答题数 (and to 答对数 when right; a counter without a value counts
// from 0), in one transaction: all of it or nothing. False, with the reason, when the row is
// gone or belongs to someone else, or on a failure. A question deleted from 总题库 since the
// draw has no counters to count; the answer is still stored.
bool SaveAnswer(db::Db& db, const ExamAnswer& answer, QString* error = nullptr);

// Marks the row for review by the user (标记人). False, with the reason, when the row is gone
// or belongs to someone else, or on a failure.
bool SetMark(db::Db& db, qint64 key, const QString& userId, QString* error = nullptr);

// ---- The draw of a mock test (KvoLocal's mock-test operations call these) ----
// Each works on the caller's connection, inside its transaction when one is open, and answers
// the rows changed, -1 on failure (the reason in db.lastError()).

// Deletes the user's drawn test (user ids compare without regard to letter case).
qint64 DeleteTestOf(db::Db& db, const QString& userId);
// Copies up to count questions of source into the user's test: source is what follows FROM (总题库
// or a join, with its WHERE) in a statement that reads the columns 发表号, 性质, 答案, 答题秒数,
// 得分数 and 随机数. Those with the lowest 随机数 come first (equal numbers in the order of
// 发表号), stamped with drawnAt: 考类 "无", the answer key from 答案, 答题秒数 and 得分数 copied,
// the answer, mark and 附加 empty, 考试得分 0.
qint64 CopyDrawnFrom(db::Db& db, const QString& userId, const QString& drawnAt, const db::Clause& source, int count);
// Sets 得分数 of the rows where selects.
qint64 SetPoints(db::Db& db, const db::Clause& where, double points);
// The user's drawn questions; -1, with the reason, on failure.
int CountTestOf(db::Db& db, const QString& userId, QString* error = nullptr);

}  // namespace KvoExamQuestionStore
