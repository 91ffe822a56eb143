// Operations on the local database that every window shares: the record-rights test, the
// classification lists, counts and lookups, the answer counters, the mottos, the papers
// (list, current paper, recounts, the stand-alone user's hand-over, renumbering) and the
// mock test's data. The operations on 总题库, 试卷库, 考题库 and 用户表 are calls of their
// stores (KvoQuestionStore, KvoPaperStore, KvoExamQuestionStore, KvoUserStore); the drawing
// of a whole mock test is KvoMockDraw's.
//
// Every operation opens its own connection, does its work and closes it before it returns,
// on failure too. Values always travel as bound parameters. Where a caller hands over a
// condition it passes a db::Clause: program-written text with "?" placeholders and the
// values for them. A where clause may be given with or without its leading "WHERE"; an
// empty one selects every row. Changes of several rows or statements run in one
// transaction: they happen completely or not at all. The statements on 总题库 and 试卷库 are
// those of KvoQuestionStore and KvoPaperStore. An operation given an error text fills it
// with the reason of a failure, which the store-failure log (StoreLog) also records.
#pragma once

#include "core/KvoMainRecords.h"
#include "core/db/Db.h"

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

class QObject;
namespace Background {
template <typename Result>
class Read;
}

namespace db {
class LocalDb;
}

namespace KvoLocal {

// ---- Conditions for callers -------------------------------------------------------------

// "column LIKE ? ESCAPE '\'" matching the values that begin with prefix, taken literally:
// "%", "_" and "\" in the prefix match only themselves (like every LIKE, it ignores the case
// of ASCII letters). A column name that is not a plain name gives a condition that matches
// nothing.
db::Clause PrefixCondition(const QString& column, const QString& prefix);
// Joining and wrapping conditions: db::AndCondition, db::WhereText and db::BareCondition
// (core/db/Clause.h).

// ---- The study range and order -----------------------------------------------------------

// The condition of the study range without "WHERE": the current paper when one is set,
// otherwise the user's 位置, 阶段 and 类别 codes as prefixes; empty for the whole bank.
db::Clause BuildStudyFilter();
// The same for a paper and codes held elsewhere (a window's, before they are saved).
db::Clause StudyFilterOf(const QString& paper, const QString& 位置, const QString& 阶段, const QString& 类别);
// The range of the codes: each code that is not blank as a prefix of its column (位置, 阶段,
// 类别), joined with AND; empty when every code is blank.
db::Clause CodeRangeFilter(const QString& 位置, const QString& 阶段, const QString& 类别);
// "WHERE (" + filter + ")", or empty when the filter is empty.
db::Clause BuildStudyWhere();
// The ORDER BY list of a study order, given as its word or digit ("顺序" or "1" ...);
// empty for "----", "0" and any word outside the table.
QString BuildStudyOrder(const QString& word);
// The orders the home window's study buttons start, and the word each has in the table above
// and in the study view's title: "顺序", "难点", "随机".
enum class StudyOrder { Sequential, Difficult, Random };
QString StudyOrderWord(StudyOrder order);
// Gives every question that where selects a fresh random 随机数 in [0, 1), in one statement
// and one transaction. Rows refilled, 0 when none, -1 on failure. It rewrites every row it
// selects: the random study does not call it (its view shuffles the keys it reads instead),
// the random export of one paper does.
int RefillRandomNumbers(const db::Clause& where = {}, QString* error = nullptr);

// ---- Record rights ----------------------------------------------------------------------

// True when the owner (trimmed) is the current user, letter case ignored, or the current
// user is one of the built-in administrators, or has a level above 7. A Null owner matches
// nobody. Reads no database.
bool CanEditRecord(const db::Value& owner);

// ---- Classification lists ---------------------------------------------------------------

// Enabled rows (用否 set) of a list table (列位置, 列阶段, 列类别, 列性质 or 列难度); 0 on any
// failure.
int CountEnabledListRows(const QString& databaseFile, const QString& table, const QString& password);
// Fills the list's entries (as many as it is sized for) from the enabled rows in 排序 order.
// True when every entry was filled; on a failure the entries filled so far stay and the
// others stay empty.
bool LoadClassificationList(const QString& databaseFile, const QString& table, const QString& password,
                            KvoMain::ClassificationList& list);
// Start-up: counts the five lists (at least 1 each), sizes them, then fills them, from
// KvoMain::DatabaseFile. The fill results are not looked at: a missing or empty table leaves
// one empty entry.
void LoadAllClassificationLists();
// The 名称 of a code in one of the five list tables: "" when no row has the code or on
// failure, " " when the row's name is Null, empty or a single blank.
QString LookupListName(const QString& table, const QString& code);
// The same on a connection the caller holds.
QString LookupListName(db::LocalDb& db, const QString& table, const QString& code);

// ---- Counts, lookups, counters ----------------------------------------------------------

// Rows of a SELECT (with its bound values) on the local database; -1 on failure. It counts
// over the whole query.
int CountQueryRows(const db::Clause& query, QString* error = nullptr);
// The condition "a question has a picture" (图片 or 图片2 above a blank). Written alike in
// every count, so that the partial index of the questions with a picture serves it.
db::Clause PictureCondition();
// Whether a row of table has value in column; false also on failure or an unknown name.
bool RowExists(const QString& table, const QString& column, const db::Value& value);
// Sets 答题数 and 答对数 to 0 in the rows the condition selects, in one statement. False when
// no row was selected or on failure.
bool ResetAnswerCounts(const QString& table, const db::Clause& condition = {});
// Adds 1 to 答题数, and to 答对数 when right, of the one question; a counter without a value
// counts from 0. False when the question does not exist or on failure.
bool AddAnswerCount(const QString& databaseFile, const QString& password, const QString& table,
                    const QString& questionId, bool right);
// The motto numbered number; "" when there is none or on failure. The second form reads on a
// connection the caller opened (a work on the thread pool).
QString ReadMotto(int number);
// Nothing when the read failed (a file held too long by a long work): not the same as a
// row that is not there, which reads as an empty text.
std::optional<QString> ReadMotto(db::Db& db, int number);
// The motto of the present minute (Clock) as the home window shows it: the row numbered the
// minute plus 1, read on the thread pool with a connection of its own. A long work may hold the
// file for a while (a compaction, an import's commit), and the window never waits for it. One
// read at a time: asked again meanwhile, the row of the last asking is read once it has ended,
// and only that one is shown.
class MottoOfTheMinute {
public:
    MottoOfTheMinute();
    ~MottoOfTheMinute();

    // Where the motto goes: show(motto) on context's thread, until context is gone. A read that
    // failed (the file held past the wait) shows nothing: the line stays as it was.
    void whenRead(QObject* context, std::function<void(const QString&)> show);
    // Asks for the motto of the present minute.
    void ask();
    // True while a read is on its way.
    bool pending() const;

private:
    void read();

    std::unique_ptr<Background::Read<std::optional<QString>>> m_read;
    int m_wanted = 0;   // the row the last asking wants
    int m_reading = 0;  // the row of the read on its way
};

// ---- Papers -----------------------------------------------------------------------------

// All local papers for the choosing windows. Index 0 is the no-paper row ("", six pairs of
// full-width space and space, 0); 1 to count are the papers in 排序 order.
struct PaperListTable {
    int count = 0;
    QStringList 编号;
    QStringList 名称;
    QVector<int> 总题数;
};
extern PaperListTable PaperList;

// The name of the no-paper row.
QString NoPaperName();

// The choosing lists' table of KvoPaperStore::ChoiceRows: the no-paper row, then every paper;
// the no-paper row alone (count 0) when the rows carry a failure.
PaperListTable PaperListOf(const db::Rows& rows);
// Refills PaperList; returns the number of papers, 0 (and the no-paper row alone) on failure.
int LoadPaperList();
// A 试卷库 row (any of its columns) as a record; columns without a value keep the defaults.
KvoMain::PaperRecord PaperFromRow(const db::Row& row);
// Loads the paper (number trimmed of spaces) into CurrentPaper and makes it
// CurrentUser.试卷号. False for a blank number or a missing paper (CurrentUser.试卷号 then
// empty) and on failure (CurrentUser.试卷号 kept).
bool LoadCurrentPaper(const QString& paperNumber, QString* error = nullptr);
// The paper's 用户号; "" when there is none, it is Null, or on failure.
QString GetPaperOwner(const QString& paperNumber, QString* error = nullptr);
// The paper's 审核日期; 2000-01-01 when there is none, it is Null, or on failure.
QDateTime GetPaperReviewDate(const QString& paperNumber, QString* error = nullptr);
// Writes the paper's nine question counts into its 试卷库 row. True also when there is no
// such paper (nothing changes).
bool RecountPaper(const QString& paperNumber, QString* error = nullptr);
// RecountPaper for every paper with a number, on the connection given, a batch of papers at a
// time (KvoPaperStore::RecountAll): another connection's write waits for one batch at most; a
// failure keeps the batches written before it.
bool RecountAllPapers(db::Db& db, QString* error = nullptr);
// RecountAllPapers on the program's pool (core/Background), on a connection of its own: a
// window starts it as it opens and waits for nothing of it, and writes while it runs (a write
// waits for one batch at most; a write that changes a paper's questions recounts that paper
// itself). stop() ends one still on its way: the batches written stay, the next recount counts
// the rest; the destructor stops it too.
class PapersRecount {
public:
    PapersRecount();
    ~PapersRecount();

    // Where the end goes: done(true once every paper is counted, false when the recount failed)
    // on context's thread, for the recount started last, until context is gone.
    void whenDone(QObject* context, std::function<void(const bool&)> done);
    // Starts a recount; one still on its way is stopped first and answers no one.
    void start();
    // True while a recount is on its way.
    bool pending() const;
    // Stops a recount still on its way, which then answers no one.
    void stop();

private:
    std::unique_ptr<Background::Read<bool>> m_read;
};
// 试卷库 and 总题库 rows owned by the user; -1 on failure.
int CountUserPapers(const QString& userId, QString* error = nullptr);
int CountUserQuestions(const QString& userId, QString* error = nullptr);

// Hand-over of the stand-alone user's records to a registered user. A number that begins
// with "单机用户" gets every "单机用户" in it replaced by the user id. Each operation is one
// transaction; the re-keys also carry the rows that refer to the numbers they change
// (用户表.试卷号 with the paper numbers, 考题库.发表号 with the question numbers) and the
// records in memory (CurrentUser.试卷号, CurrentPaper, PaperList).
bool AssignStandalonePapers(const QString& userId);
// Papers re-keyed, -1 on failure.
int RekeyStandalonePaperNumbers(const QString& userId);
bool AssignStandaloneQuestions(const QString& userId);
// Questions whose paper number was re-keyed, -1 on failure.
int RekeyStandaloneQuestionPapers(const QString& userId);
// Questions re-keyed, -1 on failure.
int RekeyStandaloneQuestionNumbers(const QString& userId);
// What the hand-over changed: the papers and questions it changed (a new owner, a new number or
// both), those of them re-keyed (question papers for the questions), and whether the owners
// were assigned; -1 and false when it did not run or failed.
struct HandOverCounts {
    int papersChanged = -1;
    int papersRekeyed = -1;
    bool papersAssigned = false;
    int questionsChanged = -1;
    int questionsRekeyed = -1;
    bool questionsAssigned = false;
};
// The five steps above in one transaction: all of them or nothing. False for a blank user id
// or the stand-alone user itself, and on failure; counts (when given) says what changed.
bool HandOverStandaloneRecords(const QString& userId, HandOverCounts* counts = nullptr, QString* error = nullptr);

// 排序 of the paper's questions := 10, 20, 30 ... in the order of 排序 and 发表号, in one
// transaction. The number of questions, -1 on failure.
int RenumberPaperQuestions(const QString& paperNumber, QString* error = nullptr);

// ---- Mock test --------------------------------------------------------------------------

// The 考题号 of a drawn mock test that waits to be taken.
inline const QString MockTestId = QStringLiteral("模拟考试");

// Deletes the current user's 考题库 rows and marks no test open (已用分钟 0, 考题号 ""), in
// one transaction. CurrentUser follows only when the database did.
bool ClearMockTest(QString* error = nullptr);
// Copies up to count (clamped to 0..120) questions that filter selects from 总题库 into
// 考题库 for the current user, those with the lowest 随机数 (ties by 发表号), and marks the
// test open (已用分钟 0, 考题号 "模拟考试"), in one transaction. CurrentUser follows only
// when the database did.
bool DrawMockTestQuestions(const db::Clause& filter, int count);
// Sets 得分数 of the 考题库 rows the condition selects to score (its shortest decimal form).
bool SetMockTestScores(const db::Clause& condition, float score);
// Stores the test id as the current user's 考题号; CurrentUser follows on success.
bool SetCurrentTestId(const QString& testId, QString* error = nullptr);

// The same steps for the current user on a connection the caller holds, inside the caller's
// transaction. They leave CurrentUser alone: the caller sets 已用分钟 and 考题号 once its
// transaction has committed.
bool ClearMockTest(db::LocalDb& db);
bool DrawMockTestQuestions(db::LocalDb& db, const db::Clause& filter, int count);
// The same from a source of the drawn questions (KvoExamQuestionStore::CopyDrawnFrom).
bool DrawMockTestQuestionsFrom(db::LocalDb& db, const db::Clause& source, int count);
bool SetMockTestScores(db::LocalDb& db, const db::Clause& condition, float score);

}  // namespace KvoLocal
