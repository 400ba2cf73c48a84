// The discovery view in the main layout's content pane; the list pane's
// saved searches open in (and clear) the discovery workbench; sites of a
// discovery export go through the discovery notifier like the sites a
// discovery run finds.

#include "core/services/shell_services.h"
#include "core/widgets/history_pane_services.h"
#include "features/triage/presentation/providers/discovery_provider.h"
#include "features/triage/presentation/views/discovery_screen.h"

namespace korvel {

namespace {

[[maybe_unused]] const bool registeredDiscoveryRegistration = [] {
  shellServices().contentPanes.insert(int(ViewType::discovery), [](ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new DiscoveryScreen(c, parent);
  });
  HistoryPaneServices& pane = historyPaneServices();
  pane.loadSavedSearch = [](ProviderContainer& c, const SavedSearch& search) {
    return discoveryProvider(c).loadSavedSearch(search);
  };
  pane.clearDiscoveryResults = [](ProviderContainer& c) { discoveryProvider(c).clearResults(); };
  pane.ingestDiscoveredSite = [](ProviderContainer& c, const DiscoveredSite& site, std::optional<qint64> folderId) {
    return discoveryProvider(c).ingestDiscoveredSite(site, folderId);
  };
  return true;
}();

}  // namespace

}  // namespace korvel
