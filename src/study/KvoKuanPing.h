// The study view's rules that need no window: the cursor over the study selection, the
// question type and typed numbers, the answer check and the countdown text.
#pragma once

#include "core/KvoGeShi.h"
#include "core/KvoJiaMiStr.h"
#include "core/KvoMain.h"
#include "core/KvoTextRTF.h"
#include "core/KvoStudyRange.h"

#include <QString>

namespace KvoKuanPing {

// The study cursor's plan of the questions that StudyQuery selects, in its order: the study
// columns of 总题库, and the count the home window handed over with it.
KvoStudyRange::Cursor::Plan StudyCursorPlan(const KvoMain::StudyQueryType& query);
// A where clause without its leading "WHERE" (letter case and blanks around it ignored).
QString ConditionOf(const QString& whereClause);

using KvoJiaMiStr::LeadingWholeNumber;
// The question type of a 性质 text: its leading whole number.
inline int QuestionTypeOf(const QString& 性质) { return LeadingWholeNumber(性质); }

// Whether a type's answer is typed (fill-in, worked problem) rather than ticked.
inline bool IsTypedAnswerType(int type) { return type == KvoGeShi::FillIn || type == KvoGeShi::WorkedProblem; }

// The one form in which a choice answer is compared: the letters A to E (full-width and
// lower-case ones count), each once, in the order A, B, C, D, E; everything else dropped.
QString ChoiceAnswerForm(const QString& text);
// The form of a typed answer: NormalizeAnswerText (blanks, commas, tabs and apostrophes out,
// full-width digits and signs to half-width) with line breaks removed too.
QString TypedAnswerForm(const QString& text);
// The form of an answer or a key for a question type.
QString AnswerForm(int type, const QString& text);
// Whether the given answer matches the key: both in the type's form and equal. A key whose
// form is empty is never matched.
bool IsRightAnswer(int type, const QString& given, const QString& key);

// A choice text that counts as empty: its plain text, without blanks and line breaks, sorts
// at or below the character of code 8.
inline bool IsBlankChoice(const QString& plainText) { return KvoTextRTF::IsEmptyText(plainText); }

// The countdown label: the seconds with one decimal and " 秒" (60.0 秒).
QString SecondsCaption(double seconds);

}  // namespace KvoKuanPing
