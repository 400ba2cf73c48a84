// Costs of the application database at library sizes of 10k, 100k and 1M clips:
//   - one clip insert through the table layer (thread hop included);
//   - the re-emission of the history watches after an insert;
//   - full-text search latency (p50 / p99, limit 50) for a rare and a common
//     term, through a search watch and as the same query on a plain sqlite3
//     connection to the same file.
// Run: build/default/bench/bench_database_bench [--benchmark_filter=Search]
// Generated libraries are kept in a temporary folder for the run only.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "core/database/korvel_database.h"

using namespace korvel;

namespace {

QTemporaryDir& workDir() {
  static QTemporaryDir dir;
  return dir;
}

template <class T>
T await(QFuture<T> future) {
  while (!future.isFinished()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  if constexpr (std::is_void_v<T>) {
    future.waitForFinished();
  } else {
    return future.result();
  }
}

template <class T>
void awaitEmissions(const QueryWatch<T>& watch, int count) {
  while (watch.emissions() < count) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A synthetic vocabulary: "garden" is in about half of the clips, "zephyr" in one of 5000.
QString payloadFor(int i, QRandomGenerator& random) {
  static const QStringList words = [] {
    QStringList list;
    const char* syllables[] = {"ka", "lo", "mi", "nu", "pe", "ra", "si", "to", "vu", "xe", "yo", "za"};
    for (int a = 0; a < 12; ++a)
      for (int b = 0; b < 12; ++b)
        for (int c = 0; c < 12; ++c) list << QString(syllables[a]) + syllables[b] + syllables[c];
    return list;
  }();
  QStringList text;
  const int length = 8 + static_cast<int>(random.bounded(24));
  for (int w = 0; w < length; ++w) text << words.at(static_cast<int>(random.bounded(words.size())));
  if (i % 2 == 0) text.insert(static_cast<int>(random.bounded(text.size())), "garden");
  if (i % 5000 == 17) text.insert(static_cast<int>(random.bounded(text.size())), "zephyr");
  return text.join(' ');
}

// A database file with `clips` clips, built once per size and run.
QString libraryOf(int clips) {
  static std::map<int, QString> built;
  if (auto it = built.find(clips); it != built.end()) return it->second;
  const QString path = workDir().path() + QString("/library_%1.sqlite").arg(clips);
  {
    KorvelDatabase db({.path = path});
    await(db.transaction([clips](DatabaseConnection& c) {
      QRandomGenerator random(clips);
      for (int i = 0; i < clips; ++i) {
        const QString id = QString("clip-%1").arg(i);
        c.execute("INSERT INTO clip_events (id, timestamp, event_type, content_type, payload, content_hash, tag) "
                  "VALUES (?, ?, 'created', 'text', ?, ?, ?)",
                  {id, qint64{1600000000 + i}, payloadFor(i, random), "hash-" + id,
                   i % 10 == 0 ? SqlValue(QString("#Note")) : SqlValue()});
      }
      return 0;
    }));
    await(db.run([](DatabaseConnection& c) { return c.execute("PRAGMA wal_checkpoint(TRUNCATE)"); }));
  }
  built[clips] = path;
  return path;
}

void report(benchmark::State& state, std::vector<double>& millis) {
  if (millis.empty()) return;
  std::sort(millis.begin(), millis.end());
  const auto at = [&](double q) { return millis[std::min(millis.size() - 1, static_cast<size_t>(q * millis.size()))]; };
  state.counters["p50_ms"] = at(0.50);
  state.counters["p99_ms"] = at(0.99);
}

void BM_InsertClip(benchmark::State& state) {
  const QString source = libraryOf(static_cast<int>(state.range(0)));
  const QString path = workDir().path() + "/insert.sqlite";
  QFile::remove(path);
  QFile::copy(source, path);
  KorvelDatabase db({.path = path});
  int next = 0;
  for (auto _ : state) {
    const QString id = QString("new-%1").arg(next++);
    await(db.insert(ClipEventsCompanion::insert(id, "created", "text", "a freshly copied garden note", "h" + id)));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_WatchReEmission(benchmark::State& state) {
  const QString source = libraryOf(static_cast<int>(state.range(0)));
  const QString path = workDir().path() + "/watch.sqlite";
  QFile::remove(path);
  QFile::copy(source, path);
  KorvelDatabase db({.path = path});
  auto history = db.watchAllClips(50);
  auto count = db.watchAllClipsCount();
  awaitEmissions(*history, 1);
  awaitEmissions(*count, 1);
  int next = 0;
  std::vector<double> millis;
  for (auto _ : state) {
    const int expected = history->emissions() + 1;
    const QString id = QString("new-%1").arg(next++);
    QElapsedTimer timer;
    timer.start();
    await(db.insert(ClipEventsCompanion::insert(id, "created", "text", "another garden note", "h" + id)));
    awaitEmissions(*history, expected);
    awaitEmissions(*count, expected);
    millis.push_back(timer.nsecsElapsed() / 1e6);
  }
  report(state, millis);
}

const char* termOf(benchmark::State& state) { return state.range(1) == 0 ? "zephyr" : "garden"; }

void BM_SearchWatch(benchmark::State& state) {
  KorvelDatabase db({.path = libraryOf(static_cast<int>(state.range(0)))});
  const QString term = QString::fromLatin1(termOf(state));
  std::vector<double> millis;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    auto watch = db.watchSearchClipsFts(term, 50);
    awaitEmissions(*watch, 1);
    millis.push_back(timer.nsecsElapsed() / 1e6);
    benchmark::DoNotOptimize(watch->value());
  }
  state.SetLabel(termOf(state));
  report(state, millis);
}

// The same statement on a plain connection, without the layer around it.
void BM_SearchPlainSqlite(benchmark::State& state) {
  const QByteArray path = QFile::encodeName(libraryOf(static_cast<int>(state.range(0))));
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT c.*, snippet(clip_search, -1, '[[', ']]', '...', 15) as snippet FROM clip_events c "
                     "INNER JOIN clip_search ON clip_search.id = c.id WHERE clip_search MATCH ? AND c.is_archived = 0 "
                     "ORDER BY bm25(clip_search, 0.0, 1.0, 10.0, 8.0, 5.0, 2.0, 1.0) LIMIT 50 OFFSET 0",
                     -1, &stmt, nullptr);
  const std::string match = std::string("\"") + termOf(state) + "\"*";
  std::vector<double> millis;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    sqlite3_reset(stmt);
    sqlite3_bind_text(stmt, 1, match.c_str(), -1, SQLITE_TRANSIENT);
    int rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      benchmark::DoNotOptimize(sqlite3_column_text(stmt, 4));
      ++rows;
    }
    millis.push_back(timer.nsecsElapsed() / 1e6);
    benchmark::DoNotOptimize(rows);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  state.SetLabel(termOf(state));
  report(state, millis);
}

}  // namespace

BENCHMARK(BM_InsertClip)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_WatchReEmission)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SearchWatch)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(100);
BENCHMARK(BM_SearchPlainSqlite)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(100);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
