#pragma once

// "DEVELOPERS": the in-memory debug switch and the button that brings up the
// developer console and leaves for the clipboard view.

#include "features/settings/presentation/widgets/settings_building_blocks.h"

namespace korvel {

class KorvelSwitch;
class ProviderContainer;
struct SettingsSectionData;

class DevelopersSettingsSection : public SettingsSectionCard {
  Q_OBJECT
 public:
  DevelopersSettingsSection(ProviderContainer& container, const SettingsSectionData& data, QWidget* parent = nullptr);
  KorvelSwitch* debugSwitch() const { return debug_; }
  SettingsActionButton* consoleButton() const { return console_; }

 private:
  KorvelSwitch* debug_;
  SettingsActionButton* console_;
};

}  // namespace korvel
