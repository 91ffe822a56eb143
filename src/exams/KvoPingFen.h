// The scoring of a test answer: the points one answer to a drawn question earns, for the local
// mock test and (the same rule, run by the server) the remote exam. No window, no database.
//
// The cases the rule must meet are kept in one table, tests/data/score_cases.tsv, which the
// program's tests and the server's tests both read.
#pragma once

#include <QString>

namespace KvoPingFen {

// The rule on two texts: the points of the given answer against the correct one. Both are
// taken without leading and trailing blanks. A full score of 0 or less counts as 2. An empty
// correct answer scores nothing. An answer equal to the correct one scores the full score;
// otherwise, when perOptionScore is above 0 and the answer has 1 to 5 characters that all
// occur in the correct answer, each character earns perOptionScore, up to the full score,
// at the nearest thousandth; anything else scores 0.
float ScoreAnswer(const QString& correct, const QString& given, float fullScore, float perOptionScore);

// The points of an answer to a test question of a type (性质 0 to 15). Key and answer are
// compared in the type's normal form (the ticked letters A to E in order, or the typed text
// without blanks, commas and line breaks, full-width digits made half-width), as the study
// view checks them:
// - an empty key never scores, whatever was given;
// - an answer equal to the key scores fullScore (the question's 得分数, as stored);
// - an answer to a multiple-choice question (types 8 to 13) that picks only correct options
//   scores by ScoreAnswer;
// - anything else scores 0.
float ScoreTestAnswer(int type, const QString& key, const QString& given, float fullScore, float perOptionScore);

// Whether the answer is the key: both in the type's normal form and equal, the key not empty.
// The number buttons colour a question Correct by this, in the open test and after hand-in.
bool IsCorrectAnswer(int type, const QString& key, const QString& given);

// The typed answer of a fill-in or worked problem as it is stored: its normal form, at most
// 20 characters (a character pair is never cut in half).
QString TypedAnswer(const QString& text);

}  // namespace KvoPingFen
