/*
 * Frees memory in two independent parts: registered callbacks run on a worker, and SQLite's unused
 * pages are released on the database thread. Each part trims the allocator after its own frees.
 * Requests for a release pass through one replaceable handler.
 */
#include "core/services/memory_release.h"

#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

#include <mutex>
#include <vector>

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

#include "core/database/korvel_database.h"

namespace korvel {

namespace {

struct IdleReleases {
  std::mutex mutex;
  std::vector<std::function<void()>> releases;
};

// Allocated once and never deleted, so a worker still running at exit cannot meet a destroyed list
// or mutex.
IdleReleases& idleReleases() {
  static IdleReleases* releases = new IdleReleases;
  return *releases;
}

}  // namespace

void addIdleMemoryRelease(std::function<void()> release) {
  IdleReleases& all = idleReleases();
  std::lock_guard lock(all.mutex);
  all.releases.push_back(std::move(release));
}

QFuture<void> releaseUnusedMemory(KorvelDatabase& db) {
  std::vector<std::function<void()>> releases;
  {
    IdleReleases& all = idleReleases();
    std::lock_guard lock(all.mutex);
    // Copied so that the callbacks run without the lock; one that registers another release would
    // otherwise deadlock.
    releases = all.releases;
  }
  if (!releases.empty()) {
    // Not awaited: nothing of it touches the database, and a release that
    // finds its part in use leaves it for the next time.
    (void)QtConcurrent::run([releases = std::move(releases)] {
      // Callbacks run one after another in registration order, so a slow one delays those behind
      // it.
      for (const std::function<void()>& release : releases) release();
      trimAllocator();
    });
  }
  return db.run([](DatabaseConnection& c) {
    sqlite3_db_release_memory(c.handle());
    trimAllocator();
  });
}

void trimAllocator() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

QFuture<void> releaseMemoryDuringWork(KorvelDatabase& db, std::function<void()> trim) {
  return db.run([trim = std::move(trim)](DatabaseConnection& c) {
    sqlite3_db_release_memory(c.handle());
    trim();
  });
}

namespace {

// No lock guards the handler: set it and call it on the same thread.
std::function<void()>& releaseRequestHandler() {
  static std::function<void()> handler;
  return handler;
}

}  // namespace

void requestMemoryRelease() {
  if (const std::function<void()>& handler = releaseRequestHandler()) handler();
}

void setMemoryReleaseRequestHandler(std::function<void()> handler) { releaseRequestHandler() = std::move(handler); }

void configureAllocator() {
#if defined(M_ARENA_MAX)
  // An explicit mallopt would override the user's environment setting, hence the check.
  if (!qEnvironmentVariableIsSet("MALLOC_ARENA_MAX")) mallopt(M_ARENA_MAX, 2);
#endif
#if defined(M_TRIM_THRESHOLD)
  if (!qEnvironmentVariableIsSet("MALLOC_TRIM_THRESHOLD_")) mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
#endif
}

}  // namespace korvel
