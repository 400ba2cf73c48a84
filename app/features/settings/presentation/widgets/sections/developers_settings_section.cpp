/*
 * Builds a card with a debug switch and a button for the developer console. The switch and the
 * debug mode notifier are tied in both directions: a click sets the state, and a change of state
 * sets the switch.
 */
#include "features/settings/presentation/widgets/sections/developers_settings_section.h"

#include <QVBoxLayout>

#include "core/async/future_utils.h"
#include "core/services/developer_log.h"
#include "core/state/app_state.h"
#include "core/widgets/korvel_switch.h"
#include "features/settings/presentation/widgets/sections/settings_sections.h"

namespace korvel {

DevelopersSettingsSection::DevelopersSettingsSection(ProviderContainer& container, const SettingsSectionData& data,
                                                     QWidget* parent)
    : SettingsSectionCard(data.header, data.icon, parent) {
  DebugModeNotifier& debug = debugModeProvider(container);
  debug_ = new KorvelSwitch;
  debug_->setObjectName(QStringLiteral("debugModeSwitch"));
  debug_->setAccessibleName(QStringLiteral("Internal Debug Mode"));
  debug_->setChecked(debug.state());
  // Uses clicked rather than toggled, because setChecked emits toggled but not clicked. The
  // listener below can therefore move the switch without writing the state again.
  connect(debug_, &QAbstractButton::clicked, this, [&debug](bool on) { debug.setState(on); });
  debug.listen(debug_, [this](bool on) { debug_->setChecked(on); });
  body()->addWidget(new SettingsRow(QStringLiteral("Internal Debug Mode"), std::nullopt, debug_));

  console_ = new SettingsActionButton(QStringLiteral("OPEN DEVELOPER CONSOLE"), QStringLiteral("code"), true, this);
  console_->setObjectName(QStringLiteral("openConsoleButton"));
  connect(console_, &QAbstractButton::clicked, this, [&container] {
    // Not awaited: the main window leaves settings whether or not the console comes up.
    fireAndForget(developerVisibilityProvider(container).toggleWindow(container),
                  QStringLiteral("Open developer console"));
    // Runs right after the toggle has been started, so the view changes even if the console opens
    // later or fails.
    selectedViewProvider(container).select(ViewType::clipboard);
  });
  body()->addWidget(console_);
}

}  // namespace korvel
