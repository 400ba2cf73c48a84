/*
 * Keeps the process's one set of service slots, made on first use, and sends clip deletion through
 * its slot; an empty slot gives a failed future, not a throw.
 */
#include "core/widgets/history_pane_services.h"

#include <exception>
#include <stdexcept>

namespace korvel {

HistoryPaneServices& historyPaneServices() {
  static HistoryPaneServices services;
  return services;
}

QFuture<void> deleteClipFromHistory(ProviderContainer& container, const QString& clipId) {
  if (const auto& deleteClip = historyPaneServices().deleteClip) return deleteClip(container, clipId);
  return QtFuture::makeExceptionalFuture(
      std::make_exception_ptr(std::runtime_error("Deleting clips is not part of this build")));
}

}  // namespace korvel
