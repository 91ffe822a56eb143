// The answer rules: choices and submitting ticks by type, the one form of an answer and its
// key, and the scoring of test answers, by the table of cases that the server's scoring is
// tested against too (tests/data/score_cases.tsv).
#include "ScoreCases.h"
#include "core/KvoAnswerRules.h"
#include "core/KvoGeShi.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

TEST(ScoreAnswerTest, EveryCaseOfTheSharedTableScoresAsListed) {
    const std::vector<ScoreCase> cases = readCases();
    ASSERT_GE(cases.size(), 30u) << "the table of cases was not read";
    for (const ScoreCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("line %1: %2").arg(c.line).arg(c.name).toStdString());
        EXPECT_FLOAT_EQ(KvoAnswerRules::ScoreTestAnswer(c.type, c.key, c.given, c.full, c.perOption), c.points);
        EXPECT_EQ(KvoAnswerRules::IsRightAnswer(c.type, c.given, c.key), c.right);
    }
}

TEST(ScoreAnswerTest, TheRuleOnTwoTextsCountsEachCharacterAndNeverGoesBelowZero) {
    // A letter given twice counts twice; more than five characters score nothing.
    EXPECT_FLOAT_EQ(KvoAnswerRules::ScoreAnswer("ABD", "AA", 2, 0.5f), 1.0f);
    EXPECT_FLOAT_EQ(KvoAnswerRules::ScoreAnswer("ABCDE", "AABBCC", 5, 0.5f), 0.0f);
    // Equal once their blanks are gone: the full score, 2 for a full score of 0.
    EXPECT_FLOAT_EQ(KvoAnswerRules::ScoreAnswer("AB ", " AB", 0, 0.5f), 2.0f);
    // The case of a letter counts here: the normal form is the caller's.
    EXPECT_FLOAT_EQ(KvoAnswerRules::ScoreAnswer("ABD", "ab", 2, 0.5f), 0.0f);
    // An empty key scores nothing, even against an empty answer.
    EXPECT_FLOAT_EQ(KvoAnswerRules::ScoreAnswer("", "", 2, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(KvoAnswerRules::ScoreAnswer("  ", "", 2, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(KvoAnswerRules::ScoreAnswer("ABCD", "ABC", 2, -0.5f), 0.0f);
}

TEST(ScoreAnswerTest, ATypedAnswerIsStoredInItsNormalFormCutToTwentyCharacters) {
    EXPECT_EQ(KvoAnswerRules::TypedAnswer(QStringLiteral("１２，3")), QStringLiteral("123"));
    EXPECT_EQ(KvoAnswerRules::TypedAnswer(QStringLiteral("1234567890 1234567890 12345")),
              QStringLiteral("12345678901234567890"));
    // A character outside the basic plane is kept whole or left out, never cut in half.
    const QString emoji = QStringLiteral("😀");
    const QString cut = KvoAnswerRules::TypedAnswer(QString(19, QLatin1Char('x')) + emoji);
    EXPECT_EQ(cut, QString(19, QLatin1Char('x')));
    EXPECT_EQ(KvoAnswerRules::TypedAnswer(QString(18, QLatin1Char('x')) + emoji),
              QString(18, QLatin1Char('x')) + emoji);
}

struct AnswerCase {
    const char* what;
    int type;
    QString given;
    QString key;
    bool right;
};

TEST(AnswerRulesTest, AnswerAndKeyCompareInOneNormalForm) {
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
        EXPECT_EQ(KvoAnswerRules::IsRightAnswer(c.type, c.given, c.key), c.right) << c.what;
}

TEST(AnswerRulesTest, ChoiceFormKeepsLettersAToEOnceInOrder) {
    EXPECT_EQ(KvoAnswerRules::ChoiceAnswerForm(u"eDcbA"_qs), u"ABCDE"_qs);
    EXPECT_EQ(KvoAnswerRules::ChoiceAnswerForm(u"B,F,X,b"_qs), u"B"_qs);
    EXPECT_EQ(KvoAnswerRules::ChoiceAnswerForm(u"ｅａ"_qs), u"AE"_qs);
    EXPECT_EQ(KvoAnswerRules::ChoiceAnswerForm(QString()), QString());
}

TEST(AnswerRulesTest, ChoicesAndTheTicksThatSubmitFollowTheType) {
    using namespace KvoGeShi;
    const struct {
        int type;
        int choices;
        int ticksToSubmit;
    } cases[] = {
        {Knowledge, 1, 1},
        {TrueFalse, 2, 1},
        {SingleOfFive, 5, 1},
        {SingleOfFour, 4, 1},
        {SingleOfFivePicture, 5, 1},
        {SingleOfFourPicture, 4, 1},
        {SingleOfFivePictureStudy, 5, 1},
        {SingleOfFourPictureStudy, 4, 1},
        {MultipleOfFive, 5, 5},
        {MultipleOfFour, 4, 4},
        {MultipleOfFivePicture, 5, 5},
        {MultipleOfFourPicture, 4, 4},
        {MultipleOfFivePictureStudy, 5, 5},
        {MultipleOfFourPictureStudy, 4, 4},
        {FillIn, 0, 0},
        {WorkedProblem, 0, 0},
        {-1, 0, 0},
        {16, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(KvoAnswerRules::ChoiceCount(c.type), c.choices);
        EXPECT_EQ(KvoAnswerRules::TicksToSubmit(c.type), c.ticksToSubmit);
        for (int ticks = 0; ticks <= 5; ++ticks) {
            // One tick submits a single answer, and only one; a multiple choice every choice.
            const bool expected = c.ticksToSubmit == 1 ? ticks == 1 : c.ticksToSubmit > 1 && ticks >= c.ticksToSubmit;
            EXPECT_EQ(KvoAnswerRules::SubmitsAtTicks(c.type, ticks), expected) << ticks << " ticks";
        }
        EXPECT_EQ(KvoAnswerRules::IsTypedAnswerType(c.type), c.type == FillIn || c.type == WorkedProblem);
    }
}

}  // namespace
