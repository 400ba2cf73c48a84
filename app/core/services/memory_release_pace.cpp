/*
 * Measures the current run of work against a clock and calls the release from inside workDone.
 */
#include "core/services/memory_release_pace.h"

#include <utility>

namespace korvel {

MemoryReleasePace::MemoryReleasePace(std::function<void()> release, std::chrono::milliseconds pace, Clock clock)
    : release_(std::move(release)), paceMs_(pace.count()), clock_(std::move(clock)) {}

qint64 MemoryReleasePace::steadyClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void MemoryReleasePace::workDone() {
  const qint64 now = clock_();
  // With a pace of 5000, calls at 0, 3000 and 5000 release at 5000; a next call at 10001 starts
  // over.
  if (!lastWork_ || now - *lastWork_ > paceMs_) {
    since_ = now;
  } else if (now - since_ >= paceMs_) {
    since_ = now;
    release_();
  }
  lastWork_ = now;
}

}  // namespace korvel
