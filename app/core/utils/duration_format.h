#pragma once

// The short duration text of time-out and guard log lines: "999us", "12ms",
// "2.5s", "12s", "1m 5s".

#include <QString>

#include <chrono>

namespace korvel {

QString formatShortDuration(std::chrono::microseconds duration);

// Hours, minutes, seconds and microseconds: "0:00:30.000000", "12:05:01.250000".
QString formatClockDuration(std::chrono::microseconds duration);

}  // namespace korvel
