/*
 * Feeds MemoryReleasePace a hand-set clock and a list of work-end times, then compares the moments
 * at which it asks for a release with a table. A second test fills a real database's page cache,
 * runs the release used during work and measures the cache again. Both that measurement and the
 * release run on the database thread, so each future is awaited before its result is read.
 */
#include "core/services/memory_release_pace.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <vector>

#include "core/database/korvel_database.h"
#include "core/services/memory_release.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;

// Work ending every `step` ms from `from` to `to` (both included).
std::vector<qint64> steady(qint64 from, qint64 to, qint64 step) {
  std::vector<qint64> times;
  // `to` appears only when it lies a whole number of steps from `from`, and a step of 0 would
  // never end the loop.
  for (qint64 t = from; t <= to; t += step) times.push_back(t);
  return times;
}

std::vector<qint64> joined(std::vector<qint64> a, const std::vector<qint64>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct PaceCase {
  const char* what;
  std::vector<qint64> workEnds;
  std::vector<qint64> releases;
};

// A pace of 5 s: the times (ms) at which work ends, and those at which a
// release is asked for.
TEST(MemoryReleasePace, AsksForAReleaseAtItsPaceOnlyWhileWorkGoesOn) {
  // The run of 9500 to 13500 follows a gap of 5500, so it counts from 9500 and ends after 4000,
  // too early to release. With a gap of exactly 5000 the count still starts at 0, so 7000 releases
  // and 8000 does not.
  const std::vector<PaceCase> cases{
      {"ten copies a second for 12 s", steady(0, 12000, 100), {5000, 10000}},
      {"a run shorter than the pace", steady(0, 4900, 100), {}},
      {"single copies far apart", {0, 6000, 20000, 90000}, {}},
      {"a pause longer than the pace starts the run again",
       joined(steady(0, 4000, 1000), steady(9500, 13500, 1000)), {}},
      {"a pause as long as the pace keeps the run going", joined(steady(0, 2000, 1000), {7000, 8000}), {7000}},
      {"slow work of a run is paced by its ends", {0, 4000, 8000, 12000}, {8000}},
  };
  for (const PaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    qint64 now = 0;
    std::vector<qint64> released;
    // Each case gets a new pace, so no run carries over; both lambdas share `now`, which must be
    // set before workDone().
    MemoryReleasePace pace([&] { released.push_back(now); }, 5000ms, [&] { return now; });
    for (const qint64 t : c.workEnds) {
      now = t;
      pace.workDone();
    }
    EXPECT_EQ(released, c.releases);
  }
}

qint64 cachedBytes(KorvelDatabase& db) {
  return awaitFuture(db.run([](DatabaseConnection& c) {
    int used = 0;
    int highest = 0;
    sqlite3_db_status(c.handle(), SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0);
    return qint64(used);
  }));
}

// The release during work empties the connection's page cache and trims the
// allocator on the database thread, never on the caller's.
TEST(MemoryReleasePace, TheReleaseDuringWorkGivesBackTheCachedPagesOnTheDatabaseThread) {
  QTemporaryDir dir;
  DatabaseOptions options;
  options.path = dir.filePath("clips.sqlite");
  KorvelDatabase db(options);
  awaitFuture(db.run([](DatabaseConnection& c) {
    c.execute(QStringLiteral("CREATE TABLE filler (body BLOB)"));
    // 200 rows of 8000 bytes make 1,600,000, well above the floor asserted below.
    for (int i = 0; i < 200; ++i) c.execute(QStringLiteral("INSERT INTO filler VALUES (zeroblob(8000))"));
    c.selectValue(QStringLiteral("SELECT sum(length(body)) FROM filler"));
  }));
  const qint64 before = cachedBytes(db);
  ASSERT_GT(before, 1'000'000);

  std::vector<QThread*> trims;
  // The callback writes `trims` from another thread; awaiting the future makes reading it
  // afterwards sound.
  awaitFuture(releaseMemoryDuringWork(db, [&trims] { trims.push_back(QThread::currentThread()); }));

  EXPECT_LT(cachedBytes(db), before / 10);
  ASSERT_EQ(trims.size(), 1u);
  EXPECT_NE(trims.front(), QThread::currentThread());
  db.close();
}

}  // namespace
}  // namespace korvel
