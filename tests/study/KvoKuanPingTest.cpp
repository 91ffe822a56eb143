// The study view's rules without a window: the answer check, typed numbers, the cursor's
// condition, empty choices and the countdown caption.
#include "study/KvoKuanPing.h"

#include <gtest/gtest.h>

namespace {

struct AnswerCase {
    const char* what;
    int type;
    QString given;
    QString key;
    bool right;
};

TEST(KvoKuanPingTest, AnswerAndKeyCompareInOneNormalForm) {
    const AnswerCase cases[] = {
        // Choice types: ticks are always A-E in order; the key may be stored any which way.
        {"single, same letter", 2, u"B"_qs, u"B"_qs, true},
        {"single, other letter", 3, u"A"_qs, u"B"_qs, false},
        {"single, lower-case key", 2, u"B"_qs, u"b"_qs, true},
        {"single, key with blanks", 4, u"C"_qs, u" C "_qs, true},
        {"true/false", 1, u"A"_qs, u"A"_qs, true},
        {"knowledge item", 0, u"E"_qs, u"E"_qs, true},
        {"multiple, key out of order", 8, u"AB"_qs, u"ba"_qs, true},
        {"multiple, key CA", 9, u"AC"_qs, u"CA"_qs, true},
        {"multiple, lower case", 10, u"AC"_qs, u"ac"_qs, true},
        {"multiple, blanks and commas", 11, u"ACD"_qs, u"A, C D"_qs, true},
        {"multiple, full-width letters", 12, u"BD"_qs, u"ＢＤ"_qs, true},
        {"multiple, doubled letter", 13, u"AC"_qs, u"AAC"_qs, true},
        {"multiple, one tick short", 8, u"A"_qs, u"AC"_qs, false},
        {"multiple, one tick too many", 8, u"ABC"_qs, u"AC"_qs, false},
        {"type outside 0-15 compares ticks", 16, u"A"_qs, u"a"_qs, true},
        // Typed answers: NormalizeAnswerText on both sides.
        {"fill-in, full-width digits, comma and blank", 14, u"１２，3"_qs, u"123"_qs, true},
        {"fill-in, key with inner blanks", 14, u"123"_qs, u"1 2 3"_qs, true},
        {"fill-in, key in full-width digits", 15, u"123"_qs, u"１２３"_qs, true},
        {"fill-in, line break typed", 14, u"12\r\n3"_qs, u"123"_qs, true},
        {"fill-in, letter case counts", 14, u"abc"_qs, u"ABC"_qs, false},
        {"fill-in, other text", 15, u"124"_qs, u"123"_qs, false},
        // A key without content is never answered right.
        {"empty key, nothing ticked", 2, u""_qs, u""_qs, false},
        {"blank key, nothing ticked", 8, u""_qs, u"   "_qs, false},
        {"key of no letters A-E", 3, u""_qs, u"X"_qs, false},
        {"empty key, nothing typed", 14, u""_qs, u""_qs, false},
        {"blank key, blanks typed", 15, u"  "_qs, u" , "_qs, false},
    };
    for (const AnswerCase& c : cases)
        EXPECT_EQ(KvoKuanPing::IsRightAnswer(c.type, c.given, c.key), c.right) << c.what;
}

TEST(KvoKuanPingTest, ChoiceFormKeepsLettersAToEOnceInOrder) {
    EXPECT_EQ(KvoKuanPing::ChoiceAnswerForm(u"eDcbA"_qs), u"ABCDE"_qs);
    EXPECT_EQ(KvoKuanPing::ChoiceAnswerForm(u"B,F,X,b"_qs), u"B"_qs);
    EXPECT_EQ(KvoKuanPing::ChoiceAnswerForm(u"ｅａ"_qs), u"AE"_qs);
    EXPECT_EQ(KvoKuanPing::ChoiceAnswerForm(QString()), QString());
}

TEST(KvoKuanPingTest, LeadingWholeNumberRoundsHalvesToEven) {
    const struct {
        QString text;
        int value;
    } cases[] = {
        {u"7"_qs, 7},      {u"7abc"_qs, 7},  {u"2.5"_qs, 2},   {u"3.5"_qs, 4},    {u"-2"_qs, -2},
        {u"0"_qs, 0},      {u"abc"_qs, 0},   {u""_qs, 0},      {u"  12"_qs, 12},  {u"1e2"_qs, 100},
        {u"7easy"_qs, 7},  {u".5"_qs, 0},    {u"1.5"_qs, 2},   {u"99999"_qs, 32767},
        {u"-99999"_qs, -32768}, {u"14 填空"_qs, 14},
    };
    for (const auto& c : cases) EXPECT_EQ(KvoKuanPing::LeadingWholeNumber(c.text), c.value) << c.text.toStdString();
}

TEST(KvoKuanPingTest, CursorTakesTheStudyQueryWithoutItsWhere) {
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
    EXPECT_EQ(KvoKuanPing::StudyCursorPlan(query).orderBy, QString()) << "the random order is the cursor's own";

    EXPECT_EQ(KvoKuanPing::ConditionOf(u"  where(位置 LIKE ?)"_qs), u"(位置 LIKE ?)"_qs);
    EXPECT_EQ(KvoKuanPing::ConditionOf(QString()), QString());
    // Only the word itself goes, not a column that begins with it.
    EXPECT_EQ(KvoKuanPing::ConditionOf(u"whereabouts = 1"_qs), u"whereabouts = 1"_qs);
}

TEST(KvoKuanPingTest, BlankChoicesAndCountdownCaption) {
    EXPECT_TRUE(KvoKuanPing::IsBlankChoice(QString()));
    EXPECT_TRUE(KvoKuanPing::IsBlankChoice(u"\r\n"_qs));
    EXPECT_TRUE(KvoKuanPing::IsBlankChoice(u" \u3000\t"_qs));
    EXPECT_TRUE(KvoKuanPing::IsBlankChoice(QString(QChar(8))));
    EXPECT_FALSE(KvoKuanPing::IsBlankChoice(u"0"_qs));
    EXPECT_FALSE(KvoKuanPing::IsBlankChoice(u" 甲"_qs));

    EXPECT_EQ(KvoKuanPing::SecondsCaption(60), u"60.0 秒"_qs);
    EXPECT_EQ(KvoKuanPing::SecondsCaption(9.5), u"9.5 秒"_qs);
    EXPECT_EQ(KvoKuanPing::SecondsCaption(0), u"0.0 秒"_qs);
}

}  // namespace
