// Text clips through the whole ingest road (typing, hashing, duplicate checks,
// MinHash pre-selection, triage gate, safety screen, routing, storage) with
// 500 recent clips in the database; reports clips per second and the p99
// latency of one clip. The argument is the recent-clip window.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "core/database/korvel_database.h"
#include "core/platform/preference_store.h"
#include "core/services/isolate_pool.h"
#include "core/services/pipeline_activity.h"
#include "core/utils/workload_queue.h"
#include "features/ingestion/data/repositories/clip_repository.h"
#include "features/ingestion/domain/services/content_hash_registry.h"
#include "features/ingestion/domain/usecases/ingest_clip.h"

namespace korvel {
namespace {

template <class T>
T await(QFuture<T> future) {
  while (!future.isFinished()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!future.isFinished()) QThread::usleep(50);
  }
  if constexpr (!std::is_void_v<T>) return future.result();
}

QString randomText(QRandomGenerator& random, int words) {
  static const QStringList vocabulary = [] {
    QStringList all;
    QRandomGenerator seed(11);
    for (int i = 0; i < 8000; ++i) {
      QString word;
      const int length = 3 + int(seed.bounded(8));
      for (int j = 0; j < length; ++j) word += QChar('a' + int(seed.bounded(26)));
      all << word;
    }
    return all;
  }();
  QStringList picked;
  for (int i = 0; i < words; ++i) picked << vocabulary[int(random.bounded(vocabulary.size()))];
  return picked.join(' ');
}

void BM_IngestTextClip(benchmark::State& state) {
  QTemporaryDir dir;
  DatabaseOptions options;
  options.path = dir.path() + "/bench.sqlite";
  KorvelDatabase db(options);
  ClipRepository repository(db);
  IsolatePool pool(2, std::chrono::seconds(10));
  TriageConfig config;
  config.recentClipWindow = state.range(0);
  TriageGate gate(pool, config);
  PreferenceStore store(dir.path() + "/preferences.json");
  ContentHashRegistry registry(store);
  PipelineActivityNotifier activity;
  WorkloadQueue queue;
  IngestClipUseCase useCase(
      IngestDependencies{&repository, &db, &gate, &registry, &activity, &queue, /*enrichment=*/nullptr});

  QRandomGenerator random(3);
  for (int i = 0; i < 500; ++i) {
    auto row = ClipEventsCompanion::insert(QStringLiteral("recent-%1").arg(i), "created", "text",
                                           randomText(random, 40 + int(random.bounded(400))),
                                           QStringLiteral("hash-%1").arg(i));
    row.tag = QString("#Untagged");
    await(db.insert(row));
  }

  std::vector<double> latenciesMs;
  for (auto _ : state) {
    state.PauseTiming();
    const QString text = randomText(random, 30 + int(random.bounded(200)));
    state.ResumeTiming();
    QElapsedTimer clock;
    clock.start();
    benchmark::DoNotOptimize(await(useCase.execute(text)));
    latenciesMs.push_back(double(clock.nsecsElapsed()) / 1e6);
  }
  std::sort(latenciesMs.begin(), latenciesMs.end());
  if (!latenciesMs.empty()) {
    state.counters["p99_ms"] = latenciesMs[size_t(double(latenciesMs.size() - 1) * 0.99)];
    state.counters["p50_ms"] = latenciesMs[latenciesMs.size() / 2];
  }
  state.counters["clips_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  db.close();
}
BENCHMARK(BM_IngestTextClip)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();

}  // namespace
}  // namespace korvel

int main(int argc, char** argv) {
  QTemporaryDir home;
  for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
    qputenv(name, home.path().toUtf8());
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
