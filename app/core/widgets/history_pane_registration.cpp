// Puts the list pane into the main layout's region, shares the folder
// selection with the shell (imports into the selected folder) and gives the
// pane its share action and the folders view's insights panel.

#include "core/services/platform_util.h"
#include "core/services/shell_services.h"
#include "core/state/folder_state.h"
#include "core/widgets/folder_insights_panel.h"
#include "core/widgets/history_pane_services.h"
#include "core/widgets/sidebar.h"

namespace korvel {

namespace {

[[maybe_unused]] const bool registeredHistoryPaneRegistration = [] {
  ShellServices& s = shellServices();
  s.listPane = [](ProviderContainer& container, QWidget* parent) -> QWidget* { return new Sidebar(container, parent); };
  // Sharing on this system is copying, confirmed by a message.
  HistoryPaneServices& pane = historyPaneServices();
  if (!pane.share) pane.share = &PlatformUtil::shareText;
  pane.folderInsightsPanel = [](ProviderContainer& container, QWidget* parent) -> QWidget* {
    return new FolderInsightsSidebar(container, parent);
  };
  if (!s.selectedCollectionId)
    s.selectedCollectionId = [](ProviderContainer& c) { return selectedCollectionIdProvider(c).state(); };
  if (!s.setSelectedCollectionId)
    s.setSelectedCollectionId = [](ProviderContainer& c, std::optional<qint64> id) {
      selectedCollectionIdProvider(c).setState(id);
    };
  return true;
}();

}  // namespace

}  // namespace korvel
