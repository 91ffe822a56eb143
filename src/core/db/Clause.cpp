/*
 * Composes clauses as program-written text with bound values kept apart. Each function keeps
 * params in the order its placeholders appear in the text, so joined clauses bind correctly.
 */
#include "core/db/Clause.h"

#include <QRegularExpression>

namespace db {

QString WhereText(const Clause& c) {
    const QString t = c.text.trimmed();
    if (t.isEmpty()) return {};
    // Only "where" followed by whitespace or "(" counts. A condition such as "whereabouts = ?" is
    // therefore wrapped in " WHERE (...)" instead.
    static const QRegularExpression lead(QStringLiteral("^where[\\s(]"), QRegularExpression::CaseInsensitiveOption);
    if (lead.match(t).hasMatch()) return QLatin1Char(' ') + t;
    return QStringLiteral(" WHERE (") + t + QLatin1Char(')');
}

Clause AndCondition(const Clause& a, const Clause& b) {
    // An empty side returns the other clause unchanged, without added parentheses.
    if (a.isEmpty()) return b;
    if (b.isEmpty()) return a;
    Params params = a.params;
    params.insert(params.end(), b.params.begin(), b.params.end());
    return {QLatin1Char('(') + a.text + QStringLiteral(") AND (") + b.text + QLatin1Char(')'), std::move(params)};
}

Clause BareCondition(const Clause& c) {
    const QString t = c.text.trimmed();
    // The lookahead leaves the space or parenthesis in the rest, which is then trimmed. For
    // example, "WHERE (a = ?)" gives "(a = ?)".
    static const QRegularExpression lead(QStringLiteral("^where(?=[\\s(])"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = lead.match(t);
    if (!m.hasMatch()) return {t, c.params};
    return {t.mid(m.capturedEnd()).trimmed(), c.params};
}

Clause In(const QString& column, const QStringList& values) {
    // No values give a condition with no parameters that matches no row.
    if (values.isEmpty()) return {QStringLiteral("0 = 1"), {}};
    // For example, three values give "col IN (?, ?, ?)", with the values bound in list order.
    const QStringList marks(values.size(), QStringLiteral("?"));
    return {column + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
            Params(values.begin(), values.end())};
}

}  // namespace db
