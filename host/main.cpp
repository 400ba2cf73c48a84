#include "core/services/memory_release.h"
#include "host_runner.h"

int main(int argc, char** argv) {
  // Before any thread starts: every thread that allocates would otherwise get
  // an arena of its own.
  korvel::configureAllocator();
  return korvel::host::runHost(argc, argv);
}
