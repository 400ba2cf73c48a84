#pragma once

// Small pieces the database benchmarks share: waiting for the database thread
// and reporting percentiles of per-round times.

#include <benchmark/benchmark.h>

#include <QFuture>

#include <algorithm>
#include <type_traits>
#include <vector>

namespace korvel::bench {

// Waits for a future of the database thread without spinning, so that thread
// has the processor to itself. Only for work that needs no event loop here.
template <class T>
T awaitResult(QFuture<T> future) {
  future.waitForFinished();
  if constexpr (!std::is_void_v<T>) return future.result();
}

// Adds p50_ms and p99_ms of `millis` to the benchmark's counters.
inline void reportPercentiles(benchmark::State& state, std::vector<double> millis) {
  if (millis.empty()) return;
  std::sort(millis.begin(), millis.end());
  const auto at = [&](double q) { return millis[std::min(millis.size() - 1, static_cast<size_t>(q * millis.size()))]; };
  state.counters["p50_ms"] = at(0.50);
  state.counters["p99_ms"] = at(0.99);
}

}  // namespace korvel::bench
