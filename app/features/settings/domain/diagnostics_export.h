#pragma once

// The settings' "EXPORT LOGS": the engine client's diagnostics export, which
// writes the supervisor store as JSON into the private data folder and gives
// the file's path. One replaceable function, so tests aim it at a client of
// their own.

#include <QFuture>
#include <QString>

#include <functional>

namespace korvel {

using DiagnosticsExport = std::function<QFuture<QString>()>;

DiagnosticsExport& diagnosticsExport();
void resetDiagnosticsExport();

}  // namespace korvel
