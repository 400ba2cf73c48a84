/*
 * Reads the current time from the system clock or from a replacement held in one process-wide
 * slot, and converts between microsecond time points and QDateTime. One mutex guards the slot for
 * reading and replacing.
 */
#include "core/utils/clock.h"

#include <QMutex>

namespace korvel {
namespace {

QMutex clockMutex;

ClockSource& sourceSlot() {
  static ClockSource source;
  return source;
}

}  // namespace

SystemTime clockNow() {
  {
    // The source runs under this lock, which is not recursive, so it must not call clockNow
    // itself.
    QMutexLocker lock(&clockMutex);
    if (const ClockSource& source = sourceSlot()) return source();
  }
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

QDateTime clockNowDateTime() { return toLocalDateTime(clockNow()); }

QDateTime toLocalDateTime(SystemTime time) {
  // Microseconds below a millisecond are cut off: 1,234,567 becomes 1234.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

SystemTime toSystemTime(const QDateTime& time) {
  return SystemTime(std::chrono::milliseconds(time.toMSecsSinceEpoch()));
}

void setClockSourceForTesting(ClockSource source) {
  QMutexLocker lock(&clockMutex);
  sourceSlot() = std::move(source);
}

}  // namespace korvel
