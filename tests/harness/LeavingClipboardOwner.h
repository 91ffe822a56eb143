// A clipboard owner that offers its formats and answers a given number of reads of the data
// it offers, then quits: every later read finds nothing. A format offered with a null text
// cannot be read at all. It counts the reads of its format list and of its data.
#pragma once

#include <QHash>
#include <QMetaType>
#include <QMimeData>
#include <QStringList>
#include <QVariant>

class LeavingClipboardOwner final : public QMimeData {
public:
    LeavingClipboardOwner(QHash<QString, QString> data, int answers) : data_(std::move(data)), answers_(answers) {}
    QStringList formats() const override {
        ++formatReads;
        return data_.keys();
    }
    bool hasFormat(const QString& format) const override { return formats().contains(format); }
    mutable int formatReads = 0;
    mutable int reads = 0;

protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override {
        if (!data_.contains(format)) return {};
        ++reads;
        if (answers_-- <= 0 || data_.value(format).isNull()) return {};
        return type.id() == QMetaType::QByteArray ? QVariant(data_.value(format).toUtf8()) : QVariant(data_.value(format));
    }

private:
    QHash<QString, QString> data_;
    mutable int answers_;
};
