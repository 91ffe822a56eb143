// The papers (试卷库) as the paper editor reads and writes them: the order it browses, one
// paper loaded and saved, a paper deleted with its questions, and one classification code
// copied to all of a paper's questions. Every statement on 试卷库 that the editor needs is
// here; values travel as bound parameters. Failures return false (or -1) with the reason in
// error.
#pragma once

#include "core/KvoMain.h"

#include <QString>
#include <QStringList>

namespace KvoPaperStore {

using KvoMain::PaperRecord;

// The 编号 of every paper in the editor's order: 排序, then 编号.
bool ListNumbers(QStringList& out, QString* error = nullptr);

// Loads one paper. False, with the reason, when it is missing or cannot be read.
bool Load(const QString& 编号, PaperRecord& out, QString* error = nullptr);

// Inserts a new paper (isNew) or updates the paper of that 编号, every column the editor writes
// (总分钟数 and 总得分数 stay as they are), in one transaction. A new paper whose 编号 is taken,
// or an update of a paper that is no longer there, fails with the reason.
bool Save(const PaperRecord& p, bool isNew, QString* error = nullptr);

// Deletes the paper, its questions and the drawn test questions (考题库) taken from them, in one
// transaction: all of it or nothing. A user whose drawn test is left without questions has it
// closed (考题号 and 已用分钟 cleared); a user whose current paper it was has none afterwards.
// CurrentUser and CurrentPaper follow once the deletion is committed.
bool DeletePaperWithQuestions(const QString& 编号, QString* error = nullptr);

// The five classification columns a code can be copied into, by the buttons' index 1 to 5:
// 位置, 阶段, 类别, 性质, 难度; "" for any other index.
QString CodeColumn(int index);
// Sets that column of every question of the paper to code, in one statement. The number of
// questions changed; -1 on failure or for an unknown index.
int CopyCodeToQuestions(const QString& 编号, int index, const QString& code, QString* error = nullptr);

}  // namespace KvoPaperStore
