#pragma once

// The application's clock. Code that stamps, expires or compares times reads
// "now" here, so tests can move time without sleeping.

#include <QDateTime>

#include <chrono>
#include <functional>

namespace korvel {

// A point in time with microsecond precision (QDateTime stops at milliseconds).
using SystemTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;
using ClockSource = std::function<SystemTime()>;

// The current time, from the system clock unless a test replaced it.
SystemTime clockNow();
// The same moment as a local QDateTime (milliseconds).
QDateTime clockNowDateTime();

QDateTime toLocalDateTime(SystemTime time);
SystemTime toSystemTime(const QDateTime& time);

// Replaces the clock for the whole process; an empty source restores the
// system clock. For tests only.
void setClockSourceForTesting(ClockSource source);

}  // namespace korvel
