// Puts the review screen into the main layout's content pane for the review
// view, the insights inbox into the list pane, and the learning controls into
// the settings' analytics section.

#include "core/services/shell_services.h"
#include "core/widgets/history_pane_services.h"
#include "features/triage/presentation/views/triage_screen.h"
#include "features/triage/presentation/widgets/inbox/insights_inbox_list.h"
#include "features/triage/presentation/widgets/inbox/insights_inbox_search_area.h"
#include "features/triage/presentation/widgets/telemetry_controls_panel.h"

namespace korvel {

namespace {

[[maybe_unused]] const bool registeredReviewRegistration = [] {
  shellServices().contentPanes.insert(int(ViewType::triage), [](ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new TriageScreen(c, parent);
  });
  HistoryPaneServices& pane = historyPaneServices();
  pane.insightsInboxSearchArea = [](ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new InsightsInboxSearchArea(c, parent);
  };
  pane.insightsInboxList = [](ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new InsightsInboxList(c, parent);
  };
  shellServices().telemetryControlsPanel = [](ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new TelemetryControlsPanel(c, QStringLiteral("Telemetry Controls"), true, parent);
  };
  return true;
}();

}  // namespace

}  // namespace korvel
