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
    LeavingClipboardOwner(QHash<QString, QString> data, int answers) : m_data(std::move(data)), m_answers(answers) {}
    QStringList formats() const override {
        ++formatReads;
        return m_data.keys();
    }
    bool hasFormat(const QString& format) const override { return formats().contains(format); }
    mutable int formatReads = 0;
    mutable int reads = 0;

protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override {
        if (!m_data.contains(format)) return {};
        ++reads;
        if (m_answers-- <= 0 || m_data.value(format).isNull()) return {};
        return type.id() == QMetaType::QByteArray ? QVariant(m_data.value(format).toUtf8())
                                                  : QVariant(m_data.value(format));
    }

private:
    QHash<QString, QString> m_data;
    mutable int m_answers;
};
