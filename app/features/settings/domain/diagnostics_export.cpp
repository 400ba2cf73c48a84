/*
 * Hands out one shared function object, made on first call with the engine client's export as its
 * target; a reset assigns that target back.
 */
#include "features/settings/domain/diagnostics_export.h"

#include "core/engine_client/gravelock_engine_client.h"

namespace korvel {

namespace {
QFuture<QString> exportThroughEngineClient() { return GravelockEngineClient::instance().exportDiagnostics(); }
}  // namespace

DiagnosticsExport& diagnosticsExport() {
  static DiagnosticsExport run = exportThroughEngineClient;
  return run;
}

void resetDiagnosticsExport() { diagnosticsExport() = exportThroughEngineClient; }

}  // namespace korvel
