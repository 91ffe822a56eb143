#include "core/StoreLog.h"

Q_LOGGING_CATEGORY(lcStore, "zorvik.store")

namespace StoreLog {

void Failure(const char* store, const QString& reason) {
    qCWarning(lcStore).noquote() << store << ":"
                                 << (reason.isEmpty() ? QStringLiteral("(no reason given)") : reason);
}

}  // namespace StoreLog
