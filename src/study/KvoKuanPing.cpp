/*
 * Turns the home window's study query into the cursor's plan and formats the countdown caption;
 * the where text loses its leading WHERE before it becomes the filter.
 */
#include "study/KvoKuanPing.h"

#include <QRegularExpression>

namespace KvoKuanPing {

KvoStudyRange::Cursor::Plan StudyCursorPlan(const KvoMain::StudyQueryType& query) {
    KvoStudyRange::Cursor::Plan plan;
    plan.filter = {ConditionOf(query.where.text), query.where.params};
    // A shuffled query gets an empty order, whatever orderBy holds.
    plan.orderBy = query.shuffled ? QString() : query.orderBy.trimmed();
    plan.shuffled = query.shuffled;
    plan.columns = KvoMain::StudyColumns;
    plan.count = query.rows;
    return plan;
}

QString ConditionOf(const QString& whereClause) {
    // One static pattern serves every call; \b keeps a word such as whereabouts from matching.
    static const QRegularExpression lead(QStringLiteral("^\\s*where\\b"), QRegularExpression::CaseInsensitiveOption);
    QString condition = whereClause;
    condition.remove(lead);
    return condition.trimmed();
}

QString SecondsCaption(double seconds) {
    if (seconds == 0.0) seconds = 0.0;  // no "-0.0"
    return QString::number(seconds, 'f', 1) + QStringLiteral(" 秒");
}

}  // namespace KvoKuanPing
