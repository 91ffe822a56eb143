#include "core/Clock.h"

namespace Clock {

namespace {
QDateTime g_fixed;
}

QDateTime now() { return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime(); }
QDate today() { return now().date(); }
void setNow(const QDateTime& t) { g_fixed = t; }
void advance(qint64 seconds) { g_fixed = now().addSecs(seconds); }
void reset() { g_fixed = QDateTime(); }

}  // namespace Clock
