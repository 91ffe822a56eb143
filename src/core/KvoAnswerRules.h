// The answer rules that the study view and both test sheets share, by question type
// (KvoGeShi::QuestionType): how many choices a type offers, how many ticks submit an answer,
// the one form in which an answer and its key are compared, the right-answer test and the
// points a test answer earns. No window, no database.
//
// The scoring cases are kept in one table, tests/data/score_cases.tsv, which the program's
// tests and the server's tests both read (the server scores the remote exam by the same rule).
#pragma once

#include <QString>

namespace KvoAnswerRules {

// The choices a type offers: 5 (A to E) for the five-choice single and multiple types, 4 (A
// to D) for the four-choice ones, 2 (A, B) for true/false, 1 (E) for a knowledge item, 0 for
// the typed types and any other code.
int ChoiceCount(int type);
// Whether a type's answer is typed (fill-in, worked problem) rather than ticked.
bool IsTypedAnswerType(int type);

// How many ticks submit an answer without the submit button: 1 for a knowledge item,
// true/false and single choice; every choice of a multiple choice (5 or 4); 0 (never) for the
// typed types and any other code.
int TicksToSubmit(int type);
// Whether `ticks` ticks submit an answer of the type: exactly one for the single-answer types
// (unticking down to one answers with the one left), the type's TicksToSubmit or more for a
// multiple choice.
bool SubmitsAtTicks(int type, int ticks);

// The one form in which a choice answer is compared: the letters A to E (full-width and
// lower-case ones count), each once, in the order A, B, C, D, E; everything else dropped.
QString ChoiceAnswerForm(const QString& text);
// The form of a typed answer: NormalizeAnswerText (blanks, commas, tabs and apostrophes out,
// full-width digits and signs to half-width) with line breaks removed too.
QString TypedAnswerForm(const QString& text);
// The form of an answer or a key for a question type.
QString AnswerForm(int type, const QString& text);
// Whether the given answer matches the key: both in the type's form and equal. A key whose
// form is empty is never matched. The study view's verdict, and the Correct colour of a test's
// number buttons.
bool IsRightAnswer(int type, const QString& given, const QString& key);

// The typed answer of a fill-in or worked problem as a test stores it: its normal form, at
// most 20 characters (a character pair is never cut in half).
QString TypedAnswer(const QString& text);

// The rule on two texts: the points of the given answer against the correct one. Both are
// taken without leading and trailing blanks. A full score of 0 or less counts as 2. An empty
// correct answer scores nothing. An answer equal to the correct one scores the full score;
// otherwise, when perOptionScore is above 0 and the answer has 1 to 5 characters that all
// occur in the correct answer, each character earns perOptionScore, up to the full score,
// at the nearest thousandth; anything else scores 0.
float ScoreAnswer(const QString& correct, const QString& given, float fullScore, float perOptionScore);

// The points of an answer to a test question of a type. Key and answer are compared in the
// type's form (AnswerForm), as the study view checks them:
// - an empty key never scores, whatever was given;
// - an answer equal to the key scores fullScore (the question's 得分数, as stored);
// - an answer to a multiple-choice question that picks only correct options scores by
//   ScoreAnswer;
// - anything else scores 0.
float ScoreTestAnswer(int type, const QString& key, const QString& given, float fullScore, float perOptionScore);

}  // namespace KvoAnswerRules
