#include "study/KvoKuanPing.h"

#include "core/KvoJiaMiStr.h"
#include "core/KvoTextRTF.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace KvoKuanPing {

KvoStudyRange::Cursor::Plan StudyCursorPlan(const KvoMain::StudyQueryType& query) {
    KvoStudyRange::Cursor::Plan plan;
    plan.filter = {ConditionOf(query.where.text), query.where.params};
    plan.orderBy = query.shuffled ? QString() : query.orderBy.trimmed();
    plan.shuffled = query.shuffled;
    plan.columns = KvoMain::StudyColumns;
    plan.count = query.rows;
    return plan;
}

QString ConditionOf(const QString& whereClause) {
    static const QRegularExpression lead(QStringLiteral("^\\s*where\\b"), QRegularExpression::CaseInsensitiveOption);
    QString condition = whereClause;
    condition.remove(lead);
    return condition.trimmed();
}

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
    return !k.isEmpty() && AnswerForm(type, given) == k;
}

QString SecondsCaption(double seconds) {
    if (seconds == 0.0) seconds = 0.0;  // no "-0.0"
    return QString::number(seconds, 'f', 1) + QStringLiteral(" 秒");
}

}  // namespace KvoKuanPing
