// Costs of the application database at library sizes of 10k and 100k clips:
//   - one clip insert through the table layer (thread hop included);
//   - the re-emission of the history watches after an insert.
// Search and repeat copies at 100k and 1M: history_search_bench, repeat_copy_bench.
// Run: build/default/bench/bench_database_bench
// Generated libraries are kept in a temporary folder for the run only.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <vector>

#include "../support/clip_library.h"
#include "../support/timing.h"
#include "core/database/korvel_database.h"

using namespace korvel;

namespace {

template <class T>
T await(QFuture<T> future) {
  while (!future.isFinished()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  if constexpr (std::is_void_v<T>) {
    future.waitForFinished();
  } else {
    return future.result();
  }
}

template <class T>
void awaitEmissions(const QueryWatch<T>& watch, int count) {
  while (watch.emissions() < count) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_InsertClip(benchmark::State& state) {
  KorvelDatabase db({.path = bench::copyOfLibrary(static_cast<int>(state.range(0)), "insert")});
  int next = 0;
  for (auto _ : state) {
    const QString id = QString("new-%1").arg(next++);
    await(db.insert(ClipEventsCompanion::insert(id, "created", "text", "a freshly copied garden note", "h" + id)));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_WatchReEmission(benchmark::State& state) {
  KorvelDatabase db({.path = bench::copyOfLibrary(static_cast<int>(state.range(0)), "watch")});
  auto history = db.watchAllClips(50);
  auto count = db.watchAllClipsCount();
  awaitEmissions(*history, 1);
  awaitEmissions(*count, 1);
  int next = 0;
  std::vector<double> millis;
  for (auto _ : state) {
    const int expected = history->emissions() + 1;
    const QString id = QString("new-%1").arg(next++);
    QElapsedTimer timer;
    timer.start();
    await(db.insert(ClipEventsCompanion::insert(id, "created", "text", "another garden note", "h" + id)));
    awaitEmissions(*history, expected);
    awaitEmissions(*count, expected);
    millis.push_back(timer.nsecsElapsed() / 1e6);
  }
  bench::reportPercentiles(state, millis);
}

}  // namespace

BENCHMARK(BM_InsertClip)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_WatchReEmission)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
