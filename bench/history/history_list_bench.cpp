// The history list's cost of a new clip at library sizes of 10k and 100k:
// the time from one insert until the list shows it, with the list, its
// count, the repository statistics and a full-text search watch all live.
// Run: build/default/bench/bench_history_list_bench
// Libraries are generated in a temporary folder for the run only.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/database/korvel_database.h"
#include "core/state/clips_state.h"
#include "core/providers/provider_container.h"

using namespace korvel;

namespace {

template <class T>
T await(QFuture<T> future) {
  while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  if constexpr (std::is_void_v<T>) {
    future.waitForFinished();
  } else {
    return future.result();
  }
}

// Has no time limit: the condition has to come true through events handled on this thread. It is
// checked again after each round of events.
template <class Pred>
void spinUntil(Pred done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// One transaction holds all rows. Their times lie one second apart and end a second before now:
// with 10000 rows, c0 is 10000 s old and c9999 one second. The benchmark's own clips can then come
// first in the list.
void fill(KorvelDatabase& db, int count) {
  const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-count);
  await(db.transaction([count, start](DatabaseConnection& c) {
    const char* tags[] = {"news", "work", "recipes", "code", "travel"};
    for (int i = 0; i < count; ++i) {
      auto row = ClipEventsCompanion::insert(QStringLiteral("c%1").arg(i), "created", i % 4 == 0 ? "url" : "text",
                                             QStringLiteral("garden note %1 about topic %2").arg(i).arg(i % 97),
                                             QStringLiteral("h%1").arg(i));
      row.timestamp = start.addSecs(i);
      // Every third row has a tag, and as 3 and 5 share no factor all five occur: rows 0, 3, 6, 9
      // and 12 get news, code, work, travel and recipes.
      if (i % 3 == 0) row.tag = QString::fromLatin1(tags[i % 5]);
      c.insert(row);
    }
    return 0;
  }));
}

void BM_InsertToListReEmission(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  QTemporaryDir dir;
  // A private data folder, so the container's database is a fresh file.
  qputenv("XDG_DATA_HOME", dir.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toUtf8());
  auto container = std::make_unique<ProviderContainer>();
  KorvelDatabase& db = dbProvider(*container);
  // Filled before the watchers below exist, so they load the finished library once rather than
  // react to its making.
  fill(db, size);

  auto& list = clipsProvider(*container);
  auto& count = clipsCountProvider(*container);
  auto& stats = historyRepositoryStatsProvider(*container);
  auto search = db.watchSearchClipsFts(QStringLiteral("garden"), 50);
  // Every watcher must have delivered its first result, or the first insert would be timed
  // together with the initial loading.
  spinUntil([&] {
    return list.state().hasData() && count.state().hasData() && stats.state().hasData() && search->emissions() > 0;
  });

  int next = 0;
  qint64 total = size;
  std::vector<double> millis;
  double countMs = 0, statsMs = 0, allMs = 0;
  for (auto _ : state) {
    const QString id = QStringLiteral("new-%1").arg(next++);
    // Read before the insert, so an emission that arrives while the list or the counts are awaited
    // still counts as the answer to it.
    const int searchBefore = search->emissions();
    ++total;
    QElapsedTimer timer;
    timer.start();
    await(db.insert(ClipEventsCompanion::insert(id, "created", "text", "another garden note", "h" + id)));
    spinUntil([&] {
      const auto v = list.state().value();
      return v && !v->empty() && v->front().clip.id == id;
    });
    // The timer is never restarted and the waits follow one another, so each figure includes those
    // before it. A count that arrives ahead of the list is recorded at the list's time, and
    // search_ms is the time until all four are up to date.
    const double listMs = timer.nsecsElapsed() / 1e6;
    spinUntil([&] { return count.state().value() == total; });
    countMs += timer.nsecsElapsed() / 1e6;
    spinUntil([&] { return stats.state().value() && stats.state().value()->totalClips == total; });
    statsMs += timer.nsecsElapsed() / 1e6;
    spinUntil([&] { return search->emissions() > searchBefore; });
    allMs += timer.nsecsElapsed() / 1e6;
    millis.push_back(listMs);
  }
  // At least 1, so the means do not divide by zero when no iteration ran.
  const double n = std::max<size_t>(1, millis.size());
  // Mean time from the insert until each watcher has re-emitted.
  state.counters["count_ms"] = countMs / n;
  state.counters["stats_ms"] = statsMs / n;
  state.counters["search_ms"] = allMs / n;
  std::sort(millis.begin(), millis.end());
  if (!millis.empty()) {
    state.counters["list_p50_ms"] = millis[millis.size() / 2];
    // With the 30 iterations set below, the index is 30 * 99 / 100 = 29, the slowest insert; p50
    // is the one at index 15.
    state.counters["list_p99_ms"] = millis[std::min(millis.size() - 1, millis.size() * 99 / 100)];
  }
  // The container, and the database it opened, go before dir removes the folder they lie in.
  container.reset();
}

}  // namespace

BENCHMARK(BM_InsertToListReEmission)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
