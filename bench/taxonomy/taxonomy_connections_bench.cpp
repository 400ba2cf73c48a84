// The taxonomy screen's connection list: one watched query over 50,000
// connections and 10,000 keywords (2,000 of them in the selected notebook),
// measured from a keyword insert until the watch has emitted again, and a
// first run of the query.
// Run: build/default/bench/bench_taxonomy_connections_bench

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <vector>

#include "../support/timing.h"
#include "core/database/korvel_database.h"
#include "features/taxonomy/data/taxonomy_repository.h"

using namespace korvel;

namespace {

// Turns this thread's event loop in slices of at most 5 ms until the watch has emitted `count`
// times in total since it began. There is no timeout, so a count that is never reached hangs the
// benchmark.
template <class T>
void awaitEmissions(const QueryWatch<T>& watch, int count) {
  while (watch.emissions() < count) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void fill(KorvelDatabase& db) {
  bench::awaitResult(db.transaction([](DatabaseConnection& c) {
    for (int i = 0; i < 10'000; ++i) {
      HalvexKeywordsCompanion keyword = HalvexKeywordsCompanion::insert(QStringLiteral("term%1").arg(i));
      // Every fifth keyword goes to the measured notebook: 10,000 / 5 = 2,000.
      keyword.notebookId = i % 5 == 0 ? QStringLiteral("master_corpus") : QStringLiteral("notebook%1").arg(i % 7);
      keyword.frequency = i % 97;
      c.insert(keyword, InsertMode::orReplace);
    }
    for (int i = 0; i < 50'000; ++i) {
      // Ends run up to term11999 but keywords stop at term9999, so some ends have no keyword row:
      // i = 1500 links term10500 to term7505.
      c.insert(HalvexConnectionsCompanion::insert(QStringLiteral("term%1").arg((i * 7) % 12'000),
                                                  QStringLiteral("term%1").arg((i * 13 + 5) % 12'000),
                                                  (i % 1000) / 1000.0),
               InsertMode::orReplace);
    }
    return 0;
  }));
}

void BM_WatchConnections(benchmark::State& state) {
  // Declared before `db`, so the database is destroyed before its folder is removed.
  QTemporaryDir dir;
  KorvelDatabase db({.path = dir.path() + "/korvel_event_log.sqlite"});
  fill(db);
  TaxonomyRepository repository(db);
  std::vector<double> millis;
  size_t rows = 0;
  int next = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto watch = repository.watchConnections(QStringLiteral("master_corpus"));
    state.ResumeTiming();
    QElapsedTimer timer;
    // Runs across both waits, so each sample holds the first result as well as the one after the
    // insert.
    timer.start();
    awaitEmissions(*watch, 1);
    // A keyword added to the notebook: the list comes again.
    HalvexKeywordsCompanion keyword = HalvexKeywordsCompanion::insert(QStringLiteral("fresh%1").arg(next++));
    // `next` outlives the iteration, so each insert adds a new term (fresh0, fresh1) instead of
    // replacing a row.
    bench::awaitResult(db.insert(keyword, InsertMode::orReplace));
    awaitEmissions(*watch, 2);
    millis.push_back(timer.nsecsElapsed() / 1e6);
    rows = watch->value()->size();
  }
  state.counters["rows"] = double(rows);
  // With 20 samples p99 is index 19, the slowest round.
  bench::reportPercentiles(state, millis);
}

}  // namespace

BENCHMARK(BM_WatchConnections)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

int main(int argc, char** argv) {
  // Must exist before the benchmarks run, as `awaitEmissions` processes its events.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
