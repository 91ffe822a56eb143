/*
 * Builds and saves the settings of a local mock test and draws its questions. BalanceTypeCounts
 * keeps the four per-group counts summing to the test size, and GroupTypes maps each group index
 * to the 性质 codes it draws. DrawNewTest checks the range and clears the old test inside one
 * transaction. DrawMockTestGroups then samples every group first and copies each group's chosen
 * rows. Scores are set per group, and CurrentUser is updated only after the commit. LoadSettings
 * and SaveSettings share kSettingsColumns, so the SELECT column order and the saved value order
 * come from one list.
 */
#include "core/KvoMockDraw.h"

#include "core/KvoBiaoZhun.h"
#include "core/KvoExamQuestionStore.h"
#include "core/KvoGeShi.h"
#include "core/KvoLocal.h"
#include "core/KvoQuestionStore.h"
#include "core/KvoUserStore.h"
#include "core/StoreLog.h"
#include "core/KvoMainRecords.h"
#include "core/db/Clause.h"

#include <algorithm>

namespace KvoMockDraw {

using KvoMain::CurrentUser;

namespace {

constexpr StoreLog::Reporter fail("KvoMockDraw");

// Turns each type enum into its decimal number as text, the form in which the 性质 IN condition
// receives the codes.
QStringList codes(std::initializer_list<KvoGeShi::QuestionType> types) {
    QStringList out;
    for (const KvoGeShi::QuestionType t : types) out << QString::number(static_cast<int>(t));
    return out;
}

// The condition "性质 IN (...)" of a type group.
db::Clause groupCondition(int group) { return db::In(QStringLiteral("性质"), GroupTypes(group)); }

}  // namespace

const QStringList& GroupTypes(int group) {
    using namespace KvoGeShi;
    // Built once on the first call and shared by every later call, which is why a reference can be
    // returned.
    static const QStringList groups[GroupCount] = {
        codes({TrueFalse, SingleOfFive, SingleOfFour, SingleOfFivePicture, SingleOfFourPicture}),
        codes({MultipleOfFive, MultipleOfFour, MultipleOfFivePicture, MultipleOfFourPicture}),
        codes({FillIn}),
        codes({WorkedProblem}),
    };
    // An index outside 0..3 is clamped, so -1 gives the first group and 7 the last, instead of
    // reading past the array.
    return groups[std::clamp(group, 0, GroupCount - 1)];
}

QString GroupName(int group) {
    static const char* const names[GroupCount] = {"单选题", "多选题", "填空题", "解答题"};
    // Clamped the same way as GroupTypes, so a bad index names the nearest group.
    return QString::fromUtf8(names[std::clamp(group, 0, GroupCount - 1)]);
}

TypeCounts BalanceTypeCounts(TypeCounts c, int changed) {
    int& total = c.考题数;
    // A size below 5 is treated as unset and becomes 100; above 120 it is cut to 120, so total
    // stays in 5..120 from here on.
    if (total < 5) total = 100;
    if (total > 120) total = 120;
    // Pointers into the copy c let the loops below treat the four counts by index 0..3, in the
    // fixed order single, multiple, fill-in, worked.
    int* counts[4] = {&c.单选题数, &c.多选题数, &c.填空题数, &c.解答题数};
    for (int* n : counts) *n = std::max(*n, 0);

    // The changed count leads; a size change (0) or any value outside 1..4 lets single choice
    // lead.
    const int lead = changed >= 1 && changed <= 4 ? changed - 1 : 0;
    // A leading count that fills the test takes it whole and zeroes the others; e.g. size 20 with
    // single at 25 becomes 20, 0, 0, 0.
    if (*counts[lead] >= total) {
        *counts[lead] = total;
        for (int i = 0; i < 4; ++i)
            if (i != lead) *counts[i] = 0;
    }
    // The others, in their order, get what the size leaves after the leading count and the
    // counts cut before them.
    int left = total - *counts[lead];
    // Example: size 50 after single changed to 30, with the others at 30, 10 and 5. left is 20, so
    // multiple becomes 20, and fill-in and worked become 0.
    for (int i = 0; i < 4; ++i) {
        if (i == lead) continue;
        *counts[i] = std::min(*counts[i], left);
        left -= *counts[i];
    }
    // One count takes the rest, whatever it was.
    static const int restTaker[5] = {0, 1, 2, 3, 0};
    // Index 4 maps back to single, so a change of worked hands the remainder to single, as a size
    // change also does.
    const int rest = restTaker[changed >= 1 && changed <= 4 ? changed : 0];
    int others = 0;
    // Only the rest taker is recomputed, so the four counts sum to total exactly. Example: size 50
    // with single 10 and the others 5 each, after a change of single, gives multiple 50 - 20 = 30.
    for (int i = 0; i < 4; ++i)
        if (i != rest) others += *counts[i];
    *counts[rest] = total - others;
    return c;
}

namespace {

QString openFailure(const db::LocalDb& db) { return StoreLog::OpenFailure(db); }

// The four type groups with the counts wanted of each.
QVector<MockTestGroup> groupsOf(const TypeCounts& counts) {
    // The order must match GroupTypes: single, multiple, fill-in, worked.
    const int wanted[GroupCount] = {counts.单选题数, counts.多选题数, counts.填空题数, counts.解答题数};
    QVector<MockTestGroup> groups;
    for (int g = 0; g < GroupCount; ++g) groups.push_back({GroupTypes(g), wanted[g]});
    return groups;
}

// The groups as the choice asks for them: each count clamped to 0..120, a type named by two
// groups given to the first, a group without types drawing nothing.
QVector<KvoQuestionStore::SampleGroup> askedOf(const QVector<MockTestGroup>& groups) {
    QVector<KvoQuestionStore::SampleGroup> asked;
    QStringList taken;
    for (const MockTestGroup& g : groups) {
        const int wanted = std::clamp(g.count, 0, 120);
        KvoQuestionStore::SampleGroup s{{}, wanted};
        for (const QString& t : g.types)
            if (wanted > 0 && !taken.contains(t)) s.types << t;
        // A group wanting nothing claims no types, so a later group may still take them; a group
        // wanting some claims its whole list.
        if (wanted > 0) taken += g.types;
        if (s.types.isEmpty()) s.count = 0;
        // Pushed even when empty, so asked, and the chosen rows built from it, keep one entry per
        // group at the same index as groups.
        asked.push_back(s);
    }
    return asked;
}

}  // namespace

int DrawMockTestGroups(db::LocalDb& db, const db::Clause& filter, const QVector<MockTestGroup>& groups,
                       int* failedGroup) {
    // Reset first, so the caller sees -1 unless a copy step fails.
    if (failedGroup) *failedGroup = -1;
    const db::Clause range = db::BareCondition(filter);
    // Every group's questions chosen at random first; each group's draw then copies exactly
    // those.
    QVector<KvoQuestionStore::SampledRows> chosen;
    // A sampling failure returns before any row is copied and leaves failedGroup at -1.
    if (!KvoQuestionStore::SampleGroups(db, range, askedOf(groups), chosen)) return -1;
    int total = 0;
    for (int g = 0; g < groups.size(); ++g) {
        if (chosen[g].count == 0) continue;
        if (!KvoLocal::DrawMockTestQuestionsFrom(db, chosen[g].from, chosen[g].count)) {
            if (failedGroup) *failedGroup = g;
            return -1;
        }
        // total sums the counts SampleGroups chose, which is what the function returns.
        total += chosen[g].count;
    }
    // A marking failure returns -1 with failedGroup still -1, after rows were already copied in
    // the caller's transaction.
    if (KvoUserStore::MarkTest(db, CurrentUser.用户号.trimmed(), KvoLocal::MockTestId) < 0) return -1;
    return total;
}

DrawOutcome DrawNewTest(const db::Clause& filter, const TypeCounts& counts, const QVector<float>& scores) {
    DrawOutcome outcome;
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    // Every early exit goes through ended, which records the reason in outcome.error and returns a
    // copy of outcome with the given result, leaving tx uncommitted.
    auto ended = [&](DrawResult result, const QString& why) {
        fail(&outcome.error, why);
        outcome.result = result;
        return outcome;
    };
    if (!db.isOpen()) return ended(DrawResult::Busy, openFailure(db));
    // One transaction: a test is replaced completely or not at all.
    db::Transaction tx(db);
    if (!tx.active()) return ended(DrawResult::Busy, db.lastError());

    QString why;
    // Checked before clearing, so an empty or unreadable range returns while the old test is still
    // in place.
    const int any = KvoQuestionStore::AnyIn(db, filter, &why);
    if (any < 0) return ended(DrawResult::RangeUnreadable, why);
    if (any == 0) return ended(DrawResult::RangeEmpty, QStringLiteral("测试范围内没有试题。"));

    if (!KvoLocal::ClearMockTest(db)) return ended(DrawResult::ClearFailed, db.lastError());

    // The raw counts, used here only to choose a group to report when the draw fails.
    const int wanted[GroupCount] = {counts.单选题数, counts.多选题数, counts.填空题数, counts.解答题数};
    int failed = -1;
    if (DrawMockTestGroups(db, filter, groupsOf(counts), &failed) < 0) {
        // A failed choice is told as the first group that wanted questions.
        for (int g = 0; failed < 0 && g < GroupCount; ++g)
            if (wanted[g] > 0) failed = g;
        // Stays -1 when no group wanted any question.
        outcome.failedGroup = failed;
        return ended(DrawResult::GroupFailed, db.lastError());
    }

    const int drawn = KvoExamQuestionStore::CountTestOf(db, CurrentUser.用户号, &why);
    // A negative count reports CountTestOf's reason; zero drawn gets its own message.
    if (drawn <= 0) return ended(DrawResult::NothingDrawn, drawn < 0 ? why : QStringLiteral("没有抽到试题。"));

    // A scores list shorter than four leaves the later groups with the questions' own points, and
    // entries past the fourth are ignored.
    for (int g = 0; g < scores.size() && g < GroupCount; ++g) {
        // Limits the update to the current user's rows whose 性质 is one of group g's codes.
        const db::Clause rows =
            db::AndCondition({QStringLiteral("考试人 = ?"), {CurrentUser.用户号}}, groupCondition(g));
        if (!KvoLocal::SetMockTestScores(db, rows, scores[g])) return ended(DrawResult::ScoresFailed, db.lastError());
    }
    if (!tx.commit()) return ended(DrawResult::CommitFailed, db.lastError());
    // Changed only after a successful commit, so a failed draw leaves the used minutes and test id
    // as they were.
    CurrentUser.已用分钟 = 0;
    CurrentUser.考题号 = KvoLocal::MockTestId;
    return outcome;
}

namespace {
// The settings' columns in the order of their statements.
struct SettingsColumn {
    // Both the 用户表 column name and the key under which the value is read back from the row.
    const char* name;
    // Pointer to the Settings member this column fills or supplies.
    db::Value Settings::*field;
};
constexpr SettingsColumn kSettingsColumns[] = {
    {"位置", &Settings::位置},         {"阶段", &Settings::阶段},         {"类别", &Settings::类别},
    {"试卷号", &Settings::试卷号},     {"考题数", &Settings::考题数},     {"考试分钟", &Settings::考试分钟},
    {"单选题数", &Settings::单选题数}, {"多选题数", &Settings::多选题数}, {"填空题数", &Settings::填空题数},
    {"解答题数", &Settings::解答题数}, {"单选得分", &Settings::单选得分}, {"多选得分", &Settings::多选得分},
    {"填空得分", &Settings::填空得分}, {"解答得分", &Settings::解答得分}, {"得分来源", &Settings::得分来源},
    {"得分选项", &Settings::得分选项},
};
}  // namespace

int LoadSettings(const QString& userId, Settings& out, QString* error) {
    QStringList names;
    for (const SettingsColumn& c : kSettingsColumns) names << QString::fromUtf8(c.name);
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) {
        fail(error, openFailure(db));
        return -1;
    }
    const db::Rows r = db.query(QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) +
                                    QStringLiteral(" FROM 用户表 WHERE 用户号 = ? LIMIT 1"),
                                {userId});
    if (!r.ok()) {
        fail(error, r.error());
        return -1;
    }
    if (r.empty()) return 0;
    Settings s;
    for (const SettingsColumn& c : kSettingsColumns) s.*c.field = r[0][QString::fromUtf8(c.name)];
    // Filled into a local copy first, so out is unchanged when the result is 0 or -1.
    out = s;
    return 1;
}

bool SaveSettings(const QString& userId, const Settings& settings, QString* error) {
    // True/false questions are drawn and scored with single choice.
    QStringList columns;
    db::Params values;
    for (const SettingsColumn& c : kSettingsColumns) {
        columns << QString::fromUtf8(c.name);
        values.push_back(settings.*c.field);
    }
    // Appended after the table's columns, so values stays aligned with columns by position.
    columns << QStringLiteral("判断题数") << QStringLiteral("判断得分");
    values.push_back(0);
    values.push_back(1);
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) {
        fail(error, openFailure(db));
        return false;
    }
    const qint64 n = KvoUserStore::SetColumns(db, userId, columns, values);
    // A negative n reports the database error; any other count but 1 reports that the user row was
    // not found.
    if (n != 1) fail(error, n < 0 ? db.lastError() : QStringLiteral("没有用户 [") + userId + QStringLiteral("]。"));
    return n == 1;
}

bool NewTest::save(const QString& userId, const Settings& settings, QString* error) {
    if (!SaveSettings(userId, settings, error)) return false;
    // m_saved changes only after a successful save, so after a failed save the next draw uses the
    // counts saved before.
    m_saved = {settings.考题数.toInt(), settings.单选题数.toInt(), settings.多选题数.toInt(), settings.填空题数.toInt(),
               settings.解答题数.toInt()};
    return true;
}

// False both when nothing is drawn and on failure; only error tells the two apart.
bool HasDrawnTest(QString* error) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) {
        fail(error, openFailure(db));
        return false;
    }
    QString why;
    const int drawn = KvoExamQuestionStore::CountTestOf(db, CurrentUser.用户号, &why);
    if (drawn < 0) fail(error, why);
    return drawn > 0;
}

}  // namespace KvoMockDraw
