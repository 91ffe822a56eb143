// The question editor's rules by question type (总题库.性质): which choices a type uses and
// how they are preset, emptied or locked, the answer keys it accepts and the list that offers
// them, how a stored key that is not valid is shown, the default score, and the three value
// lists of the editor (seconds, score, price). No widgets: the editor applies what these say.
#pragma once

#include "core/KvoGeShi.h"

#include <QString>
#include <QStringList>

#include <array>

namespace KvoTiXing {

// What the type rules do to one choice box.
enum class ChoiceAction {
    Keep,         // nothing changes
    Editable,     // the box takes typing
    Empty,        // the text is emptied, the lock stays as it was
    EmptyLocked,  // emptied and locked
    SetEditable,  // set to the rule's text and made editable
};

struct ChoiceRule {
    ChoiceAction action = ChoiceAction::Keep;
    QString text;  // for SetEditable
    bool operator==(const ChoiceRule&) const = default;
};

// The state of the answer controls a type leaves.
enum class AnswerControls {
    Unchanged,    // a type outside 0 to 15: the list's state and the box's lock stay
    ListLocked,   // types 0 to 13: the list is enabled, the box locked
    BoxEditable,  // types 14 and 15: the list is disabled, the box takes typing
};

// The fixed texts of the knowledge item and of the true/false choices.
inline const QString KnowledgeChoiceText = QStringLiteral("以上知识已经学会了，点击此处学习下一题。");
inline const QString TrueChoiceText = QStringLiteral(" 正确 -- Yes");
inline const QString FalseChoiceText = QStringLiteral(" 错误 -- No");

// Whether a code is one of the sixteen types.
inline bool IsKnownType(int type) { return type >= KvoGeShi::Knowledge && type <= KvoGeShi::WorkedProblem; }

// The answers the answer list offers for a type, in list order; empty for 14, 15 and for
// any code outside 0 to 15.
QStringList AnswerList(int type);
// The state of the answer list and box after the rules.
AnswerControls AnswerControlsOf(int type);
// Whether a key is one of the type's valid keys exactly (14 and 15 take any text).
bool IsValidKey(int type, const QString& key);

// The letters of a key in one form: upper case, in A to E order, each once. Only a key made
// of the letters A to E (either case, half or full width) and blanks has that form; for any
// other text the result is empty.
QString NormalizeKey(const QString& key);

// The key the answer box shows for a stored key (the answer-list check): a valid key is kept
// as it is; a key that is valid once normalised shows normalised ("b" as "B", "CB" as "BC");
// any other key is replaced by the type's default: "E" for 0, "A" for 1 to 7, "AB" for 8 to
// 13. A knowledge item always shows "E"; 14, 15 and unknown types keep their key.
QString ShownKey(int type, const QString& stored);
// The key as it is saved: for 14 and 15 NormalizeAnswerText of the text; for the others the
// trimmed text in upper case, in the normalised form when it has one.
QString SavedKey(int type, const QString& text);

// What the type rules do to choices A to E. presetTrueFalse: a new question is being entered
// or the type was just picked, so a true/false question gets its two texts anew; aEmpty and
// bEmpty: choices A and B hold no text (then a true/false question gets them as well).
std::array<ChoiceRule, 5> ChoiceRules(int type, bool presetTrueFalse, bool aEmpty, bool bEmpty);

// The default score of a type (DefaultScores, loaded by LoadDefaultScores) as its shortest
// decimal text ("0.5", "1", "2", "5"); "0" for a code outside 0 to 15.
QString DefaultScoreText(int type);

// The three value lists.
QStringList SecondsList();  // "5" .. "210"
QStringList ScoreList();    // "0.5" .. "25", 28 items
QStringList PriceList();    // "0" .. "20", 14 items

}  // namespace KvoTiXing
