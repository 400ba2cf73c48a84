/*
 * Builds the card's body from top to bottom: the map row, the filter switch and the learning
 * controls, with dividers between them. The row and the switch work directly on the container's
 * notifiers, so the card holds no copy of their state beyond what the switch shows. The learning
 * panel comes from a factory in the shell services, and a short notice takes its place when none
 * is set.
 */
#include "features/settings/presentation/widgets/sections/analytics_settings_section.h"

#include <QVBoxLayout>

#include "core/services/shell_services.h"
#include "core/state/app_state.h"
#include "core/state/halvex_dna_settings.h"
#include "core/widgets/korvel_switch.h"
#include "features/settings/presentation/widgets/sections/settings_sections.h"

namespace korvel {

AnalyticsSettingsSection::AnalyticsSettingsSection(ProviderContainer& container, const SettingsSectionData& data,
                                                   QWidget* parent)
    : SettingsSectionCard(data.header, data.icon, parent) {
  tagCloud_ = new SettingsRow(QStringLiteral("TAG CLOUD"),
                              QStringLiteral("Isolate and refine the conceptual map aesthetics"),
                              new RouteBadge(QStringLiteral("WORKSPACE MAP")), [&container] {
                                // Recorded before the view changes, so the return target is in
                                // place by the time the map settings open. Their close() reads and
                                // clears it, so each opening has to set it again.
                                dnaSettingsReturnViewProvider(container).setState(ViewType::settings);
                                // Directly: the view history stays as it is; the map
                                // settings come back here through the return view.
                                selectedViewProvider(container).setState(ViewType::dnaSettings);
                              });
  tagCloud_->setObjectName(QStringLiteral("tagCloudRow"));
  body()->addWidget(tagCloud_);
  body()->addWidget(new SettingsDivider);

  HalvexDnaSettingsNotifier& map = halvexDnaSettingsProvider(container);
  filter_ = new KorvelSwitch;
  filter_->setObjectName(QStringLiteral("insightsFilterSwitch"));
  filter_->setAccessibleName(QStringLiteral("INSIGHTS FILTER"));
  filter_->setChecked(map.state().applyExclusionToInsights);
  // clicked comes from the user's action and not from setChecked, so the update in the listener
  // below does not write back to the notifier. The lambda holds the notifier by reference, so the
  // notifier must outlive this connection.
  connect(filter_, &QAbstractButton::clicked, this, [&map](bool on) { map.setApplyExclusionToInsights(on); });
  // Brings in changes made elsewhere, so the switch does not go stale while the card is open.
  map.listen(filter_, [this](const HalvexDnaSettings& s) { filter_->setChecked(s.applyExclusionToInsights); });
  body()->addWidget(new SettingsRow(QStringLiteral("INSIGHTS FILTER"),
                                    QStringLiteral("Apply the workspace map exclusion lexicon (350+ common words and "
                                                   "NSFW safety filters) to clipboard key tags"),
                                    filter_));
  body()->addWidget(new SettingsDivider);

  // The learning controls belong to the insight views; this build may not have them yet.
  if (const ViewFactory& panel = shellServices().telemetryControlsPanel) {
    body()->addWidget(panel(container, this));
  } else {
    QLabel* missing = settingsLabel(QStringLiteral("Telemetry Controls are not available in this build yet."), 12,
                                    QFont::Normal, QPalette::PlaceholderText, this);
    missing->setObjectName(QStringLiteral("telemetryControlsUnavailable"));
    missing->setWordWrap(true);
    body()->addWidget(missing);
  }
}

}  // namespace korvel
