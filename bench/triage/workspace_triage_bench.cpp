// The workspace map worked out again over libraries of 1k, 10k and 100k
// clips, as the review state does after 20 changed clips: the newest 100
// clips and the keyword IDF of the whole library read on the database
// thread, clustered on the analysis bus, the result cached. Counters: the
// peak memory the run adds, and the UI thread's longest gap meanwhile (the
// run must leave the UI responsive). Also the library stamp the review state
// reads after every write to the clips.
// Run: build/default/bench/bench_workspace_triage_bench

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

#include "../support/clip_library.h"
#include "../support/peak_memory.h"
#include "../support/ui_gap.h"
#include "core/database/korvel_database.h"
#include "core/utils/workload_queue.h"
#include "features/triage/domain/services/idf_service.h"
#include "features/triage/domain/services/library_stamp.h"
#include "features/triage/domain/services/triage_service.h"

namespace korvel {
namespace {

template <class T>
T waitFor(QFuture<T> future) {
  while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return future.result();
}

void BM_WorkspaceTriageRun(benchmark::State& state) {
  const int clips = int(state.range(0));
  KorvelDatabase database({.path = bench::copyOfLibrary(clips, QStringLiteral("triage"))});
  IdfService idf(database);
  WorkloadQueue queue;
  TriageService::Options options;
  options.queue = &queue;
  TriageService service(database, idf, [] { return HalvexDnaSettings{}; }, options);
  waitFor(database.run([](DatabaseConnection&) { return 0; }));  // opened before timing

  double worstGapMs = 0;
  double peakMiB = 0;
  qint64 atoms = 0;
  for (auto _ : state) {
    const qint64 start = bench::startPeak();
    const TriageResult result = [&] {
      const bench::UiGapWatch watch(worstGapMs);
      return waitFor(service.runTriage(TriageRunMode::regenerate));
    }();
    peakMiB = std::max(peakMiB, bench::peakRiseMiB(start));
    if (result.error) state.SkipWithError(result.error->toStdString().c_str());
    atoms = qint64(result.atoms.size());
    // The cache write waits on the queue: let it finish outside the timing.
    state.PauseTiming();
    while (queue.pendingCount() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    state.ResumeTiming();
  }
  state.counters["peak_rise_MiB"] = peakMiB;
  state.counters["ui_max_gap_ms"] = worstGapMs;
  state.counters["atoms"] = double(atoms);
}
BENCHMARK(BM_WorkspaceTriageRun)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_LibraryStampRead(benchmark::State& state) {
  KorvelDatabase database({.path = bench::clipLibrary(int(state.range(0)))});
  for (auto _ : state) benchmark::DoNotOptimize(waitFor(database.run([](DatabaseConnection& c) { return readLibraryStamp(c); })));
}
BENCHMARK(BM_LibraryStampRead)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvel

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
