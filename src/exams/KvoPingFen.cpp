/*
 * Scores one test answer. ScoreTestAnswer brings the key and the answer to the type's normal form
 * through KvoKuanPing and gives full marks when they are equal. For a multiple-choice type it
 * falls back to ScoreAnswer for partial credit. TypedAnswer caps a typed answer's stored form at
 * 20 characters.
 */
#include "exams/KvoPingFen.h"

#include "core/KvoGeShi.h"
#include "core/KvoJiaMiStr.h"
#include "study/KvoKuanPing.h"

#include <cmath>

namespace KvoPingFen {

namespace {

constexpr int kTypedAnswerLength = 20;

}  // namespace

float ScoreAnswer(const QString& correct, const QString& given, float fullScore, float perOptionScore) {
    const QString c = KvoJiaMiStr::TrimSpaces(correct);
    const QString g = KvoJiaMiStr::TrimSpaces(given);
    // The negated test also turns a NaN full score into 2.
    if (!(fullScore > 0)) fullScore = 2;
    if (c.isEmpty()) return 0;
    if (c == g) return fullScore;
    if (!(perOptionScore > 0)) return 0;
    if (g.size() < 1 || g.size() > 5) return 0;
    for (const QChar ch : g)
        if (!c.contains(ch)) return 0;
    // For example, correct "ABC", given "AB", 0.5 per option and a full score of 2 gives 1.0.
    // Given "ABD" scores 0, because D is not in the correct answer. A repeated letter, as in "AA",
    // counts twice.
    float points = static_cast<float>(g.size()) * perOptionScore;
    if (points > fullScore) points = fullScore;
    return static_cast<float>(std::round(static_cast<double>(points) * 1000.0) / 1000.0);
}

float ScoreTestAnswer(int type, const QString& key, const QString& given, float fullScore, float perOptionScore) {
    const QString k = KvoKuanPing::AnswerForm(type, key);
    // An empty key scores 0 even against an empty answer, which would otherwise match it.
    if (k.isEmpty()) return 0;
    const QString g = KvoKuanPing::AnswerForm(type, given);
    if (g == k) return fullScore;
    if (KvoGeShi::IsMultipleChoice(type)) return ScoreAnswer(k, g, fullScore, perOptionScore);
    return 0;
}

bool IsCorrectAnswer(int type, const QString& key, const QString& given) {
    return KvoKuanPing::IsRightAnswer(type, given, key);
}

QString TypedAnswer(const QString& text) {
    QString form = KvoKuanPing::TypedAnswerForm(text);
    if (form.size() > kTypedAnswerLength) {
        int n = kTypedAnswerLength;
        // If the 20th unit is a high surrogate, the cut is made at 19 so the pair stays whole.
        if (form.at(n - 1).isHighSurrogate()) --n;
        form.truncate(n);
    }
    return form;
}

}  // namespace KvoPingFen
