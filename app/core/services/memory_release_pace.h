#pragma once

// Gives memory back while a long run of work goes on, at a pace. A run of
// copies fills the library's page cache with the pages each ingest and
// enrichment reads and writes (about 9 MiB per 1,000 copies of new words, up
// to the cache's 32 MiB), and the release after the run (memory_release.h)
// comes only once the copying pauses. With this pace the cache holds only
// what the last few seconds touched.
//
// `workDone()` is called as each piece of work ends; `release` runs when the
// run has gone on for `pace` since it began or since the last release. A
// pause longer than `pace` ends the run: the next work begins a new one, and
// a lone piece of work now and then never asks for anything (the release
// after the run does). UI thread; `release` must return at once and do its
// work elsewhere.

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <optional>

namespace korvel {

class MemoryReleasePace {
 public:
  // Milliseconds of a steady clock.
  using Clock = std::function<qint64()>;

  MemoryReleasePace(std::function<void()> release, std::chrono::milliseconds pace, Clock clock = steadyClockMs);

  void workDone();

  static qint64 steadyClockMs();

 private:
  std::function<void()> release_;
  qint64 paceMs_;
  Clock clock_;
  std::optional<qint64> lastWork_;
  qint64 since_ = 0;
};

}  // namespace korvel
