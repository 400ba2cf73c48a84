#include "core/services/worker_pools.h"

namespace korvel {

using std::chrono::seconds;

// The pools live until the process ends: their threads may still be finishing
// abandoned work while static objects are destroyed, so they are never deleted.
IsolatePool& triagePool() {
  static IsolatePool* pool = new IsolatePool(2, seconds(10));
  return *pool;
}

IsolatePool& heavyExtractionPool() {
  static IsolatePool* pool = new IsolatePool(1, seconds(30));
  return *pool;
}

IsolatePool& generalExtractionPool() {
  static IsolatePool* pool = new IsolatePool(4, seconds(12));
  return *pool;
}

void disposeExtractionPools() {
  heavyExtractionPool().dispose();
  generalExtractionPool().dispose();
}

}  // namespace korvel
