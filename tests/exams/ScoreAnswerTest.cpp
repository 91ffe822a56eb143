// The scoring of test answers, by the table of cases that the server's scoring is tested
// against too (tests/data/score_cases.tsv).
#include "ScoreCases.h"
#include "exams/KvoPingFen.h"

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
        EXPECT_FLOAT_EQ(KvoPingFen::ScoreTestAnswer(c.type, c.key, c.given, c.full, c.perOption), c.points);
        EXPECT_EQ(KvoPingFen::IsCorrectAnswer(c.type, c.key, c.given), c.right);
    }
}

TEST(ScoreAnswerTest, TheRuleOnTwoTextsCountsEachCharacterAndNeverGoesBelowZero) {
    // A letter given twice counts twice; more than five characters score nothing.
    EXPECT_FLOAT_EQ(KvoPingFen::ScoreAnswer("ABD", "AA", 2, 0.5f), 1.0f);
    EXPECT_FLOAT_EQ(KvoPingFen::ScoreAnswer("ABCDE", "AABBCC", 5, 0.5f), 0.0f);
    // Equal once their blanks are gone: the full score, 2 for a full score of 0.
    EXPECT_FLOAT_EQ(KvoPingFen::ScoreAnswer("AB ", " AB", 0, 0.5f), 2.0f);
    // The case of a letter counts here: the normal form is the caller's.
    EXPECT_FLOAT_EQ(KvoPingFen::ScoreAnswer("ABD", "ab", 2, 0.5f), 0.0f);
    // An empty key scores nothing, even against an empty answer.
    EXPECT_FLOAT_EQ(KvoPingFen::ScoreAnswer("", "", 2, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(KvoPingFen::ScoreAnswer("  ", "", 2, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(KvoPingFen::ScoreAnswer("ABCD", "ABC", 2, -0.5f), 0.0f);
}

TEST(ScoreAnswerTest, ATypedAnswerIsStoredInItsNormalFormCutToTwentyCharacters) {
    EXPECT_EQ(KvoPingFen::TypedAnswer(QStringLiteral("１２，3")), QStringLiteral("123"));
    EXPECT_EQ(KvoPingFen::TypedAnswer(QStringLiteral("1234567890 1234567890 12345")), QStringLiteral("12345678901234567890"));
    // A character outside the basic plane is kept whole or left out, never cut in half.
    const QString emoji = QStringLiteral("😀");
    const QString cut = KvoPingFen::TypedAnswer(QString(19, QLatin1Char('x')) + emoji);
    EXPECT_EQ(cut, QString(19, QLatin1Char('x')));
    EXPECT_EQ(KvoPingFen::TypedAnswer(QString(18, QLatin1Char('x')) + emoji), QString(18, QLatin1Char('x')) + emoji);
}

}  // namespace
