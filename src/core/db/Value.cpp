/*
 * Holds one column value in a variant and converts it on demand: Null, and text that does not
 * parse, give the caller's default. Columns maps case-folded names to positions. Row::value goes
 * through Columns::indexOf to Row::at, so an absent name (-1) or an index out of range comes back
 * as the shared Null value below instead of failing. ParseStoredDate reads date text by hand, one
 * character at a time.
 */
#include "core/db/Value.h"


namespace db {

namespace {
// Returned by reference for any missing cell, so a caller can keep a const reference without a
// temporary.
const Value kNull;
}

qint64 Value::toLongLong(qint64 def) const {
    switch (type()) {
    case Type::Integer: return std::get<qint64>(m_v);
    // The cast cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
    case Type::Real: return static_cast<qint64>(std::get<double>(m_v));
    case Type::Text: {
        bool ok = false;
        const QString s = std::get<QString>(m_v).trimmed();
        qint64 n = s.toLongLong(&ok);
        if (ok) return n;
        // Integer text is tried first, then a decimal: "3.7" fails as an integer and gives 3
        // through the double, and "abc" gives def.
        double d = s.toDouble(&ok);
        return ok ? static_cast<qint64>(d) : def;
    }
    default: return def;
    }
}

double Value::toDouble(double def) const {
    switch (type()) {
    case Type::Integer: return static_cast<double>(std::get<qint64>(m_v));
    case Type::Real: return std::get<double>(m_v);
    case Type::Text: {
        bool ok = false;
        double d = std::get<QString>(m_v).trimmed().toDouble(&ok);
        return ok ? d : def;
    }
    default: return def;
    }
}

bool Value::toBool(bool def) const {
    switch (type()) {
    case Type::Integer: return std::get<qint64>(m_v) != 0;
    case Type::Real: return std::get<double>(m_v) != 0.0;
    case Type::Text: {
        const QString s = std::get<QString>(m_v).trimmed().toLower();
        // Matched after trimming and lowercasing, so " TRUE " is true. Text outside both lists,
        // such as "2", gives def.
        if (s == "t" || s == "true" || s == "1" || s == "-1" || s == "yes") return true;
        if (s == "f" || s == "false" || s == "0" || s == "no") return false;
        return def;
    }
    default: return def;
    }
}

QString Value::toString() const {
    switch (type()) {
    case Type::Integer: return QString::number(std::get<qint64>(m_v));
    // Up to 15 significant digits with no trailing zeros, so 0.5 gives "0.5".
    case Type::Real: return QString::number(std::get<double>(m_v), 'g', 15);
    case Type::Text: return std::get<QString>(m_v);
    case Type::Bytes: return QString::fromUtf8(std::get<QByteArray>(m_v));
    default: return {};
    }
}

QByteArray Value::toBytes() const {
    switch (type()) {
    case Type::Bytes: return std::get<QByteArray>(m_v);
    case Type::Text: return std::get<QString>(m_v).toUtf8();
    case Type::Null: return {};
    // Integer and Real go through toString, so 42 gives "42".
    default: return toString().toUtf8();
    }
}

Columns::Columns(QStringList names) : m_names(std::move(names)) {
    for (int i = 0; i < m_names.size(); ++i) {
        const QString key = m_names[i].toCaseFolded();
        // When names differ only in case, the first one wins: for ["Id", "ID"], "id" maps to 0.
        if (!m_index.contains(key)) m_index.insert(key, i);
    }
}

int Columns::indexOf(const QString& name) const {
    auto it = m_index.constFind(name.toCaseFolded());
    return it == m_index.constEnd() ? -1 : it.value();
}

const Value& Row::at(int i) const {
    if (i < 0 || i >= static_cast<int>(m_values.size())) return kNull;
    return m_values[static_cast<std::size_t>(i)];
}

// A row without columns looks up -1, which at() turns into Null.
const Value& Row::value(const QString& name) const { return at(m_cols ? m_cols->indexOf(name) : -1); }

Value Rows::scalar() const {
    if (m_rows.empty()) return {};
    return m_rows.front().at(0);
}

std::optional<QDateTime> ParseStoredDate(const Value& v) {
    if (v.isNull()) return std::nullopt;
    // "yyyy-m-d" with an optional " h:m" or " h:m:s" ('T' for the blank), after blanks and
    // before anything else: read character by character (it is read for every stored date a
    // window or an answer shows).
    const QString text = v.toString();
    const QChar* p = text.constData();
    const QChar* const end = p + text.size();
    // Up to `most` ASCII digits as a number; false when fewer than `least`.
    const auto number = [&p, end](int least, int most, int& out) {
        out = 0;
        int n = 0;
        for (; n < most && p < end && p->unicode() >= '0' && p->unicode() <= '9'; ++n, ++p)
            out = out * 10 + (p->unicode() - '0');
        return n >= least;
    };
    const auto is = [&p, end](char c) { return p < end && p->unicode() == c; };
    while (p < end && (p->unicode() == ' ' || (p->unicode() >= '\t' && p->unicode() <= '\r'))) ++p;
    int year = 0, month = 0, day = 0;
    // The comma operator steps past each '-' before the next number is read. The year needs
    // exactly four digits, and the month and day one or two: "2024-3-5" gives 2024, 3, 5.
    if (!number(4, 4, year) || !is('-') || (++p, !number(1, 2, month)) || !is('-') || (++p, !number(1, 2, day)))
        return std::nullopt;
    const QDate d(year, month, day);
    // An impossible date such as "2023-02-30" is rejected here.
    if (!d.isValid()) return std::nullopt;
    QTime t(0, 0);
    int hour = 0, minute = 0, second = 0;
    // The time is optional. If it is incomplete, as in "2024-03-05 9" with no ':', the date stays
    // at midnight, and any text after it is ignored. Seconds default to 0 because number() resets
    // out before it reads.
    if ((is(' ') || is('T')) && (++p, number(1, 2, hour)) && is(':') && (++p, number(1, 2, minute))) {
        if (is(':')) {
            ++p;
            number(1, 2, second);
        }
        t = QTime(hour, minute, second);
        if (!t.isValid()) return std::nullopt;
    }
    return QDateTime(d, t);
}

}  // namespace db
