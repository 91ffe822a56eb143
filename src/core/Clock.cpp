#include "core/Clock.h"

#include <mutex>

namespace Clock {

namespace {
// Read from any thread (the remote connections' pool judges idle time on its own thread).
std::mutex g_mutex;
QDateTime g_fixed;
}  // namespace

QDateTime now() {
    {
        std::lock_guard lock(g_mutex);
        if (g_fixed.isValid()) return g_fixed;
    }
    return QDateTime::currentDateTime();
}
qint64 msecsSinceEpoch() {
    {
        std::lock_guard lock(g_mutex);
        if (g_fixed.isValid()) return g_fixed.toMSecsSinceEpoch();
    }
    return QDateTime::currentMSecsSinceEpoch();
}
QDate today() { return now().date(); }
void setNow(const QDateTime& t) {
    std::lock_guard lock(g_mutex);
    g_fixed = t;
}
void advance(qint64 seconds) {
    const QDateTime moved = now().addSecs(seconds);
    std::lock_guard lock(g_mutex);
    g_fixed = moved;
}
void reset() {
    std::lock_guard lock(g_mutex);
    g_fixed = QDateTime();
}

}  // namespace Clock
