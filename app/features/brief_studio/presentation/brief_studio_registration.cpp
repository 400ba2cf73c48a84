// Puts the brief list into the list pane, the studio screen into the content
// pane, the new-brief action of the toolbar and the list pane's header, and
// the flush of debounced edits.
#include "core/async/future_utils.h"
#include "core/services/pending_writes.h"
#include "core/services/shell_services.h"
#include "core/widgets/history_pane_services.h"
#include "features/brief_studio/presentation/providers/brief_studio_provider.h"
#include "features/brief_studio/presentation/views/brief_studio_screen.h"
#include "features/brief_studio/presentation/widgets/brief_studio_sidebar_section.h"

namespace korvel {

namespace {

[[maybe_unused]] const bool registeredBriefStudioRegistration = [] {
  HistoryPaneServices& pane = historyPaneServices();
  pane.createBrief = [](ProviderContainer& container) {
    return briefStudioControllerProvider(container).createDocument();
  };
  pane.briefStudioSidebarSection = [](ProviderContainer& container, QWidget* parent) -> QWidget* {
    return new BriefStudioSidebarSection(container, parent);
  };
  shellServices().contentPanes.insert(static_cast<int>(ViewType::briefStudio),
                                      [](ProviderContainer& container, QWidget* parent) -> QWidget* {
                                        return new BriefStudioScreen(container, parent);
                                      });
  registerPendingWriteFlush([](ProviderContainer& container) -> QFuture<void> {
    if (!container.contains(briefStudioControllerProvider)) return QtFuture::makeReadyFuture();
    return briefStudioControllerProvider(container).flushPendingEdits();
  });
  return true;
}();

}  // namespace

}  // namespace korvel
