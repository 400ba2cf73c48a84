#pragma once

// "PROMPT SYNTHESIS": where brief exports go; display only.

#include "features/settings/presentation/widgets/settings_building_blocks.h"

namespace korvel {

class ProviderContainer;
struct SettingsSectionData;

class BriefStudioSettingsSection : public SettingsSectionCard {
  Q_OBJECT
 public:
  BriefStudioSettingsSection(ProviderContainer& container, const SettingsSectionData& data,
                             QWidget* parent = nullptr);
};

}  // namespace korvel
