#pragma once

// The application's worker pools, each created on first use on the UI thread.

#include <chrono>

#include "core/services/isolate_pool.h"

namespace korvel {

// The triage gate's pool: 2 workers, 10 s per task. Never disposed.
IsolatePool& triagePool();
// File text extraction: 1 worker with 30 s per task for heavy documents,
// 4 workers with 12 s per task for the rest.
IsolatePool& heavyExtractionPool();
IsolatePool& generalExtractionPool();
// Disposes both extraction pools (at quit).
void disposeExtractionPools();

}  // namespace korvel
