#pragma once

// Peak resident memory of this process, for memory counters of benchmarks.

#include <fstream>
#include <string>

namespace korvel::bench {

// The peak resident memory in kilobytes since the last reset.
inline long peakRssKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// Starts a new peak at the current resident memory.
inline void resetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace korvel::bench
