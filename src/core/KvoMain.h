// The state every window shares: the current user and paper, the classification lists,
// the program's folders and files, the hand-over values between windows, and the small
// rules that go with them. One instance of each record lives for the whole run.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include "core/db/Db.h"

#include <functional>

struct PaperRecord;

namespace KvoMain {

// The date that marks "not set" in the shared records.
inline QDate DateNotSet() { return QDate(2010, 1, 1); }
inline QDateTime DateTimeNotSet() { return QDateTime(DateNotSet(), QTime(0, 0)); }

// The current user's 用户表 row in memory, plus the names of its five codes.
struct UserRecord {
    QString 用户号;
    QString 密码;
    int 信誉度 = 1;
    QString 位关联;
    QString 位置, 阶段, 类别, 性质, 难度;
    QString 位置名称, 阶段名称, 类别名称, 性质名称, 难度名称;
    int 排序 = 0;
    int 考题数 = 100;
    int 考试分钟 = 90;
    int 已用分钟 = 0;
    int 背景色 = 0;
    QString 试卷号;
    QString 考题号;
    QString 总题号;
    float 得分选项 = 0.0f;
};

// The same user's row as last read from the server.
struct RemoteUserRecord {
    QString 用户号;
    QString 密码;
    int 信誉度 = 0;
    QString 位关联;
    QString 位置, 阶段, 类别, 性质, 难度;
    double 虚拟金 = 0.0;
    double 积分数 = 0.0;
    QDateTime 加入日期 = DateTimeNotSet();
    QDateTime 登录日期 = DateTimeNotSet();
};

// One 试卷库 row (core/PaperRecord.h, beside its store).
using PaperRecord = ::PaperRecord;

// One classification list: parallel arrays, indices 0 to count - 1, count at least 1 once loaded.
struct ClassificationList {
    int count = 0;
    QStringList 编号;
    QStringList 名称;
    QStringList 父关联;
    QVector<int> 子计数;
    // Sizes the arrays to n entries (at least 1), every text empty and every count 0.
    void resize(int n);
};

// The records.
extern UserRecord CurrentUser;
extern RemoteUserRecord RemoteUser;
extern PaperRecord CurrentPaper;
extern ClassificationList RegionList, StageList, CategoryList, QuestionTypeList, DifficultyList;
// The lists by their number in the pickers: 1 region, 2 stage, 3 category, 4 question type,
// anything else difficulty.
const ClassificationList& ClassificationListOf(int k);

// Folders and files, set by SetProgramFolder. Folders end with "/".
extern QString ProgramFolder;
extern QString QuestionPictureFolder;
extern QString ExamPictureFolder;
extern QString TempPictureFile1;
extern QString TempPictureFile2;
extern QString DatabaseFile;
// The compacted copy that compaction writes beside the database file before it replaces it.
inline const QString CompactionCopyName = QStringLiteral("TempOld.mdb");
extern QString DatabasePassword;
extern QString HelpFile;

// Values a window sets just before it shows another.
extern QString EditQuestionId;
extern QString EditPaperId;
extern QString OpenMode;

// The selection the study buttons hand to the study view: the questions of 总题库 that
// where selects (an empty clause: all), in the order of orderBy (empty: the table's order).
struct StudyQueryType {
    db::Clause where;  // a complete where clause ("WHERE ..."), or empty
    QString orderBy;   // the ORDER BY list, without the words, or empty
    // The random study: the view reads the keys once and shuffles them, a fresh order for
    // each view that stays while it is open; orderBy is then not used.
    bool shuffled = false;
    // The count of the selection the home window has just taken, which the view uses (and
    // resets to -1) instead of counting again; -1 when not known.
    int rows = -1;
    // The full SELECT of the study columns (without an order when shuffled).
    db::Clause select() const;
};
// The columns the study view reads, in its order.
extern const QString StudyColumns;
extern StudyQueryType StudyQuery;
extern QString StudyTitle;

// The program's version as a decimal: major, a point, then minor and revision digits.
extern float ProgramVersion;

// The user without a remote account, current at start-up.
inline const QString StandaloneUserId = QStringLiteral("单机用户");
// The built-in administrators (settings with documented defaults).
QString SuperAdminId();
QString AdminId();
// The user is one of the two built-in administrators (windows add their own level rules).
bool IsAdministrator(const QString& userId);

// Sets ProgramFolder (trimmed, one trailing "/") and every path made from it, the
// database file with its key, and the local connection text.
void SetProgramFolder(const QString& folder);

void ResetCurrentUser();
void ResetCurrentPaper();
// The shared records in memory as start-up leaves them before it reads anything: the remote
// state and user, the examinee and exam category, CurrentUser, CurrentPaper, the paper list,
// the hand-over values, the study query and title, and the record numbers handed out. Reads
// no file; the lists and scores are loaded by their own operations.
void ResetSharedState();

// How start-up ended.
enum class StartResult { Started, SecondCopy, DatabaseDamaged };

// The start-up sequence: refuses a second copy running from the same program folder, sets
// the folders and files, resets the shared records, loads the stand-alone user, the version
// record, the remote connection texts and the five lists, then calls showHomeWindow.
// On the two failures it shows its message and returns without calling showHomeWindow.
StartResult Main(const QString& programFolder, const std::function<void()>& showHomeWindow);
// The lock file that marks a copy running from that program folder: in the user's own
// runtime folder, so one user's crashed run never locks out another user.
QString InstanceLockPath(const QString& programFolder);
// Whether the run before this one left its lock behind (it did not end cleanly); start-up
// then checks every page of the database file.
bool LastRunEndedUncleanly();
// Gives up the lock that marks this copy as running (the program ends; tests start again).
void ReleaseInstanceLock();

// The message that the database file is damaged or missing, naming its full path.
QString DamagedDatabaseMessage();
// Tells the user once per run that a write they rely on (answer counts, settings) failed;
// says nothing when start-up already said that the file or folder cannot be written, or the
// file was found damaged.
void ReportFailedWrite();
// Whether the program folder and the database file can be written (tried, not guessed).
bool ProgramFolderWritable();

// Opens a file or a web address with the desktop's opener: http, https and local files
// only; anything else is refused (false).
bool OpenDocument(const QString& target);

}  // namespace KvoMain

// The record of CurrentPaper, for every user of this header.
#include "core/PaperRecord.h"
