// Keeps what the program writes to its failure log (category zorvik.store) while it lives.
#pragma once

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

class StoreLogCapture {
public:
    // Installs keep as the process's message handler and keeps the one it replaces, which the
    // destructor puts back. current is a single static pointer to the latest capture.
    StoreLogCapture() : m_previous(qInstallMessageHandler(&StoreLogCapture::keep)) { current() = this; }
    ~StoreLogCapture() {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    StoreLogCapture(const StoreLogCapture&) = delete;
    StoreLogCapture& operator=(const StoreLogCapture&) = delete;

    const QStringList& lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    static StoreLogCapture*& current() {
        static StoreLogCapture* c = nullptr;
        return c;
    }
    // Messages of other categories, or any message while no capture is current, are dropped rather
    // than passed on to the previous handler.
    static void keep(QtMsgType, const QMessageLogContext& context, const QString& text) {
        if (current() && context.category && QByteArray(context.category) == "zorvik.store")
            current()->m_lines.append(text);
    }
    QtMessageHandler m_previous;
    QStringList m_lines;
};
