/*
 * Answers the question editor's per-type rules with stateless functions; the only state is the two
 * cached letter combinations of the multiple-choice family. A type code is sorted by the KvoGeShi
 * constants and predicates into the knowledge item, true/false, single or multiple choice with
 * four or five letters (ChoiceCount decides), and the free-text types FillIn and WorkedProblem.
 * AnswerList feeds IsValidKey, which ShownKey tries first on the stored key and then on its
 * NormalizeKey form before it falls back to the type's default key.
 */
#include "core/KvoTiXing.h"

#include "core/KvoAnswerRules.h"
#include "core/KvoGeShi.h"
#include "core/KvoJiaMiStr.h"

namespace KvoTiXing {

namespace {

using namespace KvoGeShi;

// The four-choice members of the single and multiple families.
bool hasFourChoices(int t) { return KvoAnswerRules::ChoiceCount(t) == 4; }

// Every non-empty combination of the letters: the shorter first, each length in letter order.
QStringList combinations(const QString& letters) {
    const int n = static_cast<int>(letters.size());
    QStringList out;
    for (int size = 1; size <= n; ++size) {
        QStringList same;
        // Each bit of mask picks one letter; n is 4 or 5 here, so 1 << n stays small.
        for (int mask = 1; mask < (1 << n); ++mask) {
            if (__builtin_popcount(static_cast<unsigned>(mask)) != size) continue;
            QString key;
            for (int i = 0; i < n; ++i)
                if (mask & (1 << i)) key += letters.at(i);
            same << key;
        }
        // Sorting within one length gives letter order: mask order alone would put "BC" (mask 6)
        // before "AD" (mask 9).
        same.sort();
        out << same;
    }
    return out;
}

// The fallback key of ShownKey when neither the stored key nor its normalised form is valid.
QString replacementKey(int type) {
    if (type == Knowledge) return QStringLiteral("E");
    if (IsMultipleChoice(type)) return QStringLiteral("AB");
    return QStringLiteral("A");
}

}  // namespace

QStringList AnswerList(int type) {
    if (type == Knowledge) return {QStringLiteral("E")};
    if (type == TrueFalse) return {QStringLiteral("A"), QStringLiteral("B")};
    const QString letters = hasFourChoices(type) ? QStringLiteral("ABCD") : QStringLiteral("ABCDE");
    if (IsSingleChoice(type)) {
        QStringList out;
        for (QChar c : letters) out << QString(c);
        return out;
    }
    if (IsMultipleChoice(type)) {
        // Built once on first use and shared by every later call: 31 keys for five letters, 15 for
        // four.
        static const QStringList five = combinations(QStringLiteral("ABCDE"));
        static const QStringList four = combinations(QStringLiteral("ABCD"));
        return hasFourChoices(type) ? four : five;
    }
    return {};
}

AnswerControls AnswerControlsOf(int type) {
    if (type == FillIn || type == WorkedProblem) return AnswerControls::BoxEditable;
    if (IsKnownType(type)) return AnswerControls::ListLocked;
    return AnswerControls::Unchanged;
}

bool IsValidKey(int type, const QString& key) {
    if (type == FillIn || type == WorkedProblem) return true;
    // Exact match only: "a" or " A" is not a valid true/false key here.
    if (type == TrueFalse) return key == u"A" || key == u"B";
    return AnswerList(type).contains(key);
}

QString NormalizeKey(const QString& key) {
    // One flag per letter A to E, so repeated letters collapse and the output comes out in letter
    // order: "cB b" gives "BC".
    bool seen[5] = {false, false, false, false, false};
    for (const QChar c : key) {
        char16_t u = c.unicode();
        if (u == u' ' || u == u'\u3000') continue;
        // Full-width Ａ to Ｅ and ａ to ｅ, then ASCII a to e, are all mapped onto A to E.
        if (u >= u'\uFF21' && u <= u'\uFF25')
            u = static_cast<char16_t>(u'A' + (u - u'\uFF21'));
        else if (u >= u'\uFF41' && u <= u'\uFF45')
            u = static_cast<char16_t>(u'A' + (u - u'\uFF41'));
        else if (u >= u'a' && u <= u'e')
            u = static_cast<char16_t>(u'A' + (u - u'a'));
        // Any other character rejects the whole key; a key of blanks only gives the empty text as
        // well.
        if (u < u'A' || u > u'E') return {};
        seen[u - u'A'] = true;
    }
    QString form;
    for (int i = 0; i < 5; ++i)
        if (seen[i]) form += QChar(u'A' + i);
    return form;
}

QString ShownKey(int type, const QString& stored) {
    if (!IsKnownType(type) || type == FillIn || type == WorkedProblem) return stored;
    if (type == Knowledge) return QStringLiteral("E");
    // A true/false key is compared untrimmed; the choice keys trimmed.
    if (IsValidKey(type, type == TrueFalse ? stored : stored.trimmed())) return stored;
    const QString normal = NormalizeKey(stored);
    if (IsValidKey(type, normal)) return normal;
    return replacementKey(type);
}

QString SavedKey(int type, const QString& text) {
    if (type == FillIn || type == WorkedProblem) return KvoJiaMiStr::NormalizeAnswerText(text).trimmed();
    const QString normal = NormalizeKey(text);
    // Text that has no normalised form is still saved, trimmed and upper-cased: " ax" is saved as
    // "AX".
    return normal.isEmpty() ? text.trimmed().toUpper() : normal;
}

std::array<ChoiceRule, 5> ChoiceRules(int type, bool presetTrueFalse, bool aEmpty, bool bEmpty) {
    std::array<ChoiceRule, 5> r{};
    const ChoiceRule editable{ChoiceAction::Editable, {}};
    const ChoiceRule empty{ChoiceAction::Empty, {}};
    if (type == Knowledge) {
        r = {empty, empty, empty, empty, ChoiceRule{ChoiceAction::SetEditable, KnowledgeChoiceText}};
    } else if (type == TrueFalse) {
        // Either choice being empty is enough to write both true/false texts.
        if (presetTrueFalse || aEmpty || bEmpty)
            r[0] = {ChoiceAction::SetEditable, TrueChoiceText}, r[1] = {ChoiceAction::SetEditable, FalseChoiceText};
        else
            r[0] = r[1] = editable;
        r[2] = r[3] = r[4] = empty;
    } else if (IsSingleChoice(type) || IsMultipleChoice(type)) {
        r = {editable, editable, editable, editable, editable};
        // Four-choice types never use E, so it is emptied and locked while A to D stay editable.
        if (hasFourChoices(type)) r[4] = {ChoiceAction::EmptyLocked, {}};
    } else if (type == FillIn || type == WorkedProblem) {
        r = {empty, empty, empty, empty, empty};
    }
    return r;
}

QString DefaultScoreText(int type) {
    if (!IsKnownType(type)) return QStringLiteral("0");
    // IsKnownType keeps the index within 0 to 15; 'g' with 6 digits drops trailing zeros, so 2.0
    // gives "2" and 0.5 gives "0.5".
    return QString::number(static_cast<double>(KvoGeShi::DefaultScores[static_cast<std::size_t>(type)]), 'g', 6);
}

QStringList SecondsList() {
    return {QStringLiteral("5"),  QStringLiteral("10"),  QStringLiteral("15"),  QStringLiteral("20"),
            QStringLiteral("30"), QStringLiteral("45"),  QStringLiteral("60"),  QStringLiteral("75"),
            QStringLiteral("90"), QStringLiteral("120"), QStringLiteral("150"), QStringLiteral("180"),
            QStringLiteral("210")};
}

QStringList ScoreList() {
    QStringList out = {QStringLiteral("0.5"), QStringLiteral("1"),   QStringLiteral("1.5"),
                       QStringLiteral("2"),   QStringLiteral("2.5"), QStringLiteral("3")};
    // Six half-step values followed by the whole numbers 4 to 25, 28 items in all.
    for (int i = 4; i <= 25; ++i) out << QString::number(i);
    return out;
}

QStringList PriceList() {
    QStringList out;
    for (int i = 0; i <= 10; ++i) out << QString::number(i);
    // 0 to 10 in steps of one, then the three larger prices, 14 items.
    out << QStringLiteral("12") << QStringLiteral("15") << QStringLiteral("20");
    return out;
}

}  // namespace KvoTiXing
