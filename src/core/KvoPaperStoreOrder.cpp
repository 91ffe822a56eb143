/*
 * Reads the 编号 list through ListNumbers in a background read and hands it to the callback set by
 * whenRead; take gives a finished answer, or else reads the list at once on a connection of its
 * own.
 */
#include "core/KvoPaperStoreOrder.h"

#include "core/BackgroundRead.h"
#include "core/KvoBiaoZhun.h"
#include "core/KvoPaperStore.h"

#include <utility>

namespace KvoPaperStore {

namespace {

NumberList listNumbers(db::LocalDb& db) {
    NumberList n;
    n.ok = ListNumbers(db, n.numbers, &n.error);
    return n;
}

}  // namespace

PaperOrder::PaperOrder() : m_read(std::make_unique<Background::Read<NumberList>>()) {}

PaperOrder::~PaperOrder() = default;

void PaperOrder::whenRead(QObject* context, std::function<void(const NumberList&)> done) {
    m_read->whenReady(context, std::move(done));
}

void PaperOrder::read() {
    m_read->start(listNumbers, [](const QString& why) {
        // A read that fails to start gives an empty list with ok false; an empty reason is
        // replaced by a fixed message.
        return NumberList{{}, why.isEmpty() ? QStringLiteral("无法打开本地数据库") : why, false};
    });
}

NumberList PaperOrder::take() {
    if (std::optional<NumberList> taken = m_read->take()) return std::move(*taken);
    KvoBiaoZhun::LocalCall connection;
    return listNumbers(connection);
}

bool PaperOrder::pending() const { return m_read->pending(); }

}  // namespace KvoPaperStore
