// What the analysis writes to the vocabulary tables for each analysed clip:
// the keyword counts and term links one clip records, the time it takes
// (with the look-up of the clips that hold its terms together), the rows
// held once the bounds are reached, and the connection's page cache one
// clip's recording fills from empty (page_cache_kib: what it reads, which
// follows the clips holding its terms, not the library's size).
// Run: build/default/bench/bench_term_writes_bench

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <random>
#include <vector>

#include "../support/timing.h"
#include "core/database/korvel_database.h"
#include "core/database/term_queries.h"

using namespace korvel;

namespace {

// Ten keywords of a skewed vocabulary of 20,000 words, as analysed clips give.
QStringList clipKeywords(std::mt19937& random) {
  std::discrete_distribution<int> rank({50, 20, 10, 5, 3, 2, 1});
  std::uniform_int_distribution<int> within(0, 2999);
  QStringList words;
  while (words.size() < 10) {
    const QString word = QStringLiteral("word%1x%2").arg(rank(random)).arg(within(random));
    if (!words.contains(word)) words << word;
  }
  return words;
}

// A clip as the enricher leaves it before recording its terms: its keywords
// stored, beside a text of about 1,500 characters.
QString storeClip(KorvelDatabase& db, int n, const QStringList& keywords) {
  const QString id = QStringLiteral("clip-%1").arg(n);
  const QString text = QStringLiteral("Copy %1: ").arg(n) + (keywords.join(' ') + ' ').repeated(10);
  auto row = ClipEventsCompanion::insert(id, "created", "text", text, "hash-" + id);
  row.extractedKeywords = QStringLiteral("[\"") + keywords.join(QStringLiteral("\",\"")) + QStringLiteral("\"]");
  bench::awaitResult(db.insert(row));
  return id;
}

void BM_RecordClipTerms(benchmark::State& state) {
  QTemporaryDir dir;
  KorvelDatabase db({.path = dir.path() + "/korvel_event_log.sqlite"});
  std::mt19937 random(42);
  // The library already analysed: state.range(0) clips.
  int n = 0;
  for (; n < state.range(0); ++n) {
    const QStringList keywords = clipKeywords(random);
    bench::awaitResult(recordClipTerms(db, storeClip(db, n, keywords), keywords));
  }
  std::vector<double> millis;
  TermWrites last;
  for (auto _ : state) {
    const QStringList keywords = clipKeywords(random);
    const QString id = storeClip(db, n++, keywords);
    QElapsedTimer timer;
    timer.start();
    last = bench::awaitResult(recordClipTerms(db, id, keywords));
    millis.push_back(timer.nsecsElapsed() / 1e6);
  }
  state.counters["keyword_writes_per_clip"] = last.keywords;
  state.counters["connection_writes_per_clip"] = last.connections;
  state.counters["keyword_rows"] = double(bench::awaitResult(db.run([](DatabaseConnection& c) {
    return readInteger(c.select(QStringLiteral("SELECT COUNT(*) FROM halvex_keywords")).front().at(0));
  })));
  state.counters["connection_rows"] = double(bench::awaitResult(db.run([](DatabaseConnection& c) {
    return readInteger(c.select(QStringLiteral("SELECT COUNT(*) FROM halvex_connections")).front().at(0));
  })));
  // One more clip, recorded with the connection's cache emptied first.
  const QStringList keywords = clipKeywords(random);
  const QString id = storeClip(db, n++, keywords);
  bench::awaitResult(db.run([](DatabaseConnection& c) { sqlite3_db_release_memory(c.handle()); }));
  bench::awaitResult(recordClipTerms(db, id, keywords));
  state.counters["page_cache_kib"] = bench::awaitResult(db.run([](DatabaseConnection& c) {
    int used = 0, highest = 0;
    sqlite3_db_status(c.handle(), SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0);
    return used / 1024.0;
  }));
  bench::reportPercentiles(state, millis);
}

}  // namespace

BENCHMARK(BM_RecordClipTerms)->Arg(100)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
