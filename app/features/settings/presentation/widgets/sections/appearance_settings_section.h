#pragma once

// "APPEARANCE": the theme mode and the colour theme, each a sliding segmented
// control that calls its notifier and follows its state.

#include "features/settings/presentation/widgets/settings_building_blocks.h"

namespace korvel {

class ProviderContainer;
class SlidingSegmentedControl;
struct SettingsSectionData;

class AppearanceSettingsSection : public SettingsSectionCard {
  Q_OBJECT
 public:
  AppearanceSettingsSection(ProviderContainer& container, const SettingsSectionData& data, QWidget* parent = nullptr);

  SlidingSegmentedControl* themeModeControl() const { return mode_; }
  SlidingSegmentedControl* visualStyleControl() const { return style_; }

 private:
  SlidingSegmentedControl* mode_;
  SlidingSegmentedControl* style_;
};

}  // namespace korvel
