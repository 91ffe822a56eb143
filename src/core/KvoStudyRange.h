// The study range as the home and settings windows show it: the counts of its papers,
// questions and pictures, and the rows of the paper chooser. The SQL of both windows lives
// here, written once.
#pragma once

#include "core/db/Db.h"

#include <QStringList>

namespace KvoStudyRange {

struct Counts {
    int papers = 0;     // 试卷库 rows of the range (counted only when asked for)
    int questions = 0;  // 总题库 rows of the range
    int pictures = 0;   // of them, the questions with a picture
};

// Counts the range that filter selects (a condition without "WHERE" on columns that 试卷库
// and 总题库 share, empty for everything) on one connection: count(*) over the condition
// alone, which the narrow indexes of the questions answer without reading their texts.
// False on failure (out is then left as it was).
bool CountRange(const db::Clause& filter, Counts& out, bool withPapers = false);

// Reloads KvoLocal::PaperList and gives the rows its choosers show: a row of dashes for no
// paper, then "NNN道 - name" for each paper in the list's order.
QStringList PaperChoices();

}  // namespace KvoStudyRange
