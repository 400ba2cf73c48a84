/*
 * Keeps the wipe in one shared function object; callers get a reference to it, so an assignment
 * changes it for later callers too.
 */
#include "features/settings/domain/memory_wipe.h"

namespace korvel {

namespace {
QFuture<void> wipeThroughEngineClient(WipeChoices choices, KorvelDatabase* database) {
  return GravelockEngineClient::instance().wipeContextAndMemory(choices, database);
}
}  // namespace

MemoryWipe& memoryWipe() {
  static MemoryWipe wipe = wipeThroughEngineClient;
  return wipe;
}

void resetMemoryWipe() { memoryWipe() = wipeThroughEngineClient; }

}  // namespace korvel
