// History search at 100k and 1M clips, per kind of term (see
// bench/support/clip_library.h): a rare word, a common one, the most frequent
// one and a one-letter prefix, each as the history asks for it (page of 50);
// and in a library written in Chinese (words without spaces between them) a
// rare, a common and a frequent word of two characters.
//
//   Search/<clips>/<term>         the history search (watchSearchClipsFts):
//                                 first_ms is the first search of the term
//                                 after opening, p50/p99 the searches after it
//                                 (terms 4 to 6: the Chinese library)
//   RankedInside/<clips>/<term>   the ranking and cut inside the full-text
//                                 query alone (no kept lists)
//   PlainFts/<clips>/<term>       the bare full-text statement (ranked page of
//                                 rowids and snippets, no clips), for reference
//   Before/<clips>/<term>         the earlier history search: every match
//                                 joined to its clip, then ranked and cut
//
// Run: build/default/bench/bench_history_search_bench [--benchmark_filter=Search/100000]
// (KORVEL_SEARCH_BENCH_CLIPS=2000 for a quick run at another size)
// The libraries are generated once per run in a temporary folder (1M clips
// take about a minute).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QList>

#include <sqlite3.h>

#include <algorithm>
#include <vector>

#include "../support/clip_library.h"
#include "../support/timing.h"
#include "core/database/clip_search_page.h"
#include "core/database/korvel_database.h"

using namespace korvel;

namespace {

const char* kTerms[] = {"zephyr", "garden", "the", "t", "麒麟", "花园", "我们"};
const char* kKinds[] = {"rare", "common", "frequent", "one letter", "chinese rare", "chinese common", "chinese frequent"};
constexpr int kLatinTerms = 4;
constexpr int kAllTerms = 7;

// The library a term is searched in.
QString libraryFor(const benchmark::State& state) {
  const int clips = static_cast<int>(state.range(0));
  return state.range(1) < kLatinTerms ? bench::clipLibrary(clips) : bench::unspacedClipLibrary(clips);
}

// Runs the event loop until `watch` has delivered its first result.
template <class T>
void awaitFirst(QueryWatch<T>& watch) {
  if (watch.emissions() > 0) return;
  QEventLoop loop;
  QObject::connect(&watch, &QueryWatchBase::changed, &loop, &QEventLoop::quit);
  loop.exec();
}

void label(benchmark::State& state) {
  state.SetLabel(std::string(kKinds[state.range(1)]) + " \"" + kTerms[state.range(1)] + "\"");
}

void BM_Search(benchmark::State& state) {
  KorvelDatabase db({.path = libraryFor(state)});
  bench::awaitResult(db.run([](DatabaseConnection&) { return 0; }));  // opened before timing
  const QString term = QString::fromUtf8(kTerms[state.range(1)]);
  std::vector<double> millis;
  double first = -1;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    auto watch = db.watchSearchClipsFts(term, 50);
    awaitFirst(*watch);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (first < 0) {
      first = ms;
    } else {
      millis.push_back(ms);
    }
    benchmark::DoNotOptimize(watch->value());
  }
  state.counters["first_ms"] = first;
  label(state);
  bench::reportPercentiles(state, millis);
}

void BM_RankedInside(benchmark::State& state) {
  KorvelDatabase db({.path = bench::clipLibrary(static_cast<int>(state.range(0)))});
  const QString match = KorvelDatabase::buildMatchText(QString::fromLatin1(kTerms[state.range(1)]));
  bench::awaitResult(db.run([](DatabaseConnection&) { return 0; }));
  std::vector<double> millis;
  for (auto _ : state) {
    // Timed on the database thread: the statement and the page, not the hop there and back.
    const double ms = bench::awaitResult(db.run([match](DatabaseConnection& c) {
      QElapsedTimer timer;
      timer.start();
      benchmark::DoNotOptimize(rankedSearchPage(c, match, 50));
      return timer.nsecsElapsed() / 1e6;
    }));
    state.SetIterationTime(ms / 1e3);
    millis.push_back(ms);
  }
  label(state);
  bench::reportPercentiles(state, millis);
}

// One statement on a plain read-only connection to the same file, with the
// application's page cache.
void runPlain(benchmark::State& state, const char* sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(QFile::encodeName(bench::clipLibrary(static_cast<int>(state.range(0)))).constData(), &db,
                  SQLITE_OPEN_READONLY, nullptr);
  // The application's page cache, so that both sides read alike.
  sqlite3_exec(db, "PRAGMA cache_size = -32768", nullptr, nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  const QByteArray match = KorvelDatabase::buildMatchText(QString::fromLatin1(kTerms[state.range(1)])).toUtf8();
  std::vector<double> millis;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    sqlite3_reset(stmt);
    sqlite3_bind_text(stmt, 1, match.constData(), -1, SQLITE_TRANSIENT);
    int rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) ++rows;
    millis.push_back(timer.nsecsElapsed() / 1e6);
    benchmark::DoNotOptimize(rows);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  label(state);
  bench::reportPercentiles(state, millis);
}

void BM_PlainFts(benchmark::State& state) {
  runPlain(state,
           "SELECT rowid, snippet(clip_search, -1, '[[', ']]', '...', 15) FROM clip_search WHERE clip_search MATCH ? "
           "ORDER BY bm25(clip_search, 0.0, 1.0, 10.0, 8.0, 5.0, 2.0, 1.0) LIMIT 50");
}

void BM_Before(benchmark::State& state) {
  runPlain(state,
           "SELECT c.*, snippet(clip_search, -1, '[[', ']]', '...', 15) as snippet FROM clip_events c "
           "INNER JOIN clip_search ON clip_search.id = c.id WHERE clip_search MATCH ? AND c.is_archived = 0 "
           "ORDER BY bm25(clip_search, 0.0, 1.0, 10.0, 8.0, 5.0, 2.0, 1.0) LIMIT 50 OFFSET 0");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // KORVEL_SEARCH_BENCH_CLIPS="2000,10000" runs other sizes (a quick check
  // that the benchmark works); the figures are taken at the default sizes.
  QList<int> sizes{100000, 1000000};
  if (const QString chosen = qEnvironmentVariable("KORVEL_SEARCH_BENCH_CLIPS"); !chosen.isEmpty()) {
    sizes.clear();
    for (const QString& size : chosen.split(u',', Qt::SkipEmptyParts))
      if (const int clips = size.trimmed().toInt(); clips > 0) sizes << clips;
  }
  for (int clips : sizes) {
    for (int term = 0; term < kAllTerms; ++term) {
      // The earlier search takes seconds per frequent term at 1M: fewer rounds there.
      const int slow = clips >= 1000000 && term >= 1 ? 5 : 50;
      const auto add = [&](const char* name, void (*fn)(benchmark::State&), int iterations) {
        return benchmark::RegisterBenchmark(name, fn)->Args({clips, term})->Iterations(iterations)->Unit(
            benchmark::kMillisecond);
      };
      add("Search", BM_Search, 101)->UseRealTime();
      if (term >= kLatinTerms) continue;  // the statements below are those of the word index
      add("RankedInside", BM_RankedInside, slow == 5 ? 10 : 50)->UseManualTime();
      add("PlainFts", BM_PlainFts, slow == 5 ? 10 : 50)->UseRealTime();
      add("Before", BM_Before, slow)->UseRealTime();
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
