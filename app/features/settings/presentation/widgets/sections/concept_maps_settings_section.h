#pragma once

// "CONCEPT MAPS": the row that opens the taxonomy view.

#include "features/settings/presentation/widgets/settings_building_blocks.h"

namespace korvel {

class ProviderContainer;
struct SettingsSectionData;

class ConceptMapsSettingsSection : public SettingsSectionCard {
  Q_OBJECT
 public:
  ConceptMapsSettingsSection(ProviderContainer& container, const SettingsSectionData& data,
                             QWidget* parent = nullptr);
  SettingsRow* taxonomyRow() const { return row_; }

 private:
  SettingsRow* row_;
};

}  // namespace korvel
