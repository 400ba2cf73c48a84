#pragma once

// "MAINTENANCE & RECOVERY": the reboot (stray helpers and other copies
// stopped, a new copy started, this one ended) and the diagnostics export.

#include <QFuture>

#include "features/settings/presentation/widgets/settings_building_blocks.h"

namespace korvel {

class ProviderContainer;
struct SettingsSectionData;

class MaintenanceSettingsSection : public SettingsSectionCard {
  Q_OBJECT
 public:
  MaintenanceSettingsSection(ProviderContainer& container, const SettingsSectionData& data,
                             QWidget* parent = nullptr);
  SettingsActionButton* rebootButton() const { return reboot_; }
  SettingsActionButton* exportButton() const { return export_; }
  // The export and its message; finishes when the message is shown.
  QFuture<void> exportLogs();

 private:
  SettingsActionButton* reboot_;
  SettingsActionButton* export_;
};

}  // namespace korvel
