// The store of the local question bank (总题库): every statement the editors, the study view
// and the test windows need on that table. No widgets.
//
// Each operation has one form. One that works on given questions takes the connection it works
// on (KvoBiaoZhun::OpenLocal for a single call, or one the caller keeps while it moves through
// many questions); one that acts on the bank as a whole opens the local database itself.
// Values always travel as bound parameters.
// Failures come back as false, with the reason in error when it is given.
#pragma once

#include "core/QuestionRecord.h"
#include "core/KvoBiaoZhun.h"  // LocalCall: the connection of a single call
#include "core/db/Db.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>
#include <vector>

class JobProgress;
namespace db {
class LocalDb;
}

namespace KvoQuestionStore {

// The select list of a QuestionRecord: every column but 位图, 位图2 and 随机数.
QString Columns();
// The columns the study view reads, in its order.
const QString& StudyColumns();
// The study view's statement: its columns of the questions that where (a whole where part,
// "" for all) selects, in orderBy order when it is not blank.
db::Clause StudySelect(const db::Clause& where, const QString& orderBy);
// A record from a row of any query on 总题库 (a join too): the columns the row holds are
// read, letter case ignored; missing and Null columns give the record's defaults.
QuestionRecord FromRow(const db::Row& row);

// Loads one question without its picture bytes. False, with the reason, when it is missing
// or cannot be read.
bool Load(db::Db& db, const QString& 发表号, QuestionRecord& out, QString* error = nullptr);
// The same question's row as stored (the columns of Columns()), Null values told apart.
bool LoadRow(db::Db& db, const QString& 发表号, db::Row& out, QString* error = nullptr);

// Whether a question with this number exists; false also on failure (with the reason).
bool Exists(db::Db& db, const QString& 发表号, QString* error = nullptr);

// Inserts or updates by 发表号, in one transaction: all of it or nothing. An update writes
// what an author may change (owner, level, dates, codes, order, paper, texts, key, seconds,
// score, review date, price) and leaves the counters (修改数, 答题数, 答对数, 上传数, 下载数,
// 评价数, 评价分) and the reports (报错人, 报错信息, 审核员, 评金员) as they are. An insert writes
// every field but 评价数 and 评价分. Neither touches the pictures: a picture's format and bytes
// change only together, through SavePicture and ClearPicture (an insert leaves both empty).
// A blank 发表号 is refused.
bool Save(db::Db& db, const QuestionRecord& q, QString* error = nullptr);

// Inserts a new question on a connection the caller holds, inside the caller's transaction
// when one is open (a run of imports saves many in one): every field as Save writes it on an
// insert. False, with the reason, when the number is blank or taken, or the insert fails.
bool Insert(db::Db& db, const QuestionRecord& q, QString* error = nullptr);

// Deletes the question, its picture bytes with it. False when there is no such question.
bool Remove(db::Db& db, const QString& 发表号, QString* error = nullptr);

// The two pictures of a question: 1 the question picture (图片, 位图), 2 the explanation
// picture (图片2, 位图2).
enum PictureSlot : int { QuestionPicture = 1, AnswerPicture = 2 };

// Writes a picture's format and bytes together, in one transaction: both or neither. False
// for a missing question, a blank format, an unknown slot or a failed write; the stored
// picture is then as it was. A caller that opens a connection for a picture gives it the
// pictures' timeout (db::LocalDb::kPictureTimeoutMs).
bool SavePicture(db::Db& db, const QString& 发表号, int slot, const QString& format, const QByteArray& bytes,
                 QString* error = nullptr);
// Empties a picture's format and bytes in one step. False for a missing question or an
// unknown slot.
bool ClearPicture(db::Db& db, const QString& 发表号, int slot, QString* error = nullptr);
// The stored bytes of a picture (empty when there are none). False for a missing question,
// an unknown slot or a failed read.
bool LoadPictureBytes(db::Db& db, const QString& 发表号, int slot, QByteArray& out, QString* error = nullptr);
// The same, telling no bytes (Null: nothing stored) from stored bytes: out is empty then.
bool LoadStoredPicture(db::Db& db, const QString& 发表号, int slot, std::optional<QByteArray>& out,
                       QString* error = nullptr);
// The bytes alone, as the picture files are stored and cleared: the format columns stay.
// Writes bytes into the slot's bytes column; false for a missing question or a failed write.
bool WritePictureBytes(db::Db& db, const QString& 发表号, int slot, const QByteArray& bytes, QString* error = nullptr);
// Empties the bytes of the question picture, the answer picture or both, in one statement.
bool ClearPictureBytes(db::Db& db, const QString& 发表号, bool question, bool answer, QString* error = nullptr);

// ---- What the shared operations ask of the bank (KvoLocal calls these) ----

// Gives every question that where (a whole where part, "" for all) selects a fresh random
// 随机数 in [0, 1), in one statement and one transaction. Rows refilled; -1 on failure.
int RefillRandomNumbers(const db::Clause& where, QString* error = nullptr);
// Questions owned by the user, on the connection given (a thread pool's work, or
// KvoBiaoZhun::LocalCall); -1 on failure.
int CountOwnedBy(db::Db& db, const QString& userId, QString* error = nullptr);
// 排序 of the paper's questions := 10, 20, 30 ... in the order of 排序 and 发表号, in one
// transaction. The number of questions; -1 on failure.
int RenumberInPaper(const QString& paperNumber, QString* error = nullptr);

// The hand-over of one user's questions to another, on the caller's connection and inside its
// transaction; rows changed, -1 on failure (the reason in db.lastError()). Numbers that begin
// with from get every from in them replaced by to.
qint64 AssignOwner(db::Db& db, const QString& from, const QString& to);
// The questions a hand-over from the user changes (owned by from, or with from at the start of
// their paper or question number), read before it; -1 on failure.
qint64 CountHandedOver(db::Db& db, const QString& from);
qint64 RekeyPaperNumbers(db::Db& db, const QString& from, const QString& to);
// 发表号, and the drawn test questions (考题库) that name them.
qint64 RekeyNumbers(db::Db& db, const QString& from, const QString& to);

// The paper's questions deleted, or one classification column (位置, 阶段, 类别, 性质 or 难度)
// of them set to value, on the caller's connection and inside its transaction. The rows are
// taken a chunk at a time, so that progress tells how many of the paper's questions are done.
// Rows changed, -1 on failure or for another column (the reason in db.lastError()), and -1
// when the user asked progress for a stop (seen between two chunks).
qint64 RemoveInPaper(db::Db& db, const QString& paperNumber, JobProgress* progress = nullptr);
qint64 SetCodeInPaper(db::Db& db, const QString& paperNumber, const QString& column, const QString& value,
                      JobProgress* progress = nullptr);

// ---- The exchange's reads and writes of the bank ----

// The 发表号 of the paper's questions in 排序, 发表号 order; false, with the reason, on failure.
bool NumbersInPaper(db::Db& db, const QString& paperNumber, QStringList& out, QString* error = nullptr);
// Questions of the paper; -1 on failure.
int CountInPaper(db::Db& db, const QString& paperNumber, QString* error = nullptr);
// A question as the upload sends it (its pictures' bytes with it): no row when there is none.
db::Rows LoadForUpload(db::Db& db, const QString& 发表号);
// Gives a question a new number, and the drawn test questions (考题库) that name it, in one
// transaction. False, with the reason, when there is no such question or a write fails.
bool Renumber(db::Db& db, const QString& from, const QString& to, QString* error = nullptr);
// The columns a downloaded question brings (every column but 发表号, the pictures' bytes,
// 答题数, 答对数 and 随机数).
const QStringList& DownloadColumns();
// Writes a downloaded question on the caller's connection, inside its transaction: values
// are those of DownloadColumns in order, then the two pictures' bytes (Null: none). An existing
// question is updated, another inserted (added true); the answer counters and 随机数 start at 0.
bool SaveDownloaded(db::Db& db, const QString& 发表号, const db::Params& values, bool& added, QString* error = nullptr);

// ---- Queries and counts the other modules ask for ----

// The query of the question with this number, and of the paper's questions (their 发表号),
// for a module that counts them with its own message on failure.
db::Clause WithNumber(const QString& 发表号);
db::Clause InPaper(const QString& paperNumber);
// Questions that condition (with or without its WHERE; empty for all) selects, on the caller's
// connection; -1, with the reason, on failure.
int Count(db::Db& db, const db::Clause& condition, QString* error = nullptr);
// 1 when condition selects a question, 0 when it selects none, -1 (with the reason) on failure.
int AnyIn(db::Db& db, const db::Clause& condition, QString* error = nullptr);
// Up to count questions that condition (with or without its WHERE; empty for all) selects,
// chosen uniformly at random and none twice, as their row ids in the order chosen; fewer when
// the condition selects fewer (all of them then, in a random order). A large range is sampled
// through the table's row ids: random ids are looked up until enough of them are selected, so
// the draw reads about count / (share of the bank selected) rows, not the range. A range too
// narrow for that (a paper, say) is read whole through its index and shuffled. Either way
// every selected question is equally likely. False, with the reason, on failure.
bool Sample(db::Db& db, const db::Clause& condition, int count, QVector<qint64>& out, QString* error = nullptr);
// The same for several groups of question types at once, in one pass of lookups: out[g] gets
// up to groups[g].count of the questions that condition selects and whose 性质 is one of the
// group's (a type named by two groups goes to the first; a group without types takes any
// question), each group a uniform choice of its own questions.
struct SampleGroup {
    QStringList types;
    int count = 0;
};
bool Sample(db::Db& db, const db::Clause& condition, const QVector<SampleGroup>& groups, QVector<QVector<qint64>>& out,
            QString* error = nullptr);
// "rowid IN (?, ...)" of the ids, for a statement on 总题库 after Sample.
db::Clause WithRowIds(const QVector<qint64>& ids);
// A group's choice as SampleGroups gives it: what follows FROM in a statement that reads the
// chosen questions (a table or join and its WHERE, with the columns 发表号, 性质, 答案, 答题秒数,
// 得分数 and 随机数), and how many they are.
struct SampledRows {
    db::Clause from;
    int count = 0;
};
// Sample's choice for several groups, each group's rows of the range and of its types: from the
// whole bank, when every group has its types, it is drawn through the kind index (below), a
// lookup of count random places whatever the size of the bank; else it is Sample's.
bool SampleGroups(db::Db& db, const db::Clause& condition, const QVector<SampleGroup>& groups,
                  QVector<SampledRows>& out, QString* error = nullptr);
// The kind index of the bank (抽题类, 抽题表): each kind's questions hold its places 1 to n
// without a gap, beside the columns a draw copies, kept so by triggers on every write of
// 总题库, whoever writes. A file made now has it; one made without it gets it here, filled
// from 总题库 on the caller's transaction. False, with the reason, on failure.
bool AddKindIndex(db::LocalDb& db, QString* error = nullptr);
// Whether the file has the kind index; nothing on failure.
std::optional<bool> HasKindIndex(db::Db& db, QString* error = nullptr);
// Sets 答题数 and 答对数 to 0 in the questions that condition selects (empty for all), in one
// statement. Questions reset; -1, with the reason, on failure.
int ResetAnswerCounts(const db::Clause& condition = {}, QString* error = nullptr);
// The table's name, for a recordset that writes the questions back (its statements are the
// recordset's own).
const QString& Table();

// ---- The study view's cursor over a range (KvoStudyRange) ----

// The columns (the order's, ending with rowid) of the questions that where (a whole where part,
// "" for all) selects, in the order orderBy (a total order ending with rowid).
QString KeysSelect(const QString& columns, const QString& where, const QString& orderBy);
// count(*) of the questions that where selects.
QString CountSelect(const QString& where);
// The row ids of the questions that where selects (the table's order).
QString RowIdsSelect(const QString& where);
// The least and the greatest row id of the table (Null, Null when it is empty), each one step
// down its b-tree.
QString RowIdBounds();
// The columns, and the row id under the name rowidAlias, of n questions given by their row
// ids (n "?" to bind).
QString RowsWithIds(const QString& columns, const QString& rowidAlias, int n);

// Adds 1 to 答题数, and to 答对数 when right, of the one question, on the caller's connection and
// inside its transaction; a counter without a value counts from 0. Rows changed, -1 on failure.
qint64 AddAnswerCount(db::Db& db, const QString& 发表号, bool right);

// ---- The import's and the export's reads of the bank ----

// The numbers of 总题库 from first to last (text order), added to out: the four-digit numbers
// of a paper that are taken. False, with the reason, on failure.
bool NumbersBetween(db::Db& db, const QString& first, const QString& last, QSet<QString>& out,
                    QString* error = nullptr);
// A question as the export lays it out, by its number, read on the caller's connection: 发表号,
// 性质, 问题, 选A to 选E, 答案 and 解答, the rich texts as their UTF-8 bytes (the same text once
// decoded, so that whoever lays it out decodes it, not the reader), then from
// ExportLayoutColumns on the columns of the extra list the caller names (program constants,
// never a user's text). An empty row when there is no such question; false on failure.
inline constexpr int ExportLayoutColumns = 10;
bool ReadForExport(db::LocalDb& db, const QString& 发表号, const QStringList& extra, std::vector<db::Value>& row);
// The paper's questions walked in the order of its index (排序, then 发表号): rowid, 排序 and
// 发表号 of each, to each (which answers false to stop). False on failure.
bool WalkPaperInOrder(db::LocalDb& db, const QString& paperNumber, const std::function<bool(std::vector<db::Value>&)>& each);
// rowid, 性质 and abs(性质) (as the engine works it out) of each of the paper's questions.
bool WalkPaperTypes(db::LocalDb& db, const QString& paperNumber, const std::function<bool(std::vector<db::Value>&)>& each);
// The select of columns (a list of the program's own) of the questions that selection (a where
// part and an order, with its values) chooses: for a statement that copies them elsewhere.
db::Clause SelectFor(const QString& columns, const db::Clause& selection);

}  // namespace KvoQuestionStore
