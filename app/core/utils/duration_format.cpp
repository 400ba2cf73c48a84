/*
 * Formats microsecond counts in two ways: a short text whose unit grows with the length, and a
 * clock form with a fixed six-digit fraction.
 */
#include "core/utils/duration_format.h"

#include <cmath>

namespace korvel {

QString formatShortDuration(std::chrono::microseconds duration) {
  const qint64 micros = duration.count();
  // Negative durations end here too, so -5000 gives "-5000us".
  if (micros < 1000) return QString::number(micros) + QStringLiteral("us");
  const qint64 millis = micros / 1000;
  if (millis < 1000) return QString::number(millis) + QStringLiteral("ms");
  const double seconds = double(millis) / 1000.0;
  if (seconds >= 60) {
    // Whole units only: 65,900,000 gives 1 minute and 65 % 60 = 5 seconds.
    return QString::number(micros / 60'000'000) + QStringLiteral("m ") + QString::number((micros / 1'000'000) % 60) +
           QStringLiteral("s");
  }
  if (seconds < 10) return QString::number(seconds, 'f', 1) + QStringLiteral("s");
  return QString::number(qint64(std::round(seconds))) + QStringLiteral("s");
}

QString formatClockDuration(std::chrono::microseconds duration) {
  const qint64 micros = duration.count();
  // The sign is taken off first because % on a negative number gives negative parts; -1,500,000
  // becomes "-0:00:01.500000".
  const qint64 magnitude = micros < 0 ? -micros : micros;
  return QStringLiteral("%1%2:%3:%4.%5")
      .arg(micros < 0 ? QStringLiteral("-") : QString())
      .arg(magnitude / 3'600'000'000)
      .arg((magnitude / 60'000'000) % 60, 2, 10, QLatin1Char('0'))
      .arg((magnitude / 1'000'000) % 60, 2, 10, QLatin1Char('0'))
      .arg(magnitude % 1'000'000, 6, 10, QLatin1Char('0'));
}

}  // namespace korvel
