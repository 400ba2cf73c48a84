// The background rebuild of search indexes of the earlier form, at 100k and
// 1M clips: a library whose indexes an earlier version wrote opens at once,
// and while the folded indexes are built beside the old ones the history
// search keeps answering: it waits for one batch at most.
//
//   Rebuild/<clips>   open_ms     the opening (the upgrade step only prepares)
//                     rebuild_s   from the opening until the new indexes are in place
//                     batch_p50_ms, batch_max_ms  the batches on the database
//                                 thread; last_batch_ms the one that swaps the indexes
//                     p50_ms/p99_ms  a history search ("garden") after every
//                                 eighth batch, from the UI thread
//
// Run: build/default/bench/bench_search_rebuild_bench [--benchmark_filter=Rebuild/100000]
// (KORVEL_SEARCH_BENCH_CLIPS=2000 for a quick run at another size)

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <algorithm>
#include <utility>
#include <vector>

#include "../support/clip_library.h"
#include "../support/timing.h"
#include "core/database/korvel_database.h"
#include "core/database/schema_helpers.h"
#include "core/database/search_index_rebuild.h"
#include "core/database/trigram_search_index.h"

using namespace korvel;

namespace {

// A copy of the library of `clips` clips with its indexes in the earlier form
// (SQLite's unicode61 and trigram tokenizers) and the version before.
QString earlierLibrary(int clips) {
  const QString path = bench::copyOfLibrary(clips, "earlier");
  KorvelDatabase db({.path = path});
  bench::awaitResult(db.run([](DatabaseConnection& c) {
    c.transaction([&] {
      for (const char* trigger : {"clip_events_fts", "clip_events_ad", "clip_events_au", "clip_events_trigram_ai",
                                  "clip_events_trigram_ad", "clip_events_trigram_au"})
        c.execute(QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(trigger)));
      c.execute(QStringLiteral("DROP TABLE clip_search"));
      c.execute(QStringLiteral("DROP TABLE clip_search_trigram"));
      c.execute(QStringLiteral("CREATE VIRTUAL TABLE clip_search USING fts5(%1, tokenize=\"unicode61\")")
                    .arg(schema::searchIndexColumns()));
      c.execute(QStringLiteral("CREATE VIRTUAL TABLE clip_search_trigram USING fts5(%1, tokenize=\"trigram\")")
                    .arg(schema::trigramIndexColumns()));
      schema::backfillClipSearch(c);
      schema::createFtsTable(c);  // the triggers; the tables stay as they are
      schema::createTrigramSearchIndex(c);
      schema::fillTrigramSearchIndex(c);
      c.execute(QStringLiteral("PRAGMA user_version = 23"));
    });
    c.selectValue(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    return 0;
  }));
  return path;
}

void BM_Rebuild(benchmark::State& state) {
  const int clips = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    const QString path = earlierLibrary(clips);
    state.ResumeTiming();
    QElapsedTimer timer;
    timer.start();
    // The batches are queued here as the database core queues them, so each
    // one can be timed; a search goes between every eighth.
    KorvelDatabase db({.path = path, .holdSearchIndexRebuild = true});
    bench::awaitResult(db.run([](DatabaseConnection&) { return 0; }));
    const double openMs = timer.nsecsElapsed() / 1e6;
    std::vector<double> batches;
    std::vector<double> searches;
    for (bool more = true; more;) {
      const auto [ms, again] = bench::awaitResult(db.run([](DatabaseConnection& c) {
        QElapsedTimer batch;
        batch.start();
        const bool again = continueSearchIndexRebuild(c, std::chrono::milliseconds(25));
        return std::make_pair(batch.nsecsElapsed() / 1e6, again);
      }));
      batches.push_back(ms);
      more = again;
      if (batches.size() % 8 != 0) continue;
      QElapsedTimer search;
      search.start();
      auto watch = db.watchSearchClipsFts(QStringLiteral("garden"), 50);
      QEventLoop loop;
      QObject::connect(watch.get(), &QueryWatchBase::changed, &loop, &QEventLoop::quit);
      if (watch->emissions() == 0) loop.exec();
      searches.push_back(search.nsecsElapsed() / 1e6);
    }
    state.counters["open_ms"] = openMs;
    state.counters["rebuild_s"] = timer.nsecsElapsed() / 1e9;
    state.counters["batches"] = static_cast<double>(batches.size());
    std::vector<double> sorted = batches;
    std::sort(sorted.begin(), sorted.end());
    state.counters["batch_p50_ms"] = sorted[sorted.size() / 2];
    state.counters["batch_max_ms"] = sorted.back();
    state.counters["last_batch_ms"] = batches.back();  // the swap
    bench::reportPercentiles(state, searches);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  QList<int> sizes{100000, 1000000};
  if (const QString chosen = qEnvironmentVariable("KORVEL_SEARCH_BENCH_CLIPS"); !chosen.isEmpty()) {
    sizes.clear();
    for (const QString& size : chosen.split(u',', Qt::SkipEmptyParts))
      if (const int clips = size.trimmed().toInt(); clips > 0) sizes << clips;
  }
  for (int clips : sizes)
    benchmark::RegisterBenchmark("Rebuild", BM_Rebuild)->Arg(clips)->Iterations(1)->Unit(benchmark::kSecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
