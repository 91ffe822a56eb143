// The papers (试卷库) as the paper editor reads and writes them: the order it browses, one
// paper loaded and saved, a paper deleted with its questions, and one classification code
// copied to all of a paper's questions. Every statement on 试卷库 that the editor needs is
// here; values travel as bound parameters. Failures return false (or -1) with the reason in
// error.
#pragma once

#include "core/KvoMainRecords.h"
#include "core/PaperRecord.h"
#include "core/KvoBiaoZhun.h"  // LocalCall: the connection of a single call
#include "core/db/Db.h"

#include <QString>
#include <QStringList>

#include <functional>

class JobProgress;
namespace db {
class LocalDb;
}

namespace KvoPaperStore {

using KvoMain::PaperRecord;

// The 编号 of every paper in the editor's order: 排序, then 编号, on a connection the caller
// holds (the editor's worker).
bool ListNumbers(db::LocalDb& db, QStringList& out, QString* error = nullptr);
// The paper the editor opens on, on the caller's connection: the paper of that 编号; when 编号 is
// empty the first paper of the order, and when no paper has it the last. 1 loaded, 0 there is no
// paper at all, -1 failure (with the reason).
int LoadOpening(db::LocalDb& db, const QString& 编号, PaperRecord& out, QString* error = nullptr);

// A 试卷库 row (any of its columns) as a record; columns without a value keep the defaults.
PaperRecord FromRow(const db::Row& row);

// Loads one paper. False, with the reason, when it is missing or cannot be read.
bool Load(const QString& 编号, PaperRecord& out, QString* error = nullptr);
// The same, telling a missing paper from a failure: 1 loaded, 0 no such paper, -1 failure.
int Find(const QString& 编号, PaperRecord& out, QString* error = nullptr);

// Inserts a new paper (isNew) or updates the paper of that 编号, every column the editor writes
// (总分钟数 and 总得分数 stay as they are; an update leaves the nine question counts as stored,
// which the recounts keep), in one transaction. A new paper whose 编号 is taken, or an update of
// a paper that is no longer there, fails with the reason.
bool Save(const PaperRecord& p, bool isNew, QString* error = nullptr);

// Deletes the paper, its questions and the drawn test questions (考题库) taken from them, in one
// transaction: all of it or nothing. A user whose drawn test is left without questions has it
// closed (考题号 and 已用分钟 cleared); a user whose current paper it was has none afterwards.
// CurrentUser and CurrentPaper follow once the deletion is committed.
bool DeletePaperWithQuestions(const QString& 编号, QString* error = nullptr);
// The same in its two halves, for a deletion that runs on a worker's connection: the rows, in
// one transaction, with progress over the paper's questions (closedTests receives the users
// whose drawn test was closed); then, back on the windows' thread, the records in memory.
// A stop asked through progress before the commit undoes everything (false, with
// DeleteStoppedText); the commit itself does not stop, and progress says so while it runs.
inline const QString DeleteStoppedText = QStringLiteral("删除已停止");
inline const QString DeleteCommitText = QStringLiteral("正在写入删除的结果，这一步不能停止。");
bool DeletePaperRows(db::LocalDb& db, const QString& 编号, QStringList& closedTests, JobProgress* progress = nullptr,
                     QString* error = nullptr);
void ForgetDeletedPaper(const QString& 编号, const QStringList& closedTests);

// The five classification columns a code can be copied into, by the buttons' index 1 to 5:
// 位置, 阶段, 类别, 性质, 难度; "" for any other index.
QString CodeColumn(int index);
// Sets that column of every question of the paper to code, on the caller's connection (a
// worker's), in one transaction, with progress (when given) over the paper's questions. The
// number of questions changed; -1 on failure or for an unknown index.
int CopyCodeToQuestions(db::LocalDb& db, const QString& 编号, int index, const QString& code,
                        JobProgress* progress = nullptr, QString* error = nullptr);

// ---- What the shared operations ask of the papers (KvoLocal calls these) ----

// 编号, 名称 and 总题数 of every paper in 排序, 编号 order, for the choosing lists; the result
// carries the reason of a failure.
db::Rows ChoiceRows(db::Db& db);
// The paper's 用户号 and 审核日期 as stored (Null when the column is); false, with the reason,
// when there is no such paper or on failure.
bool LoadOwner(const QString& 编号, db::Value& out, QString* error = nullptr);
bool LoadReviewDate(const QString& 编号, db::Value& out, QString* error = nullptr);
// Writes the paper's nine question counts, counted from its 总题库 rows, into its row: within
// the caller's transaction when one is open (the import's: its new questions are counted when
// they are committed, with no second commit), else in one of its own. True also when there is
// no such paper (nothing changes).
bool Recount(db::Db& db, const QString& 编号, QString* error = nullptr);
// Recounts every paper with a number, on the connection given (a thread pool's work, which the
// caller may stop, or KvoBiaoZhun::LocalCall), a batch of papers at a time in 编号 order: a batch
// holds the write lock only to write the papers whose counts changed, in one short transaction,
// so another connection's write never waits for more than one batch. False, with the reason, on
// a failure or a stop (LocalDb::interrupt; RecountStoppedText): the batches before it stay
// written, the papers after it keep their counts as they were.
inline const QString RecountStoppedText = QStringLiteral("试卷题数的统计已停止");
bool RecountAll(db::Db& db, QString* error = nullptr);
// Tests: RecountAll takes papers papers a batch (0: its own size) and calls step on its thread
// once each batch's counts are read (Read, nothing of the batch written yet) and once each batch
// but the last is written (Written); an empty function: none.
enum class RecountStep { Read, Written };
void SetRecountSteps(int papers, std::function<void(RecountStep)> step);
// Papers owned by the user, on the connection given (a thread pool's work, or
// KvoBiaoZhun::LocalCall); -1 on failure.
int CountOwnedBy(db::Db& db, const QString& userId, QString* error = nullptr);

// The hand-over of one user's papers to another, on the caller's connection and inside its
// transaction; rows changed, -1 on failure (the reason in db.lastError()).
qint64 AssignOwner(db::Db& db, const QString& from, const QString& to);
// The papers a hand-over from the user changes (owned by from, or numbered with from at the
// start), read before it; -1 on failure.
qint64 CountHandedOver(db::Db& db, const QString& from);
// Paper numbers that begin with from get every from in them replaced by to, and so does every
// user's current paper (用户表.试卷号) that named one of them.
qint64 RekeyNumbers(db::Db& db, const QString& from, const QString& to);

// ---- The exchange's reads and writes of the papers ----

// The paper's columns that the upload sends; no row when there is none.
db::Rows LoadForUpload(db::Db& db, const QString& 编号);
// The paper's 用户号 and 审核日期 as stored, for the download's question whether the paper is held
// here and how new it is; no row when there is none (not a failure: a first download finds none).
db::Rows LoadHeldState(db::Db& db, const QString& 编号);
// Adds 1 to the paper's 上传数; false, with the reason, when there is no such paper or on failure.
bool CountUploadAttempt(db::Db& db, const QString& 编号, QString* error = nullptr);
// The upload window's list: the papers (all, or the user's) with the names of their codes.
db::Rows UploadList(db::Db& db, bool allPapers, const QString& userId);
// Papers that are neither the user's nor the stand-alone user's: the downloaded ones; -1 on failure.
int CountOthers(db::Db& db, const QString& userId);
// The columns a downloaded paper brings.
const QStringList& DownloadColumns();
// Writes a downloaded paper on the caller's connection, inside its transaction: values are
// those of DownloadColumns in order. An existing paper keeps its 排序, its dates and the columns
// outside the list; a new one (added true) starts with 排序 0, no uploads or downloads, today's
// dates and no minutes or points.
bool SaveDownloaded(db::Db& db, const QString& 编号, const db::Params& values, bool& added, QString* error = nullptr);

// ---- Queries and counts the other modules ask for ----

// The query of the papers whose 编号 begins with stem (compared exactly), and of the paper with
// this number, for a module that counts them with its own message on failure.
db::Clause WithNumberPrefix(const QString& stem);
db::Clause WithNumber(const QString& 编号);
// Papers that condition (with or without its WHERE; empty for all) selects, on the caller's
// connection; -1, with the reason, on failure.
int Count(db::Db& db, const db::Clause& condition, QString* error = nullptr);

}  // namespace KvoPaperStore
