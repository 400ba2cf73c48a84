#pragma once

// "ANALYTICS & MAPS": the row that opens the map settings (and returns here
// when they close), the insights filter switch, and the learning controls.

#include "features/settings/presentation/widgets/settings_building_blocks.h"

namespace korvel {

class KorvelSwitch;
class ProviderContainer;
struct SettingsSectionData;

class AnalyticsSettingsSection : public SettingsSectionCard {
  Q_OBJECT
 public:
  AnalyticsSettingsSection(ProviderContainer& container, const SettingsSectionData& data, QWidget* parent = nullptr);

  SettingsRow* tagCloudRow() const { return tagCloud_; }
  KorvelSwitch* insightsFilterSwitch() const { return filter_; }

 private:
  SettingsRow* tagCloud_;
  KorvelSwitch* filter_;
};

}  // namespace korvel
