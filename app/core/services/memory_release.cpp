#include "core/services/memory_release.h"

#include <sqlite3.h>

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

#include "core/database/korvel_database.h"

namespace korvel {

QFuture<void> releaseUnusedMemory(KorvelDatabase& db) {
  return db.run([](DatabaseConnection& c) {
    sqlite3_db_release_memory(c.handle());
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
  });
}

namespace {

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
  if (!qEnvironmentVariableIsSet("MALLOC_ARENA_MAX")) mallopt(M_ARENA_MAX, 2);
#endif
#if defined(M_TRIM_THRESHOLD)
  if (!qEnvironmentVariableIsSet("MALLOC_TRIM_THRESHOLD_")) mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
#endif
}

}  // namespace korvel
