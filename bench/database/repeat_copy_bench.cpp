// Copying a stored clip again, at 100k and 1M clips: the clip repository's
// save of content it already holds, which moves the clip's time (and keeps
// its texts), with p50/p99 per copy.
//
//   RepeatCopy/<clips>       through ClipRepository::saveClipEvent
//   IndexedChange/<clips>    a change of an indexed column (new article
//                            text), which the update trigger carries into
//                            the full-text row
//   RepeatCopyBefore/<clips> the same time update on a copy of the library
//                            that still has the earlier triggers (the index
//                            row found by the clip's text id)
//   OpenEarlierIndex/<clips>/<renumbered>
//                            the one-time cost of opening such a file: the
//                            triggers are replaced and the index rows out of
//                            place written again (0: rows at their clips'
//                            rowids, as in most files; 1: a fifth of them
//                            elsewhere, where the whole index is refilled)
//
// Run: build/default/bench/bench_repeat_copy_bench
// The libraries are generated once per run in a temporary folder.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sqlite3.h>

#include <algorithm>
#include <vector>

#include "../support/clip_library.h"
#include "../support/timing.h"
#include "core/database/korvel_database.h"
#include "features/ingestion/data/repositories/clip_repository.h"

using namespace korvel;

namespace {

// A clip id spread over the library, so copies do not hit one page.
QString someClip(int i, int clips) { return QStringLiteral("clip-%1").arg((i * 7919LL) % clips); }

void BM_RepeatCopy(benchmark::State& state) {
  const int clips = static_cast<int>(state.range(0));
  KorvelDatabase db({.path = bench::copyOfLibrary(clips, "repeat")});
  ClipRepository repository(db);
  bench::awaitResult(db.run([](DatabaseConnection&) { return 0; }));
  std::vector<double> millis;
  int i = 0;
  for (auto _ : state) {
    const QString id = someClip(i++, clips);
    // What the ingest hands over for content it has seen: the same hash.
    auto again = ClipEventsCompanion::insert("copy-" + id, "created", "text", "same text", "hash-" + id);
    QElapsedTimer timer;
    timer.start();
    benchmark::DoNotOptimize(bench::awaitResult(repository.saveClipEvent(again)));
    millis.push_back(timer.nsecsElapsed() / 1e6);
  }
  bench::reportPercentiles(state, millis);
}

void BM_IndexedChange(benchmark::State& state) {
  const int clips = static_cast<int>(state.range(0));
  KorvelDatabase db({.path = bench::copyOfLibrary(clips, "indexed")});
  bench::awaitResult(db.run([](DatabaseConnection&) { return 0; }));
  std::vector<double> millis;
  int i = 0;
  for (auto _ : state) {
    const QString id = someClip(i, clips);
    QElapsedTimer timer;
    timer.start();
    bench::awaitResult(db.updateClipArticleText(id, QStringLiteral("fresh article text number %1").arg(i++)));
    millis.push_back(timer.nsecsElapsed() / 1e6);
  }
  bench::reportPercentiles(state, millis);
}

// The triggers as files written before this change have them.
const char* kEarlierTriggers =
    "DROP TRIGGER clip_events_au; DROP TRIGGER clip_events_ad; DROP TRIGGER clip_events_fts;"
    "CREATE TRIGGER clip_events_fts AFTER INSERT ON clip_events BEGIN INSERT INTO clip_search (id, payload, tag, "
    "source_app, extracted_keywords, generated_summary, article_text) VALUES (new.id, new.payload, new.tag, "
    "new.source_app, new.extracted_keywords, new.generated_summary, new.article_text); END;"
    "CREATE TRIGGER clip_events_ad AFTER DELETE ON clip_events BEGIN DELETE FROM clip_search WHERE id = old.id; END;"
    "CREATE TRIGGER clip_events_au AFTER UPDATE ON clip_events BEGIN UPDATE clip_search SET payload = new.payload, "
    "tag = new.tag, source_app = new.source_app, extracted_keywords = new.extracted_keywords, "
    "generated_summary = new.generated_summary, article_text = new.article_text WHERE id = old.id; END;";

// A copy of the library with the earlier triggers. `renumbered`: a fifth of
// the clips removed behind the index's back first, so its rows no longer sit
// at their clips' rowids and opening must fill it afresh.
QString earlierLibrary(int clips, const QString& name, bool renumbered = false) {
  const QString path = bench::copyOfLibrary(clips, name);
  sqlite3* db = nullptr;
  sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
  if (renumbered) {
    sqlite3_exec(db,
                 "DROP TRIGGER clip_events_ad; DELETE FROM clip_events WHERE rowid % 5 = 0;"
                 "CREATE TRIGGER clip_events_ad AFTER DELETE ON clip_events BEGIN SELECT 1; END;",
                 nullptr, nullptr, nullptr);
  }
  sqlite3_exec(db, kEarlierTriggers, nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return path;
}

void BM_RepeatCopyBefore(benchmark::State& state) {
  const int clips = static_cast<int>(state.range(0));
  sqlite3* db = nullptr;
  sqlite3_open_v2(QFile::encodeName(earlierLibrary(clips, "before")).constData(), &db, SQLITE_OPEN_READWRITE,
                  nullptr);
  sqlite3_stmt* touch = nullptr;
  sqlite3_prepare_v2(db, "UPDATE clip_events SET timestamp = ? WHERE id = ?", -1, &touch, nullptr);
  std::vector<double> millis;
  int i = 0;
  for (auto _ : state) {
    const QByteArray id = someClip(i, clips).toUtf8();
    QElapsedTimer timer;
    timer.start();
    sqlite3_reset(touch);
    sqlite3_bind_int64(touch, 1, 1700000000 + i++);
    sqlite3_bind_text(touch, 2, id.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_step(touch);
    millis.push_back(timer.nsecsElapsed() / 1e6);
  }
  sqlite3_finalize(touch);
  sqlite3_close(db);
  bench::reportPercentiles(state, millis);
}

void BM_OpenEarlierIndex(benchmark::State& state) {
  const int clips = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    const QString path = earlierLibrary(clips, "upgrade", state.range(1) != 0);
    state.ResumeTiming();
    KorvelDatabase db({.path = path});
    bench::awaitResult(db.run([](DatabaseConnection&) { return 0; }));
  }
}

}  // namespace

BENCHMARK(BM_RepeatCopy)->Arg(100000)->Arg(1000000)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IndexedChange)->Arg(100000)->Arg(1000000)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RepeatCopyBefore)->Arg(100000)->Arg(1000000)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenEarlierIndex)
    ->ArgsProduct({{100000, 1000000}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
