/*
 * Builds two segmented controls, one for the theme mode and one for the visual style, each tied to
 * its notifier in both directions. A chosen segment becomes an enumeration value and goes to the
 * notifier; a change in the notifier comes back through listen and moves the selection. The mode
 * goes through the kModeOrder table, while the style uses the enumeration's number as the segment
 * index.
 */
#include "features/settings/presentation/widgets/sections/appearance_settings_section.h"

#include <QVBoxLayout>

#include "core/async/future_utils.h"
#include "core/state/settings_state.h"
#include "core/widgets/sliding_segmented_control.h"
#include "features/settings/presentation/widgets/sections/settings_sections.h"

namespace korvel {

namespace {

// The segments run light, dark, system.
constexpr ThemeModeSetting kModeOrder[] = {ThemeModeSetting::light, ThemeModeSetting::dark, ThemeModeSetting::system};

// Finds the mode's place in kModeOrder, so dark gives 1. A value not in the table selects the last
// segment, System.
int modeSegment(ThemeModeSetting mode) {
  for (int i = 0; i < 3; ++i)
    if (kModeOrder[i] == mode) return i;
  return 2;
}

}  // namespace

AppearanceSettingsSection::AppearanceSettingsSection(ProviderContainer& container, const SettingsSectionData& data,
                                                     QWidget* parent)
    : SettingsSectionCard(data.header, data.icon, parent) {
  body()->setSpacing(24);
  // The lambdas below keep both notifiers by reference, so these must live longer than the
  // controls' connections.
  ThemeNotifier& theme = themeProvider(container);
  ThemeVariantNotifier& variant = themeVariantProvider(container);

  mode_ = new SlidingSegmentedControl({{QStringLiteral("Light"), QStringLiteral("light_mode")},
                                       {QStringLiteral("Dark"), QStringLiteral("dark_mode")},
                                       {QStringLiteral("System"), QString()}},
                                      modeSegment(theme.state()));
  mode_->setObjectName(QStringLiteral("themeModeControl"));
  connect(mode_, &SlidingSegmentedControl::segmentChosen, this, [&theme](int i) {
    // kModeOrder has three entries; any other index would read outside the array.
    if (i < 0 || i > 2) return;
    fireAndForget(theme.setTheme(kModeOrder[i]), "Theme Mode");
  });
  theme.listen(mode_, [this](ThemeModeSetting mode) { mode_->setSelectedIndex(modeSegment(mode)); });

  // The segments follow the enumeration's order.
  style_ = new SlidingSegmentedControl({{QStringLiteral("Astra"), {}},
                                        {QStringLiteral("Desert"), {}},
                                        {QStringLiteral("Cyber"), {}},
                                        {QStringLiteral("Bioglow"), {}},
                                        {QStringLiteral("Steel"), {}}},
                                       int(variant.state()));
  style_->setObjectName(QStringLiteral("visualStyleControl"));
  connect(style_, &SlidingSegmentedControl::segmentChosen, this, [&variant](int i) {
    // Bounds the index before the cast to the enumeration. The labels above must keep the
    // enumeration's order: a variant added or moved there needs its label at the same place, and
    // this upper bound has to match.
    if (i < 0 || i > int(ThemeVariant::candy)) return;
    fireAndForget(variant.setVariant(static_cast<ThemeVariant>(i)), "Visual Style");
  });
  variant.listen(style_, [this](ThemeVariant v) { style_->setSelectedIndex(int(v)); });

  body()->addWidget(new SettingsRow(QStringLiteral("Theme Mode"), std::nullopt, mode_));
  body()->addWidget(new SettingsRow(QStringLiteral("Visual Style"), std::nullopt, style_));
}

}  // namespace korvel
