// The dates that mark "not set" in the records.
#pragma once

#include <QDate>
#include <QDateTime>

namespace KvoMain {

inline QDate DateNotSet() { return QDate(2010, 1, 1); }
inline QDateTime DateTimeNotSet() { return QDateTime(DateNotSet(), QTime(0, 0)); }

}  // namespace KvoMain
