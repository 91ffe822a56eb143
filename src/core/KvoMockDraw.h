// A new local mock test as the settings window makes it: the balance of the counts per type
// group, and the drawing of the questions in one transaction, read here from start to end. No window: the settings
// window maps its boxes to these values and tells the user what the result says.
#pragma once

#include "core/db/Db.h"

#include <QStringList>
#include <QVector>

namespace db {
class LocalDb;
}

namespace KvoMockDraw {

// The mock-test size and its counts per type group. 单选题数 counts true/false and single
// choice together.
struct TypeCounts {
    int 考题数 = 0;
    int 单选题数 = 0;
    int 多选题数 = 0;
    int 填空题数 = 0;
    int 解答题数 = 0;
    bool operator==(const TypeCounts&) const = default;
};

// Brings the four counts into balance with the size after one of them changed: changed is
// 0 for the size (and a save), 1 single, 2 multiple, 3 fill-in, 4 worked problems. The
// size is limited to 5..120 (below 5 it becomes 100), the changed count is kept but not
// above the size, the others are cut in the order single, multiple, fill-in, worked to
// what the size leaves, and one count takes the rest: multiple after a change of single,
// fill-in after multiple, worked after fill-in, single otherwise.
TypeCounts BalanceTypeCounts(TypeCounts counts, int changed);

// The four type groups in the order they are drawn: true/false and single choice, multiple
// choice, fill-in, worked problems, each as its 性质 codes. Knowledge items and the
// study-only picture types are never drawn.
inline constexpr int GroupCount = 4;
const QStringList& GroupTypes(int group);
// The group's name in messages ("单选题" ...).
QString GroupName(int group);

// The study range and mock-test settings of a user's 用户表 row as the settings window edits
// them. A column without a value reads as Null; the window applies the defaults and limits.
struct Settings {
    db::Value 位置, 阶段, 类别, 试卷号;
    db::Value 考题数, 考试分钟, 单选题数, 多选题数, 填空题数, 解答题数;
    db::Value 单选得分, 多选得分, 填空得分, 解答得分, 得分来源, 得分选项;
};

// Reads the user's settings: 1 when read, 0 when there is no such user, -1 on failure.
int LoadSettings(const QString& userId, Settings& out, QString* error = nullptr);
// Writes them into the user's row, with 判断题数 0 and 判断得分 1 (true/false questions are
// drawn and scored with single choice). True when the user's row took them.
bool SaveSettings(const QString& userId, const Settings& settings, QString* error = nullptr);

// How the drawing of a new mock test ended.
enum class DrawResult {
    Drawn,
    Busy,
    RangeEmpty,
    RangeUnreadable,
    ClearFailed,
    GroupFailed,
    NothingDrawn,
    ScoresFailed,
    CommitFailed
};
// What the drawing of a new mock test answers: how it ended, the group whose draw failed
// (GroupFailed; else -1) and the reason of any result but Drawn.
struct DrawOutcome {
    DrawResult result = DrawResult::Drawn;
    int failedGroup = -1;
    QString error;
};

// Replaces the current user's mock test in one transaction (all of it or nothing): checks
// that the range has a question, clears the old test, draws each group's count at random
// from the range, sets the points of each group (scores: one per group, or none to keep the
// questions' own) and marks the test open. CurrentUser follows only after the commit.
DrawOutcome DrawNewTest(const db::Clause& filter, const TypeCounts& counts, const QVector<float>& scores);

// The new test of the settings window: its settings are saved first, and only the counts saved
// then are drawn (a draw without a save keeps the old test).
class NewTest {
public:
    // SaveSettings; the counts saved are those the next draw takes.
    bool save(const QString& userId, const Settings& settings, QString* error = nullptr);
    // DrawNewTest of the range filter selects (the user's as saved) with the counts last saved.
    DrawOutcome draw(const db::Clause& filter, const QVector<float>& scores) const {
        return DrawNewTest(filter, m_saved, scores);
    }

private:
    TypeCounts m_saved;
};

// One type group of a mock test: the 性质 values it takes and how many questions it wants.
struct MockTestGroup {
    QStringList types;
    int count = 0;
};
// Draws a new mock test for the current user on a connection the caller holds, inside the
// caller's transaction: for each group in turn, up to its count (clamped to 0..120) of the
// questions that filter selects and whose 性质 is one of the group's, chosen uniformly at
// random at the moment of the draw (KvoQuestionStore::SampleGroups: from the whole bank through
// its kind index, else through the row ids, never reading a large range whole), and copied by
// KvoLocal::DrawMockTestQuestionsFrom; then the test is marked open (已用分钟 0, 考题号
// "模拟考试"). No 随机数 is rewritten: a refill would rewrite every question of the range. A
// type named by two groups goes to the first. Leaves
// CurrentUser alone. The number of questions drawn; -1 on failure, with failedGroup (when
// given) set to the index of the group whose copy failed, or -1 when choosing or marking
// failed.
int DrawMockTestGroups(db::LocalDb& db, const db::Clause& filter, const QVector<MockTestGroup>& groups,
                       int* failedGroup = nullptr);

// Whether the current user has drawn questions waiting in 考题库; false on failure.
bool HasDrawnTest(QString* error = nullptr);

}  // namespace KvoMockDraw
