// Values, rows and row sets shared by both database engines.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace db {

// One column value: null, integer, real, text or bytes.
class Value {
public:
    enum class Type { Null, Integer, Real, Text, Bytes };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v) : m_v(static_cast<qint64>(v)) {}
    Value(unsigned v) : m_v(static_cast<qint64>(v)) {}
    Value(qint64 v) : m_v(v) {}
    Value(long v) : m_v(static_cast<qint64>(v)) {}
    Value(bool v) : m_v(static_cast<qint64>(v ? 1 : 0)) {}
    Value(double v) : m_v(v) {}
    Value(float v) : m_v(static_cast<double>(v)) {}
    Value(const QString& v) : m_v(v) {}
    Value(QString&& v) : m_v(std::move(v)) {}
    Value(const char* utf8) : m_v(QString::fromUtf8(utf8)) {}
    Value(const QByteArray& v) : m_v(v) {}
    Value(QByteArray&& v) : m_v(std::move(v)) {}

    Type type() const { return static_cast<Type>(m_v.index()); }
    bool isNull() const { return type() == Type::Null; }

    // Conversions follow what a loader expects: Null gives the default, numbers in text parse.
    qint64 toLongLong(qint64 def = 0) const;
    int toInt(int def = 0) const { return static_cast<int>(toLongLong(def)); }
    double toDouble(double def = 0.0) const;
    bool toBool(bool def = false) const;
    QString toString() const;
    QByteArray toBytes() const;

    bool operator==(const Value& o) const { return m_v == o.m_v; }

private:
    std::variant<std::monostate, qint64, double, QString, QByteArray> m_v;
};

using Params = std::vector<Value>;

// A stored date: ISO text "yyyy-mm-dd" with an optional time, the month and day of one or
// two digits. Nothing for Null or a text that is not a date.
std::optional<QDateTime> ParseStoredDate(const Value& v);

// Column names of a result, with a lookup that ignores letter case.
class Columns {
public:
    explicit Columns(QStringList names);
    const QStringList& names() const { return m_names; }
    int size() const { return static_cast<int>(m_names.size()); }
    int indexOf(const QString& name) const;  // -1 when absent

private:
    QStringList m_names;
    QHash<QString, int> m_index;
};

class Row {
public:
    Row() = default;
    Row(std::shared_ptr<const Columns> cols, std::vector<Value> values)
        : m_cols(std::move(cols)), m_values(std::move(values)) {}

    int size() const { return static_cast<int>(m_values.size()); }
    bool empty() const { return m_values.empty(); }
    const Value& at(int i) const;
    // Column lookup by name, letter case ignored; a missing column reads as Null.
    const Value& value(const QString& name) const;
    const Value& operator[](const QString& name) const { return value(name); }
    const Value& operator[](int i) const { return at(i); }
    bool has(const QString& name) const { return m_cols && m_cols->indexOf(name) >= 0; }
    int indexOf(const QString& name) const { return m_cols ? m_cols->indexOf(name) : -1; }
    const std::shared_ptr<const Columns>& columns() const { return m_cols; }
    std::vector<Value>& values() { return m_values; }
    const std::vector<Value>& values() const { return m_values; }

private:
    std::shared_ptr<const Columns> m_cols;
    std::vector<Value> m_values;
};

// The rows of one query, or the error that stopped it.
class Rows {
public:
    Rows() = default;
    static Rows failure(QString error) {
        Rows r;
        r.m_ok = false;
        r.m_error = std::move(error);
        return r;
    }

    bool ok() const { return m_ok; }
    const QString& error() const { return m_error; }
    std::size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    const Row& operator[](std::size_t i) const { return m_rows[i]; }
    const Row& front() const { return m_rows.front(); }
    auto begin() const { return m_rows.begin(); }
    auto end() const { return m_rows.end(); }
    std::vector<Row>& rows() { return m_rows; }
    const std::shared_ptr<const Columns>& columns() const { return m_cols; }
    void setColumns(std::shared_ptr<const Columns> c) { m_cols = std::move(c); }
    // The first column of the first row, Null when there is none.
    Value scalar() const;

private:
    bool m_ok = true;
    QString m_error;
    std::shared_ptr<const Columns> m_cols;
    std::vector<Row> m_rows;
};

}  // namespace db
