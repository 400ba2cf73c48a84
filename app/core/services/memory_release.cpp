#include "core/services/memory_release.h"

#include <sqlite3.h>

#if defined(__GLIBC__)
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

}  // namespace korvel
