#include "study/KvoKuanPing.h"

#include <QRegularExpression>

namespace KvoKuanPing {

db::RecordsetQuery StudyRecordsetQuery(const KvoMain::StudyQueryType& query) {
    db::RecordsetQuery plan;
    plan.table = QStringLiteral("总题库");
    plan.keyColumn = QStringLiteral("发表号");
    plan.columns = KvoMain::StudyColumns;
    plan.where = ConditionOf(query.where.text);
    plan.orderBy = query.shuffled ? QString() : query.orderBy.trimmed();
    plan.shuffled = query.shuffled;
    plan.params = query.where.params;
    return plan;
}

QString ConditionOf(const QString& whereClause) {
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
