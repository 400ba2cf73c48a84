/*
 * Looks up the container's analyzer first and, when that is null, returns a lambda that fetches
 * the engine client singleton at each call rather than at lookup.
 */
#include "features/brief_studio/presentation/providers/brief_section_review.h"

#include "core/engine_client/gravelock_engine_client.h"

namespace korvel {

const ValueProvider<NotebookAnalyzer> notebookAnalyzerProvider{"notebookAnalyzerProvider", nullptr};

NotebookAnalyzer notebookAnalyzer(ProviderContainer& container) {
  if (NotebookAnalyzer analyzer = notebookAnalyzerProvider(container)) return analyzer;
  return [](const QString& content, const QString& notebookId) {
    return GravelockEngineClient::instance().analyzeNotebook(content, notebookId);
  };
}

}  // namespace korvel
