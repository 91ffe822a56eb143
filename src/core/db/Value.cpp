#include "core/db/Value.h"

#include <QRegularExpression>

namespace db {

namespace {
const Value kNull;
}

qint64 Value::toLongLong(qint64 def) const {
    switch (type()) {
    case Type::Integer: return std::get<qint64>(m_v);
    case Type::Real: return static_cast<qint64>(std::get<double>(m_v));
    case Type::Text: {
        bool ok = false;
        const QString s = std::get<QString>(m_v).trimmed();
        qint64 n = s.toLongLong(&ok);
        if (ok) return n;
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
    default: return toString().toUtf8();
    }
}

Columns::Columns(QStringList names) : m_names(std::move(names)) {
    for (int i = 0; i < m_names.size(); ++i) {
        const QString key = m_names[i].toCaseFolded();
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

const Value& Row::value(const QString& name) const { return at(m_cols ? m_cols->indexOf(name) : -1); }

Value Rows::scalar() const {
    if (m_rows.empty()) return {};
    return m_rows.front().at(0);
}

std::optional<QDateTime> ParseStoredDate(const Value& v) {
    if (v.isNull()) return std::nullopt;
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?"));
    const QRegularExpressionMatch m = re.match(v.toString());
    if (!m.hasMatch()) return std::nullopt;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid()) return std::nullopt;
    QTime t(0, 0);
    if (m.capturedLength(4) > 0) {
        t = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        if (!t.isValid()) return std::nullopt;
    }
    return QDateTime(d, t);
}

}  // namespace db
