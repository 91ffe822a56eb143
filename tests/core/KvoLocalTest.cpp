// Record rights, the classification lists, counts and lookups, answer counters and mottos.
#include "LocalFixture.h"

#include "core/Settings.h"
#include "core/db/Clause.h"

using KvoMain::CurrentUser;

namespace {

// Uses the shared fixture unchanged: a fresh seeded program folder for each test.
class KvoLocalTest : public LocalFixture {};

// ---- Record rights ----

TEST_F(KvoLocalTest, CanEditRecordByOwnerAdministratorOrLevel) {
    struct Case {
        const char* what;
        QString user;
        int level;
        db::Value owner;
        bool expected;
    };
    const QString super = Settings::superAdminId();
    const QString admin = Settings::adminId();
    // Per these cases, the owner matches after trimming and ignoring case, and level 8 may edit
    // any record, even one without an owner. The administrator ids have to match exactly, neither
    // case-folded nor trimmed.
    const Case cases[] = {
        {"own record, blanks and case differ", "abc", 1, " AbC ", true},
        {"someone else's record", "abc", 7, "xyz", false},
        {"missing owner at level 7", "abc", 7, db::Value(), false},
        {"missing owner at level 8", "abc", 8, db::Value(), true},
        {"any owner at level 8", "abc", 8, "xyz", true},
        {"super administrator", super, 0, "xyz", true},
        {"administrator", admin, 0, db::Value(), true},
        {"super administrator's id in other case", super.toUpper() == super ? super.toLower() : super.toUpper(), 1,
         "xyz", false},
        {"the user's id is not trimmed", "abc ", 1, "abc", false},
    };
    for (const Case& c : cases) {
        // CanEditRecord reads the global CurrentUser, so each case sets its id and level first.
        CurrentUser.用户号 = c.user;
        CurrentUser.信誉度 = c.level;
        EXPECT_EQ(KvoLocal::CanEditRecord(c.owner), c.expected) << c.what;
    }
}

// ---- Classification lists ----

TEST_F(KvoLocalTest, ListsLoadEnabledRowsInOrder) {
    // One region disabled, and 排序 reversed for two stages.
    run("UPDATE 列位置 SET 用否 = 0 WHERE 编号 = '0101'");
    // The stage with the largest 排序 moves to -1 and must now load first.
    run("UPDATE 列阶段 SET 排序 = -1 WHERE 排序 = (SELECT max(排序) FROM 列阶段)");
    const int regions = scalar("SELECT count(*) FROM 列位置 WHERE 用否 = 1").toInt();
    const QString firstStage = scalar("SELECT 编号 FROM 列阶段 WHERE 排序 = -1").toString();

    // Fills the KvoMain lists (regions, stages, question types, difficulties) from their tables,
    // taking only rows with 用否 = 1.
    KvoLocal::LoadAllClassificationLists();

    EXPECT_EQ(KvoMain::RegionList.count, regions);
    EXPECT_FALSE(KvoMain::RegionList.编号.contains("0101"));
    EXPECT_EQ(KvoMain::RegionList.编号[0], "01");
    EXPECT_EQ(KvoMain::RegionList.名称[0], "全国");
    // Region 01, 全国, holds 11 child regions, and the second loaded region's parent is 01.
    EXPECT_EQ(KvoMain::RegionList.子计数[0], 11);
    EXPECT_EQ(KvoMain::RegionList.父关联[1], "01");
    EXPECT_EQ(KvoMain::StageList.编号[0], firstStage);
    ASSERT_EQ(KvoMain::QuestionTypeList.count, 16);
    // Question type codes load as "0" to "15", in their 排序 order.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(KvoMain::QuestionTypeList.编号[i], QString::number(i));
    EXPECT_EQ(KvoMain::DifficultyList.count, 10);
}

TEST_F(KvoLocalTest, ListWithoutEnabledRowsOrTableHoldsOneEmptyEntry) {
    run("UPDATE 列难度 SET 用否 = 0");
    run("DROP TABLE 列阶段");
    // A stale entry in a larger list shows that the load replaces earlier contents rather than
    // keeping them.
    KvoMain::DifficultyList.resize(5);
    KvoMain::DifficultyList.编号[0] = "stale";

    KvoLocal::LoadAllClassificationLists();

    // A list whose table has no enabled rows, or no table at all, ends as one entry with every
    // field blank.
    for (const auto* list : {&KvoMain::DifficultyList, &KvoMain::StageList}) {
        ASSERT_EQ(list->count, 1);
        EXPECT_EQ(list->编号[0], "");
        EXPECT_EQ(list->名称[0], "");
        EXPECT_EQ(list->父关联[0], "");
        EXPECT_EQ(list->子计数[0], 0);
    }
    // The other lists load regardless.
    EXPECT_EQ(KvoMain::QuestionTypeList.count, 16);
    // The count is 0, never an error value, for a dropped table, a table with every row disabled,
    // or a wrong key.
    EXPECT_EQ(KvoLocal::CountEnabledListRows(KvoMain::DatabaseFile, "列阶段", KvoMain::DatabasePassword), 0);
    EXPECT_EQ(KvoLocal::CountEnabledListRows(KvoMain::DatabaseFile, "列难度", KvoMain::DatabasePassword), 0);
    EXPECT_EQ(KvoLocal::CountEnabledListRows(KvoMain::DatabaseFile, "列性质", "wrong key"), 0);
}

TEST_F(KvoLocalTest, LoadClassificationListKeepsWhatItFilledBeforeRunningOut) {
    run("UPDATE 列性质 SET 名称 = NULL WHERE 编号 = '3'");
    KvoMain::ClassificationList list;
    // 18 slots for 16 enabled rows: the load reports false once it runs out of rows. It still
    // keeps the 16 it filled and leaves slots 16 and 17 blank.
    list.resize(18);  // two more entries than enabled rows
    EXPECT_FALSE(KvoLocal::LoadClassificationList(KvoMain::DatabaseFile, "列性质", KvoMain::DatabasePassword, list));
    EXPECT_EQ(list.编号[15], "15");
    EXPECT_EQ(list.名称[3], "");  // a Null name reads as empty
    EXPECT_EQ(list.编号[16], "");
    EXPECT_EQ(list.编号[17], "");

    list.resize(16);
    // With the size matching the row count exactly, the load succeeds.
    EXPECT_TRUE(KvoLocal::LoadClassificationList(KvoMain::DatabaseFile, "列性质", KvoMain::DatabasePassword, list));
    // Not a list table: refused without touching the database.
    EXPECT_FALSE(KvoLocal::LoadClassificationList(KvoMain::DatabaseFile, "总题库", KvoMain::DatabasePassword, list));
}

TEST_F(KvoLocalTest, LookupListNameTellsBlankNameFromMissingCode) {
    // Rows with an empty, a blank and a Null name, plus a code and a name full of quotes and LIKE
    // wildcards.
    run("INSERT INTO 列类别 (排序, 编号, 名称, 用否) VALUES (1, 'e1', '', 1), (2, 'e2', ' ', 1), (3, 'e3', NULL, 1),"
        " (4, 'it''s', 'O''Brien \"Q\" 100%_', 1)");
    // A found code with an empty, blank or Null name returns one space, while a code not found
    // returns "". "it%" finding nothing shows the code is matched exactly, not as a pattern.
    const struct {
        const char* table;
        const char* code;
        QString expected;
    } cases[] = {
        {"列性质", "14", "填空题"},
        {"列类别", "e1", " "},
        {"列类别", "e2", " "},
        {"列类别", "e3", " "},
        {"列类别", "missing", ""},
        {"列类别", "", ""},
        {"列类别", "it's", "O'Brien \"Q\" 100%_"},
        {"列类别", "it%", ""},
        {"总题库", "14", ""},  // not a list table
    };
    for (const auto& c : cases)
        EXPECT_EQ(KvoLocal::LookupListName(c.table, c.code), c.expected) << c.table << " " << c.code;
}

// ---- Conditions ----

TEST_F(KvoLocalTest, PrefixConditionTakesWildcardsLiterally) {
    // Places with %, _, a backslash and quotes, each with a question of its own.
    for (const char* place : {"10%a", "100", "1_2", "1x2", "a\\b", "ab", "A_B", "it's\"x"})
        addQuestion({.发表号 = QString::fromUtf8(place) + "-q", .位置 = place});
    const struct {
        const char* prefix;
        QStringList expected;
    } cases[] = {
        {"10%", {"10%a"}},
        {"10", {"10%a", "100"}},
        {"1_", {"1_2"}},
        {"a\\", {"a\\b"}},
        {"A_", {"A_B"}},
        {"it's\"", {"it's\"x"}},
        {"", {"10%a", "100", "1_2", "1x2", "A_B", "a\\b", "ab", "it's\"x"}},
    };
    for (const auto& c : cases) {
        // The condition comes as SQL text plus bound values. "10%" must match 10%a but not 100,
        // and "1_" must match 1_2 but not 1x2. An empty prefix matches all eight, and A_B sorts
        // before a\b and ab under binary comparison.
        const db::Clause cond = KvoLocal::PrefixCondition("位置", c.prefix);
        QStringList got = column("SELECT 位置 FROM 总题库 WHERE " + cond.text + " ORDER BY 位置", cond.params);
        EXPECT_EQ(got, c.expected) << c.prefix;
    }
    // A column that is not a plain name matches nothing instead of reaching the SQL text.
    const db::Clause bad = KvoLocal::PrefixCondition("位置 OR 1=1 --", "");
    EXPECT_EQ(scalar("SELECT count(*) FROM 总题库 WHERE " + bad.text, bad.params).toInt(), 0);

    const db::Clause both = db::AndCondition(KvoLocal::PrefixCondition("位置", "1"), {"发表号 <> ?", {"100-q"}});
    EXPECT_EQ(column("SELECT 位置 FROM 总题库 WHERE " + both.text + " ORDER BY 位置", both.params),
              QStringList({"10%a", "1_2", "1x2"}));
    // Joining an empty condition returns the other one's text unchanged, with no added AND.
    EXPECT_EQ(db::AndCondition({}, {"x = ?", {1}}).text, "x = ?");
}

// ---- Counts and lookups ----

TEST_F(KvoLocalTest, CountQueryRowsCountsOnlyQueries) {
    // Codes "0" to "15" compared as text: only "6" to "9" are greater than "5", while "10" to "15"
    // are less, so 4.
    EXPECT_EQ(KvoLocal::CountQueryRows({"SELECT 编号 FROM 列性质 WHERE 编号 > ?", {"5"}}),
              4);  // "6" to "9": codes compare as text
    EXPECT_EQ(KvoLocal::CountQueryRows({"SELECT 编号 FROM 列性质 WHERE 编号 = ? ORDER BY 排序;", {"x"}}), 0);
    EXPECT_EQ(KvoLocal::CountQueryRows({"SELECT * FROM 没有的表", {}}), -1);
    EXPECT_EQ(KvoLocal::CountQueryRows({"SELECT 1 WHERE ? = 1", {}}), -1);  // a value missing
    EXPECT_EQ(KvoLocal::CountQueryRows({"DELETE FROM 列性质", {}}), -1);
    EXPECT_EQ(KvoLocal::CountQueryRows({"SELECT 1; DELETE FROM 列性质", {}}), -1);
    EXPECT_EQ(scalar("SELECT count(*) FROM 列性质").toInt(), 16);
}

TEST_F(KvoLocalTest, RowExistsMatchesTheValueExactly) {
    // The number holds a quote, a double quote and both LIKE wildcards, and is still found only by
    // exact match.
    addQuestion({.发表号 = "q'1\"%_"});
    addQuestion({.发表号 = "qx1"});
    EXPECT_TRUE(KvoLocal::RowExists("总题库", "发表号", "q'1\"%_"));
    EXPECT_TRUE(KvoLocal::RowExists("总题库", "发表号", "qx1"));
    EXPECT_FALSE(KvoLocal::RowExists("总题库", "发表号", "q_1"));
    EXPECT_FALSE(KvoLocal::RowExists("总题库", "发表号", "q%"));
    EXPECT_FALSE(KvoLocal::RowExists("总题库", "发表号", "' OR '1'='1"));
    // A column or table that is not a plain name is refused, whatever it would match as SQL.
    EXPECT_FALSE(KvoLocal::RowExists("总题库", "发表号 = 发表号 OR 发表号", "x"));
    EXPECT_FALSE(KvoLocal::RowExists("总题库 --", "发表号", "qx1"));
    EXPECT_FALSE(KvoLocal::RowExists("总题库", "没有的列", "qx1"));
    run("DROP TABLE 总题库");
    EXPECT_FALSE(KvoLocal::RowExists("总题库", "发表号", "qx1"));
}

// ---- Answer counters ----

TEST_F(KvoLocalTest, ResetAnswerCountsInTheRowsTheConditionSelects) {
    // p'1 and p_1 differ at one character, so the pattern-like value "p%" below selects neither.
    addQuestion({.发表号 = "a1", .试卷号 = "p'1", .答题数 = 5, .答对数 = 3});
    addQuestion({.发表号 = "a2", .试卷号 = "p'1", .答题数 = db::Value(), .答对数 = 2});
    addQuestion({.发表号 = "b1", .试卷号 = "p_1", .答题数 = 7, .答对数 = 7});

    // false when the condition selects no row.
    EXPECT_FALSE(KvoLocal::ResetAnswerCounts("总题库", {"试卷号 = ?", {"p%"}}));  // selects nothing
    // A clause starting with "Where" in mixed case and in parentheses is accepted. a1 and a2
    // become 0/0, including a2's Null 答题数.
    EXPECT_TRUE(KvoLocal::ResetAnswerCounts("总题库", {" Where ( 试卷号 = ? ) ", {"p'1"}}));
    EXPECT_EQ(column("SELECT 答题数 || '/' || 答对数 FROM 总题库 ORDER BY 发表号"), QStringList({"0/0", "0/0", "7/7"}));

    // A blank condition resets every question in the table.
    EXPECT_TRUE(KvoLocal::ResetAnswerCounts("总题库", {" ", {}}));  // blank: every question
    EXPECT_EQ(scalar("SELECT sum(答题数) + sum(答对数) FROM 总题库").toInt(), 0);

    // A table name carrying a second statement, a table without the counters, and an empty table
    // all return false.
    EXPECT_FALSE(KvoLocal::ResetAnswerCounts("总题库; DELETE FROM 总题库", {}));
    EXPECT_FALSE(KvoLocal::ResetAnswerCounts("列性质", {}));  // a table without the counters
    run("DELETE FROM 总题库");
    EXPECT_FALSE(KvoLocal::ResetAnswerCounts("总题库", {}));
}

TEST_F(KvoLocalTest, AddAnswerCountChangesTheOneQuestion) {
    // Null counters count as 0: Null/Null answered right becomes 1/1.
    const struct {
        db::Value asked, right;
        bool answeredRight;
        QString expected;
    } cases[] = {
        {3, 1, true, "4/2"},
        {3, 1, false, "4/1"},
        {db::Value(), db::Value(), true, "1/1"},
        {db::Value(), db::Value(), false, "1/0"},
    };
    for (const auto& c : cases) {
        run("DELETE FROM 总题库");
        addQuestion({.发表号 = "it's", .答题数 = c.asked, .答对数 = c.right});
        // The neighbouring number its must stay 9/9, showing the quote in it's is matched exactly.
        addQuestion({.发表号 = "its", .答题数 = 9, .答对数 = 9});
        EXPECT_TRUE(KvoLocal::AddAnswerCount(KvoMain::DatabaseFile, KvoMain::DatabasePassword, "总题库", "it's",
                                             c.answeredRight));
        EXPECT_EQ(column("SELECT 答题数 || '/' || 答对数 FROM 总题库 ORDER BY 发表号"),
                  QStringList({c.expected, "9/9"}));
    }
    // "it%" matches no number, so nothing is counted.
    EXPECT_FALSE(KvoLocal::AddAnswerCount(KvoMain::DatabaseFile, KvoMain::DatabasePassword, "总题库", "it%", true));
    EXPECT_FALSE(KvoLocal::AddAnswerCount(KvoMain::DatabaseFile, "wrong key", "总题库", "its", true));
    EXPECT_FALSE(KvoLocal::AddAnswerCount(KvoMain::DatabaseFile, KvoMain::DatabasePassword, "没有的表", "its", true));
    EXPECT_EQ(scalar("SELECT 答题数 FROM 总题库 WHERE 发表号 = 'its'").toInt(), 9);
}

TEST_F(KvoLocalTest, ReadMottoByNumber) {
    // Mottos are numbered 1 to 60. 0, 61, a Null motto and a dropped table all read as "".
    EXPECT_EQ(KvoLocal::ReadMotto(1), "学而时习之，不亦说乎？");
    EXPECT_EQ(KvoLocal::ReadMotto(60), "读万卷书，行万里路。");
    EXPECT_EQ(KvoLocal::ReadMotto(61), "");
    EXPECT_EQ(KvoLocal::ReadMotto(0), "");
    run("UPDATE 格言表 SET 格言 = NULL WHERE 编号 = 2");
    EXPECT_EQ(KvoLocal::ReadMotto(2), "");
    run("DROP TABLE 格言表");
    EXPECT_EQ(KvoLocal::ReadMotto(1), "");
}

}  // namespace
