// The program's clock. Everything that reads the time asks here, so tests can set it.
#pragma once

#include <QDateTime>

namespace Clock {

QDateTime now();
// The same moment as milliseconds since the epoch (UTC), without a time zone's work: for
// measuring spans often (the remote pool's idle times).
qint64 msecsSinceEpoch();
QDate today();
// Tests: freeze the clock at a moment, move it on, or let it follow the system again.
void setNow(const QDateTime& t);
void advance(qint64 seconds);
void reset();

}  // namespace Clock
