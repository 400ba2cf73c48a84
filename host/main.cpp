#include "host_runner.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#if defined(M_ARENA_MAX)
  // Two allocator arenas instead of one per thread and core: the worker
  // threads (database, painting, parsing) allocate little at a time, and an
  // arena of their own each kept a few megabytes of half-used pages that
  // trimming cannot give back. Set before any thread starts.
  mallopt(M_ARENA_MAX, 2);
#endif
  return korvel::host::runHost(argc, argv);
}
