#pragma once

// "CAPTURE & STARTUP": clipboard observation, the capture gate's two size
// limits and launch at login. Every control calls the notifier that owns its
// value and follows that notifier's state.

#include "features/settings/presentation/widgets/settings_building_blocks.h"

namespace korvel {

class KorvelSwitch;
class LaunchAtLoginNotifier;
class ProviderContainer;
class StepperControl;
struct SettingsSectionData;

// The clipboard limit row's description for a stored limit in bytes.
QString clipboardLimitDescription(qint64 limitBytes);

class SystemSettingsSection : public SettingsSectionCard {
  Q_OBJECT
 public:
  SystemSettingsSection(ProviderContainer& container, const SettingsSectionData& data, QWidget* parent = nullptr);

  KorvelSwitch* observeSwitch() const { return observe_; }
  StepperControl* clipboardLimitStepper() const { return clipboardLimit_; }
  StepperControl* fileLimitStepper() const { return fileLimit_; }
  SettingsRow* clipboardLimitRow() const { return clipboardRow_; }
  KorvelSwitch* launchAtLoginSwitch() const { return launch_; }

 private:
  void showLaunchAtLogin();
  KorvelSwitch* observe_;
  StepperControl* clipboardLimit_;
  StepperControl* fileLimit_;
  SettingsRow* clipboardRow_;
  KorvelSwitch* launch_;
  LaunchAtLoginNotifier* launchNotifier_ = nullptr;
  bool lastLaunchAtLogin_ = false;
  bool launchLoaded_ = false;
};

}  // namespace korvel
