#include "core/db/Value.h"

namespace db {

namespace {
const Value kNull;
}

qint64 Value::toLongLong(qint64 def) const {
    switch (type()) {
    case Type::Integer: return std::get<qint64>(v_);
    case Type::Real: return static_cast<qint64>(std::get<double>(v_));
    case Type::Text: {
        bool ok = false;
        const QString s = std::get<QString>(v_).trimmed();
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
    case Type::Integer: return static_cast<double>(std::get<qint64>(v_));
    case Type::Real: return std::get<double>(v_);
    case Type::Text: {
        bool ok = false;
        double d = std::get<QString>(v_).trimmed().toDouble(&ok);
        return ok ? d : def;
    }
    default: return def;
    }
}

bool Value::toBool(bool def) const {
    switch (type()) {
    case Type::Integer: return std::get<qint64>(v_) != 0;
    case Type::Real: return std::get<double>(v_) != 0.0;
    case Type::Text: {
        const QString s = std::get<QString>(v_).trimmed().toLower();
        if (s == "t" || s == "true" || s == "1" || s == "-1" || s == "yes") return true;
        if (s == "f" || s == "false" || s == "0" || s == "no") return false;
        return def;
    }
    default: return def;
    }
}

QString Value::toString() const {
    switch (type()) {
    case Type::Integer: return QString::number(std::get<qint64>(v_));
    case Type::Real: return QString::number(std::get<double>(v_), 'g', 15);
    case Type::Text: return std::get<QString>(v_);
    case Type::Bytes: return QString::fromUtf8(std::get<QByteArray>(v_));
    default: return {};
    }
}

QByteArray Value::toBytes() const {
    switch (type()) {
    case Type::Bytes: return std::get<QByteArray>(v_);
    case Type::Text: return std::get<QString>(v_).toUtf8();
    case Type::Null: return {};
    default: return toString().toUtf8();
    }
}

Columns::Columns(QStringList names) : names_(std::move(names)) {
    for (int i = 0; i < names_.size(); ++i) {
        const QString key = names_[i].toCaseFolded();
        if (!index_.contains(key)) index_.insert(key, i);
    }
}

int Columns::indexOf(const QString& name) const {
    auto it = index_.constFind(name.toCaseFolded());
    return it == index_.constEnd() ? -1 : it.value();
}

const Value& Row::at(int i) const {
    if (i < 0 || i >= static_cast<int>(values_.size())) return kNull;
    return values_[static_cast<std::size_t>(i)];
}

const Value& Row::value(const QString& name) const {
    return at(cols_ ? cols_->indexOf(name) : -1);
}

Value Rows::scalar() const {
    if (rows_.empty()) return {};
    return rows_.front().at(0);
}

}  // namespace db
