// Text clips against a library of 500 recent texts, at recent-clip windows of
// 100 and 500 (the argument):
//   BM_IngestTextClip   the whole ingest road (typing, hashing, duplicate
//                       checks, MinHash pre-selection, triage gate, safety
//                       screen, routing, storage); clips per second and the
//                       p50/p99 latency of one clip.
//   BM_IngestAtScale    the same on the benchmark library of 100k and 1M
//                       clips (bench/support/clip_library.h), at windows 100
//                       and 500: <clips>/<window>.
//   BM_TriagePass       the near-duplicate gate alone, as the ingest runs it:
//                       the window's candidates by signature, then the
//                       Jaccard test on the triage pool.
//   BM_TriagePassAfresh the same without the kept profiles: every text of
//                       the window read and tokenised again for each clip,
//                       as before they were kept.
//   BM_SemanticFingerprint the semantic fingerprint of one such text (part
//                       of the analysis every text goes through).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "../support/clip_library.h"
#include "core/database/korvel_database.h"
#include "core/platform/preference_store.h"
#include "core/services/isolate_pool.h"
#include "core/services/memory_release.h"
#include "core/services/pipeline_activity.h"
#include "core/utils/workload_queue.h"
#include "features/ingestion/data/repositories/clip_repository.h"
#include "features/ingestion/domain/services/content_fingerprint_service.h"
#include "features/ingestion/domain/services/content_hash_registry.h"
#include "features/ingestion/domain/usecases/ingest_clip.h"
#include "features/ingestion/domain/usecases/recent_clip_candidates.h"

namespace korvel {
namespace {

// Runs the event loop until `future` finishes, waking as the application's
// loop does (no polling, which would add its own delay to every hand-over).
template <class T>
T await(QFuture<T> future) {
  if (!future.isFinished()) {
    QEventLoop loop;
    QFutureWatcher<T> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished()) loop.exec();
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

// A database with 500 recent texts of 40 to 440 words.
struct Library {
  QTemporaryDir dir;
  KorvelDatabase db;
  QRandomGenerator random{3};

  Library() : db(options(dir)) {
    for (int i = 0; i < 500; ++i) {
      auto row = ClipEventsCompanion::insert(QStringLiteral("recent-%1").arg(i), "created", "text",
                                             randomText(random, 40 + int(random.bounded(400))),
                                             QStringLiteral("hash-%1").arg(i));
      row.tag = QString("#Untagged");
      await(db.insert(row));
    }
  }
  ~Library() { db.close(); }

  static DatabaseOptions options(const QTemporaryDir& dir) {
    DatabaseOptions o;
    o.path = dir.path() + "/bench.sqlite";
    return o;
  }
};

// Times `one` on a fresh text per iteration and reports the rate and latencies.
void measure(benchmark::State& state, QRandomGenerator& random, const std::function<void(const QString&)>& one) {
  std::vector<double> latenciesMs;
  for (auto _ : state) {
    state.PauseTiming();
    const QString text = randomText(random, 30 + int(random.bounded(200)));
    state.ResumeTiming();
    QElapsedTimer clock;
    clock.start();
    one(text);
    latenciesMs.push_back(double(clock.nsecsElapsed()) / 1e6);
  }
  std::sort(latenciesMs.begin(), latenciesMs.end());
  if (!latenciesMs.empty()) {
    state.counters["p99_ms"] = latenciesMs[size_t(double(latenciesMs.size() - 1) * 0.99)];
    state.counters["p50_ms"] = latenciesMs[latenciesMs.size() / 2];
  }
  state.counters["clips_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Ingests fresh texts into `db` through the use case, at the window `window`.
void measureIngest(benchmark::State& state, KorvelDatabase& db, qint64 window, QRandomGenerator& random) {
  QTemporaryDir preferences;
  ClipRepository repository(db);
  IsolatePool pool(2, std::chrono::seconds(10));
  TriageConfig config;
  config.recentClipWindow = window;
  TriageGate gate(pool, config);
  PreferenceStore store(preferences.path() + "/preferences.json");
  ContentHashRegistry registry(store);
  PipelineActivityNotifier activity;
  WorkloadQueue queue;
  IngestClipUseCase useCase(
      IngestDependencies{&repository, &db, &gate, &registry, &activity, &queue, /*enrichment=*/nullptr});
  // The first ingest works out the window's profiles; the rest reuse them.
  await(useCase.execute(randomText(random, 50)));
  measure(state, random, [&](const QString& text) { benchmark::DoNotOptimize(await(useCase.execute(text))); });
}

void BM_IngestTextClip(benchmark::State& state) {
  Library library;
  measureIngest(state, library.db, state.range(0), library.random);
}
BENCHMARK(BM_IngestTextClip)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(500)->UseRealTime();

void BM_IngestAtScale(benchmark::State& state) {
  const int clips = int(state.range(0));
  KorvelDatabase db({.path = bench::copyOfLibrary(clips, "ingest")});
  QRandomGenerator random(17);
  measureIngest(state, db, state.range(1), random);
  db.close();
}
BENCHMARK(BM_IngestAtScale)
    ->ArgsProduct({{100000, 1000000}, {100, 500}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(500)
    ->UseRealTime();

void BM_TriagePass(benchmark::State& state) {
  Library library;
  IsolatePool pool(2, std::chrono::seconds(10));
  TriageConfig config;
  config.recentClipWindow = state.range(0);
  TriageGate gate(pool, config);
  RecentClipCandidates candidates(library.db);
  await(candidates.select(similarityProfile("warm up the profiles"), config));
  measure(state, library.random, [&](const QString& text) {
    const SimilarityProfile profile = similarityProfile(text);
    const std::vector<RecentClipSnapshot> selected = await(candidates.select(profile, config));
    benchmark::DoNotOptimize(await(gate.evaluate(text, selected, profile.tokens)));
  });
}
BENCHMARK(BM_TriagePass)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1000)->UseRealTime();

void BM_TriagePassAfresh(benchmark::State& state) {
  Library library;
  IsolatePool pool(2, std::chrono::seconds(10));
  TriageConfig config;
  config.recentClipWindow = state.range(0);
  TriageGate gate(pool, config);
  measure(state, library.random, [&](const QString& text) {
    RecentClipCandidates candidates(library.db);
    const SimilarityProfile profile = similarityProfile(text);
    const std::vector<RecentClipSnapshot> selected = await(candidates.select(profile, config));
    benchmark::DoNotOptimize(await(gate.evaluate(text, selected, profile.tokens)));
  });
}
BENCHMARK(BM_TriagePassAfresh)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(100)->UseRealTime();

void BM_SemanticFingerprint(benchmark::State& state) {
  QRandomGenerator random(7);
  std::vector<QString> texts;
  for (int i = 0; i < 64; ++i) texts.push_back(randomText(random, 30 + int(random.bounded(200))));
  size_t next = 0;
  for (auto _ : state) benchmark::DoNotOptimize(ContentDeduplicator::generateSemanticFingerprint(texts[next++ % 64]));
}
BENCHMARK(BM_SemanticFingerprint)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvel

int main(int argc, char** argv) {
  // The allocator as the application sets it up before its first thread.
  korvel::configureAllocator();
  QTemporaryDir home;
  for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
    qputenv(name, home.path().toUtf8());
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
