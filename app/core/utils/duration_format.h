#pragma once

// The short duration text of time-out and guard log lines: "999us", "12ms",
// "2.5s", "12s", "1m 5s".

#include <QString>

#include <chrono>

namespace korvel {

QString formatShortDuration(std::chrono::microseconds duration);

}  // namespace korvel
