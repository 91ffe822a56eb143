// The study view's rules without a window: typed numbers, the cursor's condition, empty
// choices and the countdown caption.
#include "study/KvoKuanPing.h"

#include <gtest/gtest.h>

namespace {

// Each case pairs a text with the whole number expected from its leading number, rounded half to
// even: "2.5" gives 2, "3.5" gives 4 and ".5" gives 0. Leading blanks are skipped and "1e2" is
// read as 100, while "7easy" stops before the "e". Text with no leading number gives 0, and
// "99999" and "-99999" are clamped to 32767 and -32768.
TEST(KvoKuanPingTest, LeadingWholeNumberRoundsHalvesToEven) {
    const struct {
        QString text;
        int value;
    } cases[] = {
        {u"7"_qs, 7},     {u"7abc"_qs, 7},      {u"2.5"_qs, 2},         {u"3.5"_qs, 4},
        {u"-2"_qs, -2},   {u"0"_qs, 0},         {u"abc"_qs, 0},         {u""_qs, 0},
        {u"  12"_qs, 12}, {u"1e2"_qs, 100},     {u"7easy"_qs, 7},       {u".5"_qs, 0},
        {u"1.5"_qs, 2},   {u"99999"_qs, 32767}, {u"-99999"_qs, -32768}, {u"14 填空"_qs, 14},
    };
    // The input text is streamed with each failure so the failing case is named.
    for (const auto& c : cases) EXPECT_EQ(KvoKuanPing::LeadingWholeNumber(c.text), c.value) << c.text.toStdString();
}

TEST(KvoKuanPingTest, CursorTakesTheStudyQueryWithoutItsWhere) {
    // The filter carries its own WHERE keyword and one parameter. The plan must keep only the
    // condition after it, the same parameter, the study columns, the order and the row count of
    // 12.
    KvoMain::StudyQueryType query{{u"WHERE (试卷号 = ?)"_qs, {u"P1"_qs}}, u"试卷号, 排序, 发表号"_qs};
    query.rows = 12;
    const KvoStudyRange::Cursor::Plan plan = KvoKuanPing::StudyCursorPlan(query);
    EXPECT_EQ(plan.columns, KvoMain::StudyColumns);
    EXPECT_EQ(plan.filter.text, u"(试卷号 = ?)"_qs);
    EXPECT_EQ(plan.orderBy, u"试卷号, 排序, 发表号"_qs);
    EXPECT_FALSE(plan.shuffled);
    EXPECT_EQ(plan.count, 12);
    ASSERT_EQ(plan.filter.params.size(), 1u);
    EXPECT_EQ(plan.filter.params[0].toString(), u"P1"_qs);
    query.shuffled = true;
    EXPECT_TRUE(KvoKuanPing::StudyCursorPlan(query).shuffled);
    // Once shuffled, the plan carries no order of its own.
    EXPECT_EQ(KvoKuanPing::StudyCursorPlan(query).orderBy, QString()) << "the random order is the cursor's own";

    // The keyword is matched in any letter case and after leading blanks, even with no space
    // before the parenthesis.
    EXPECT_EQ(KvoKuanPing::ConditionOf(u"  where(位置 LIKE ?)"_qs), u"(位置 LIKE ?)"_qs);
    EXPECT_EQ(KvoKuanPing::ConditionOf(QString()), QString());
    // Only the word itself goes, not a column that begins with it.
    EXPECT_EQ(KvoKuanPing::ConditionOf(u"whereabouts = 1"_qs), u"whereabouts = 1"_qs);
}

TEST(KvoKuanPingTest, BlankChoicesAndCountdownCaption) {
    EXPECT_TRUE(KvoKuanPing::IsBlankChoice(QString()));
    EXPECT_TRUE(KvoKuanPing::IsBlankChoice(u"\r\n"_qs));
    // The ideographic space (U+3000) and the tab count as blank, as does the lone control
    // character in the next case; a "0" or a choice with any visible letter does not.
    EXPECT_TRUE(KvoKuanPing::IsBlankChoice(u" \u3000\t"_qs));
    EXPECT_TRUE(KvoKuanPing::IsBlankChoice(QString(QChar(8))));
    EXPECT_FALSE(KvoKuanPing::IsBlankChoice(u"0"_qs));
    EXPECT_FALSE(KvoKuanPing::IsBlankChoice(u" 甲"_qs));

    // The caption always shows one decimal, even for whole seconds, followed by a space and 秒.
    EXPECT_EQ(KvoKuanPing::SecondsCaption(60), u"60.0 秒"_qs);
    EXPECT_EQ(KvoKuanPing::SecondsCaption(9.5), u"9.5 秒"_qs);
    EXPECT_EQ(KvoKuanPing::SecondsCaption(0), u"0.0 秒"_qs);
}

}  // namespace
