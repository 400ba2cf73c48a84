/*
 * Holds the table of the settings sections and turns a position in it into that section's widget.
 * The position ties it together: the same number picks the row with the title, header and icon,
 * and the class to build. Adding or moving a section therefore means changing the table, the
 * SettingsSectionIndex constants and the switch together.
 */
#include "features/settings/presentation/widgets/sections/settings_sections.h"

#include "features/settings/presentation/widgets/sections/analytics_settings_section.h"
#include "features/settings/presentation/widgets/sections/appearance_settings_section.h"
#include "features/settings/presentation/widgets/sections/brief_studio_settings_section.h"
#include "features/settings/presentation/widgets/sections/cache_settings_section.h"
#include "features/settings/presentation/widgets/sections/concept_maps_settings_section.h"
#include "features/settings/presentation/widgets/sections/developers_settings_section.h"
#include "features/settings/presentation/widgets/sections/import_settings_section.h"
#include "features/settings/presentation/widgets/sections/maintenance_settings_section.h"
#include "features/settings/presentation/widgets/sections/memory_governance_settings_section.h"
#include "features/settings/presentation/widgets/sections/shortcuts_settings_section.h"
#include "features/settings/presentation/widgets/sections/system_settings_section.h"

#include <stdexcept>
#include <string>

namespace korvel {

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const QList<SettingsSectionData>& settingsSections() {
  // Row n belongs to the constant with value n. Icons are not unique, as two rows use "insights",
  // so they cannot identify a section.
  static const QList<SettingsSectionData> sections{
      {"Appearance", "APPEARANCE", "appearance"},
      {"System", "CAPTURE & STARTUP", "clipboard"},
      {"Imports", "IMPORTS & ACCESS", "folder"},
      {"Analytics", "ANALYTICS & MAPS", "insights"},
      {"Concept Maps", "CONCEPT MAPS", "insights"},
      {"Synthesis", "PROMPT SYNTHESIS", "brief_studio"},
      {"Shortcuts", "KEYBOARD SHORTCUTS", "shortcuts"},
      {"Developers", "DEVELOPERS", "code"},
      {"Maintenance", "MAINTENANCE & RECOVERY", "dna"},
      {"Data", "DATA & CLEANUP", "delete"},
      {"Governance", "MEMORY GOVERNANCE", "memory"},
  };
  return sections;
}

QWidget* buildSettingsSection(int index, ProviderContainer& container, QWidget* parent) {
  const SettingsSectionData& data = settingsSections().at(index);
  // The class names do not all follow the titles: index 9 takes the row "Data" with the header
  // "DATA & CLEANUP" and builds a CacheSettingsSection. Each new widget is given `parent`; with a
  // null parent, deleting it falls to the caller.
  switch (index) {
    case SettingsSectionIndex::appearance: return new AppearanceSettingsSection(container, data, parent);
    case SettingsSectionIndex::system: return new SystemSettingsSection(container, data, parent);
    case SettingsSectionIndex::imports: return new ImportSettingsSection(container, data, parent);
    case SettingsSectionIndex::analytics: return new AnalyticsSettingsSection(container, data, parent);
    case SettingsSectionIndex::conceptMaps: return new ConceptMapsSettingsSection(container, data, parent);
    case SettingsSectionIndex::synthesis: return new BriefStudioSettingsSection(container, data, parent);
    case SettingsSectionIndex::shortcuts: return new ShortcutsSettingsSection(container, data, parent);
    case SettingsSectionIndex::developers: return new DevelopersSettingsSection(container, data, parent);
    case SettingsSectionIndex::maintenance: return new MaintenanceSettingsSection(container, data, parent);
    case SettingsSectionIndex::data: return new CacheSettingsSection(container, data, parent);
    case SettingsSectionIndex::governance: return new MemoryGovernanceSettingsSection(container, data, parent);
  }
  throw std::out_of_range("No settings section " + std::to_string(index));
}

}  // namespace korvel
