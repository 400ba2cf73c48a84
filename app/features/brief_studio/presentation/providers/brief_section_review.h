#pragma once

// How a section card asks the engine about the text being written: the
// engine client's notebook analysis by default; tests put their own in the
// container.

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

#include "core/engine_client/engine_messages.h"
#include "core/providers/provider_container.h"

namespace korvel {

using NotebookAnalyzer =
    std::function<QFuture<std::optional<NotebookAnalysisResult>>(const QString& content, const QString& notebookId)>;

// Null means the application's engine client.
extern const ValueProvider<NotebookAnalyzer> notebookAnalyzerProvider;

// The container's analyzer.
NotebookAnalyzer notebookAnalyzer(ProviderContainer& container);

}  // namespace korvel
