// The scoring of test answers, by the table of cases that the server's scoring is tested
// against too (tests/data/score_cases.tsv).
#include "exams/KvoPingFen.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

struct ScoreCase {
    int line = 0;
    int type = 0;
    QString key, given;
    float full = 0, perOption = 0, points = 0;
    bool right = false;
    QString name;
};

QString field(const QString& f) {
    if (f.size() >= 2 && f.startsWith(QLatin1Char('"')) && f.endsWith(QLatin1Char('"'))) return f.mid(1, f.size() - 2);
    return f;
}

std::vector<ScoreCase> readCases() {
    std::vector<ScoreCase> cases;
    QFile file(QStringLiteral(ZORVIK_SOURCE_DIR "/tests/data/score_cases.tsv"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return cases;
    QTextStream in(&file);
    int line = 0;
    bool header = true;
    while (!in.atEnd()) {
        const QString text = in.readLine();
        ++line;
        if (text.startsWith(QLatin1Char('#')) || text.trimmed().isEmpty()) continue;
        if (header) {
            header = false;
            continue;
        }
        const QStringList f = text.split(QLatin1Char('\t'));
        if (f.size() != 8) {
            ADD_FAILURE() << "line " << line << " has " << f.size() << " fields";
            continue;
        }
        ScoreCase c;
        c.line = line;
        c.type = f[0].toInt();
        c.key = field(f[1]);
        c.given = field(f[2]);
        c.full = f[3].toFloat();
        c.perOption = f[4].toFloat();
        c.points = f[5].toFloat();
        c.right = f[6] == QLatin1String("1");
        c.name = f[7];
        cases.push_back(c);
    }
    return cases;
}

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
