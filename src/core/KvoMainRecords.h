// The state every window shares: the current user and paper, the classification lists,
// the program's folders and files, the hand-over values between windows, and the small
// rules that go with them. One instance of each record lives for the whole run. This is the
// part of KvoMain that every module may read; the start-up and reset that fill it are in
// KvoMain.h.
#pragma once

#include "core/PaperRecord.h"
#include "core/UserRecord.h"
#include "core/db/Db.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

namespace KvoMain {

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

// CurrentUser as the stand-alone user with nothing chosen; CurrentPaper empty.
void ResetCurrentUser();
void ResetCurrentPaper();

}  // namespace KvoMain
