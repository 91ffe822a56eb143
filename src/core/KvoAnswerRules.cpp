/*
 * Holds the answer rules that depend on a question's type: how many choices it has, how many ticks
 * submit it, the normal form in which a given answer and its key are compared, and its points. A
 * choice answer reduces to the set of letters A to E it names. A typed answer goes through
 * KvoJiaMiStr's normalisation, with its line breaks removed. An exact match of forms earns the
 * full points, and only a multiple choice earns part of them.
 */
#include "core/KvoAnswerRules.h"

#include "core/KvoGeShi.h"
#include "core/KvoJiaMiStr.h"

#include <cmath>

namespace KvoAnswerRules {

using namespace KvoGeShi;

namespace {

// The UTF-16 units TypedAnswer keeps.
constexpr int kTypedAnswerLength = 20;

}  // namespace

// Any type not listed, such as FillIn or WorkedProblem, has no choices and gives 0.
int ChoiceCount(int type) {
    switch (type) {
    case Knowledge: return 1;
    case TrueFalse: return 2;
    case SingleOfFive:
    case SingleOfFivePicture:
    case SingleOfFivePictureStudy:
    case MultipleOfFive:
    case MultipleOfFivePicture:
    case MultipleOfFivePictureStudy: return 5;
    case SingleOfFour:
    case SingleOfFourPicture:
    case SingleOfFourPictureStudy:
    case MultipleOfFour:
    case MultipleOfFourPicture:
    case MultipleOfFourPictureStudy: return 4;
    default: return 0;
    }
}

bool IsTypedAnswerType(int type) { return type == FillIn || type == WorkedProblem; }

int TicksToSubmit(int type) {
    // A single choice submits at exactly one tick (two do not submit). A multiple choice waits for
    // as many ticks as it has choices, 4 or 5.
    if (type == Knowledge || type == TrueFalse || IsSingleChoice(type)) return 1;
    if (IsMultipleChoice(type)) return ChoiceCount(type);
    return 0;
}

bool SubmitsAtTicks(int type, int ticks) {
    const int needed = TicksToSubmit(type);
    if (needed == 0) return false;
    return needed == 1 ? ticks == 1 : ticks >= needed;
}

// Full-width and lower-case letters count as A to E, duplicates collapse, order is sorted and
// other characters are dropped: "ca，Ｂ" gives "ABC".
QString ChoiceAnswerForm(const QString& text) {
    bool seen[5] = {false, false, false, false, false};
    for (const QChar c : text) {
        char16_t u = c.unicode();
        if (u >= u'\uFF21' && u <= u'\uFF25') u = static_cast<char16_t>(u'A' + (u - u'\uFF21'));
        if (u >= u'\uFF41' && u <= u'\uFF45') u = static_cast<char16_t>(u'A' + (u - u'\uFF41'));
        if (u >= u'a' && u <= u'e') u = static_cast<char16_t>(u'A' + (u - u'a'));
        if (u >= u'A' && u <= u'E') seen[u - u'A'] = true;
    }
    QString form;
    for (int k = 0; k < 5; ++k)
        if (seen[k]) form += QChar(u'A' + k);
    return form;
}

QString TypedAnswerForm(const QString& text) {
    QString form = KvoJiaMiStr::NormalizeAnswerText(text);
    form.remove(u'\r');
    form.remove(u'\n');
    return form;
}

QString AnswerForm(int type, const QString& text) {
    return IsTypedAnswerType(type) ? TypedAnswerForm(text) : ChoiceAnswerForm(text);
}

bool IsRightAnswer(int type, const QString& given, const QString& key) {
    const QString k = AnswerForm(type, key);
    // An empty key form is never right, not even against an empty answer.
    return !k.isEmpty() && AnswerForm(type, given) == k;
}

QString TypedAnswer(const QString& text) {
    QString form = TypedAnswerForm(text);
    if (form.size() > kTypedAnswerLength) {
        int n = kTypedAnswerLength;
        // Stepping back one keeps a surrogate pair whole, so such an answer keeps 19 units.
        if (form.at(n - 1).isHighSurrogate()) --n;
        form.truncate(n);
    }
    return form;
}

// With correct "ABD", full 2 and 0.5 per option: "AB" earns 1.0, while "AC" earns 0 because C is
// not in the key. A full score that is not above 0 becomes 2. The points are capped at the full
// score and rounded to thousandths.
float ScoreAnswer(const QString& correct, const QString& given, float fullScore, float perOptionScore) {
    const QString c = KvoJiaMiStr::TrimSpaces(correct);
    const QString g = KvoJiaMiStr::TrimSpaces(given);
    if (!(fullScore > 0)) fullScore = 2;
    if (c.isEmpty()) return 0;
    if (c == g) return fullScore;
    if (!(perOptionScore > 0)) return 0;
    if (g.size() < 1 || g.size() > 5) return 0;
    for (const QChar ch : g)
        if (!c.contains(ch)) return 0;
    float points = static_cast<float>(g.size()) * perOptionScore;
    if (points > fullScore) points = fullScore;
    return static_cast<float>(std::round(static_cast<double>(points) * 1000.0) / 1000.0);
}

// The key and the given answer are compared in their normal forms, so ScoreAnswer sees sorted
// letters. A wrong answer of any other type earns 0.
float ScoreTestAnswer(int type, const QString& key, const QString& given, float fullScore, float perOptionScore) {
    const QString k = AnswerForm(type, key);
    if (k.isEmpty()) return 0;
    const QString g = AnswerForm(type, given);
    if (g == k) return fullScore;
    if (IsMultipleChoice(type)) return ScoreAnswer(k, g, fullScore, perOptionScore);
    return 0;
}

}  // namespace KvoAnswerRules
