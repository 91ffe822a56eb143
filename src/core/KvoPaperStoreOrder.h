// The order in which the paper editor browses the papers (排序, then 编号): the 编号 of every
// paper, read on the program's pool on a connection of its own once the editor is painted (on a
// bank of many papers a window that waited for it would open late). The editor's moves wait for
// it; a click that needs it before it has come takes it here, which reads it on the spot when it
// is not in yet.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QObject;
namespace Background {
template <typename Result>
class Read;
}

namespace KvoPaperStore {

// The papers' 编号 in the editor's order; ok false with the reason when they could not be read.
struct NumberList {
    QStringList numbers;
    QString error;
    bool ok = false;
};

class PaperOrder {
public:
    PaperOrder();
    // A read on its way is stopped and answers no one.
    ~PaperOrder();

    // Where the order goes when it has been read: done(list) on context's thread, while context
    // lives; a failed read comes too (ok false).
    void whenRead(QObject* context, std::function<void(const NumberList&)> done);
    // Starts the read on the pool; a read still on its way is stopped and never answered.
    void read();
    // For a click that needs the order now: the read's answer when it has come and not been
    // given yet, otherwise the order read on the caller's thread (the read on its way stopped).
    NumberList take();
    // True while a read started is on its way.
    bool pending() const;

private:
    std::unique_ptr<Background::Read<NumberList>> m_read;
};

}  // namespace KvoPaperStore
