// A new clip reaching the brief library's clip list, with 10k and 100k clips
// stored, without a search (the 24 newest) and with one (the 36 best matches).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/database/korvel_database.h"
#include "core/providers/provider_container.h"
#include "features/brief_studio/presentation/providers/brief_library_provider.h"
#include "features/brief_studio/presentation/providers/brief_studio_provider.h"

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

// Runs the event loop until the condition holds. There is no timeout: a condition that never comes
// true hangs the benchmark.
template <class Pred>
void spinUntil(Pred done) {
  while (!done()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!done()) QThread::usleep(20);
  }
}

void BM_NewClipReachesLibraryList(benchmark::State& state) {
  const int total = int(state.range(0));
  const bool searching = state.range(1) != 0;
  QTemporaryDir dir;
  // Set before the container is made, so that paths derived from these variables fall inside the
  // temporary directory.
  qputenv("HOME", dir.path().toUtf8());
  qputenv("XDG_DATA_HOME", (dir.path() + "/data").toUtf8());
  auto container = std::make_unique<ProviderContainer>();
  KorvelDatabase& db = dbProvider(*container);
  const QDateTime base = QDateTime::currentDateTime().addDays(-1);
  // One transaction for all rows, which spares a commit per row while filling up to 100,000 of
  // them.
  await(db.transaction([total, base](DatabaseConnection& c) {
    for (int i = 0; i < total; ++i) {
      const QString id = QStringLiteral("c%1").arg(i);
      auto row = ClipEventsCompanion::insert(id, "created", "text",
                                             QStringLiteral("note %1 about solar panels and storage").arg(i), "h" + id);
      row.timestamp = base.addSecs(i);
      c.insert(row);
    }
    return 0;
  }));
  // Set before the list is first read. The stored texts all start with "note" and lack this word,
  // so only the clips inserted below carry it.
  if (searching) briefClipsSearchQueryProvider(*container).setState(QStringLiteral("fresh"));
  auto& list = briefClipsAssetsProvider(*container);
  // The first load finishes here, outside the measured time.
  spinUntil([&] { return list.state().hasData(); });
  int n = 0;
  std::vector<double> millis;
  for (auto _ : state) {
    const QString id = QStringLiteral("fresh%1").arg(n);
    auto row = ClipEventsCompanion::insert(id, "created", "text", QStringLiteral("fresh clip %1").arg(n), "hf" + id);
    row.timestamp = QDateTime::currentDateTime().addSecs(n++);
    QElapsedTimer timer;
    timer.start();
    await(db.insert(row));
    // The sample covers the insert and the list's update. While the list has no value, the check
    // fails and the wait goes on.
    spinUntil([&] {
      const auto v = list.state().value();
      return v && std::any_of(v->begin(), v->end(), [&](const BriefLibraryAsset& a) { return a.key == "clip:" + id; });
    });
    millis.push_back(timer.nsecsElapsed() / 1e6);
  }
  std::sort(millis.begin(), millis.end());
  if (!millis.empty()) {
    state.counters["p50_ms"] = millis[millis.size() / 2];
    // With 20 samples the index is 20 * 99 / 100 = 19, the slowest one; the median above is index
    // 10.
    state.counters["p99_ms"] = millis[std::min(millis.size() - 1, millis.size() * 99 / 100)];
  }
  // Ends the providers while the temporary directory still exists; the references taken from the
  // container must not be used after this.
  container.reset();
}

}  // namespace

// The second argument switches the search on. Each iteration leaves its clip stored, so the fixed
// count keeps the growth at 20 rows.
BENCHMARK(BM_NewClipReachesLibraryList)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

}  // namespace korvel

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
