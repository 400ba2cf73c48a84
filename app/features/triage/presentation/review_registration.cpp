// Puts the review screen into the main layout's content pane for the review
// view, the insights inbox into the list pane, and the learning controls into
// the settings' analytics section; the review's theme words feed the
// history search.

#include "core/services/shell_services.h"
#include "core/state/clips_state.h"
#include "core/widgets/history_pane_services.h"
#include "features/triage/presentation/providers/clip_providers.h"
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
  themeWordsFeed() = [](ProviderContainer& c, const QObject* owner, std::function<void(const QSet<QString>&)> take) {
    const auto words = [take = std::move(take)](const AsyncValue<TriageResult>& result) {
      QSet<QString> found;
      if (const auto v = result.value()) {
        for (const ThematicAtom& atom : v->atoms)
          for (const QString& keyword : atom.commonKeywords) {
            const QString word = keyword.trimmed().toLower();
            if (!word.isEmpty()) found.insert(word);
          }
      }
      take(found);
    };
    auto& triage = triageResultProvider(c);
    triage.listen(owner, words);
    words(triage.state());
  };
  shellServices().telemetryControlsPanel = [](ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new TelemetryControlsPanel(c, QStringLiteral("Telemetry Controls"), true, parent);
  };
  return true;
}();

}  // namespace

}  // namespace korvel
