// The study view's rules that need no window: the cursor over the study selection, typed
// numbers, empty choices and the countdown text. The answer check is KvoAnswerRules'.
#pragma once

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

// A choice text that counts as empty: its plain text, without blanks and line breaks, sorts
// at or below the character of code 8.
inline bool IsBlankChoice(const QString& plainText) { return KvoTextRTF::IsEmptyText(plainText); }

// The countdown label: the seconds with one decimal and " 秒" (60.0 秒).
QString SecondsCaption(double seconds);

}  // namespace KvoKuanPing
