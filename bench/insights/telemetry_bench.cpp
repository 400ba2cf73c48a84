// Local telemetry at its capacity: 1,000 events recorded one after another
// (each rewrites the stored list of at most 800 texts), and reading back the
// newest 500 of 800 stored events, as the diagnostics export does.
// Run: build/default/bench/bench_telemetry_bench

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

#include "core/telemetry/korvel_telemetry.h"

using namespace korvel;

namespace {

// Only the last argument varies with i; the label and the properties are the same for every event.
TelemetryEvent sampleEvent(int i) {
  return TelemetryEvent::learning(QStringLiteral("nudge_outcome_recorded"),
                                  OrderedJson{{"atom", "garden planning"},
                                              {"routineType", "tag_pulse"},
                                              {"trigger", "routine"},
                                              {"outcome", "impression"},
                                              {"usefulnessWeight", 1.0},
                                              {"shouldSuppress", false}},
                                  QStringLiteral("tag_pulse_garden_%1").arg(i));
}

void BM_Record1000Events(benchmark::State& state) {
  for (auto _ : state) {
    // Creating the folder, store and repository is kept out of the timing. Each iteration gets a
    // new folder, so it starts with no events from the one before.
    state.PauseTiming();
    QTemporaryDir dir;
    auto store = std::make_unique<PreferenceStore>(dir.path() + QStringLiteral("/preferences.json"));
    // The lambda holds a reference to the local store, so the store is declared first and outlives
    // the repository.
    KorvelTelemetryRepository repository([&]() -> PreferenceStore& { return *store; });
    state.ResumeTiming();
    for (int i = 0; i < 1000; ++i) {
      // The futures are not waited for one by one; the calls follow each other directly, and the
      // flush after the loop is what the iteration waits on.
      QFuture<void> recorded = repository.record(sampleEvent(i));
      Q_UNUSED(recorded);
    }
    // Waiting inside the timed part makes the result include the flush, not just the 1,000 calls.
    store->flush().waitForFinished();
  }
}
BENCHMARK(BM_Record1000Events)->Unit(benchmark::kMillisecond);

void BM_RecentEvents500Of800(benchmark::State& state) {
  QTemporaryDir dir;
  PreferenceStore store(dir.path() + QStringLiteral("/preferences.json"));
  KorvelTelemetryRepository repository([&]() -> PreferenceStore& { return store; });
  // The store is filled once, before the timed loop. Nothing is recorded afterwards, so every
  // iteration reads the same events.
  for (int i = 0; i < 800; ++i) {
    QFuture<void> recorded = repository.record(sampleEvent(i));
    Q_UNUSED(recorded);
  }
  // The flush is finished before timing starts, so that its work does not overlap the reads.
  store.flush().waitForFinished();
  for (auto _ : state) benchmark::DoNotOptimize(repository.recentEvents(500));
}
BENCHMARK(BM_RecentEvents500Of800)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Initialize takes the benchmark library's own flags out of argc and argv, so it has to come
  // before the run.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
