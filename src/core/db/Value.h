// Values, rows and row sets shared by both database engines.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace db {

// One column value: null, integer, real, text or bytes.
class Value {
public:
    enum class Type { Null, Integer, Real, Text, Bytes };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v) : v_(static_cast<qint64>(v)) {}
    Value(unsigned v) : v_(static_cast<qint64>(v)) {}
    Value(qint64 v) : v_(v) {}
    Value(long v) : v_(static_cast<qint64>(v)) {}
    Value(bool v) : v_(static_cast<qint64>(v ? 1 : 0)) {}
    Value(double v) : v_(v) {}
    Value(float v) : v_(static_cast<double>(v)) {}
    Value(const QString& v) : v_(v) {}
    Value(QString&& v) : v_(std::move(v)) {}
    Value(const char* utf8) : v_(QString::fromUtf8(utf8)) {}
    Value(const QByteArray& v) : v_(v) {}
    Value(QByteArray&& v) : v_(std::move(v)) {}

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isNull() const { return type() == Type::Null; }

    // Conversions follow what a loader expects: Null gives the default, numbers in text parse.
    qint64 toLongLong(qint64 def = 0) const;
    int toInt(int def = 0) const { return static_cast<int>(toLongLong(def)); }
    double toDouble(double def = 0.0) const;
    bool toBool(bool def = false) const;
    QString toString() const;
    QByteArray toBytes() const;

    bool operator==(const Value& o) const { return v_ == o.v_; }

private:
    std::variant<std::monostate, qint64, double, QString, QByteArray> v_;
};

using Params = std::vector<Value>;

// Column names of a result, with a lookup that ignores letter case.
class Columns {
public:
    explicit Columns(QStringList names);
    const QStringList& names() const { return names_; }
    int size() const { return static_cast<int>(names_.size()); }
    int indexOf(const QString& name) const;  // -1 when absent

private:
    QStringList names_;
    QHash<QString, int> index_;
};

class Row {
public:
    Row() = default;
    Row(std::shared_ptr<const Columns> cols, std::vector<Value> values)
        : cols_(std::move(cols)), values_(std::move(values)) {}

    int size() const { return static_cast<int>(values_.size()); }
    bool empty() const { return values_.empty(); }
    const Value& at(int i) const;
    // Column lookup by name, letter case ignored; a missing column reads as Null.
    const Value& value(const QString& name) const;
    const Value& operator[](const QString& name) const { return value(name); }
    const Value& operator[](int i) const { return at(i); }
    bool has(const QString& name) const { return cols_ && cols_->indexOf(name) >= 0; }
    int indexOf(const QString& name) const { return cols_ ? cols_->indexOf(name) : -1; }
    const std::shared_ptr<const Columns>& columns() const { return cols_; }
    std::vector<Value>& values() { return values_; }
    const std::vector<Value>& values() const { return values_; }

private:
    std::shared_ptr<const Columns> cols_;
    std::vector<Value> values_;
};

// The rows of one query, or the error that stopped it.
class Rows {
public:
    Rows() = default;
    static Rows failure(QString error) {
        Rows r;
        r.ok_ = false;
        r.error_ = std::move(error);
        return r;
    }

    bool ok() const { return ok_; }
    const QString& error() const { return error_; }
    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    const Row& operator[](std::size_t i) const { return rows_[i]; }
    const Row& front() const { return rows_.front(); }
    auto begin() const { return rows_.begin(); }
    auto end() const { return rows_.end(); }
    std::vector<Row>& rows() { return rows_; }
    const std::shared_ptr<const Columns>& columns() const { return cols_; }
    void setColumns(std::shared_ptr<const Columns> c) { cols_ = std::move(c); }
    // The first column of the first row, Null when there is none.
    Value scalar() const;

private:
    bool ok_ = true;
    QString error_;
    std::shared_ptr<const Columns> cols_;
    std::vector<Row> rows_;
};

}  // namespace db
