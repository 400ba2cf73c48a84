#include "features/settings/presentation/widgets/sections/settings_sections.h"

#include <QLabel>
#include <QVBoxLayout>

#include "features/settings/presentation/widgets/sections/appearance_settings_section.h"
#include "features/settings/presentation/widgets/sections/cache_settings_section.h"
#include "features/settings/presentation/widgets/sections/import_settings_section.h"
#include "features/settings/presentation/widgets/sections/system_settings_section.h"
#include "features/settings/presentation/widgets/settings_building_blocks.h"

namespace korvel {

namespace {

// A section whose tools are not part of this build yet: its card says so.
QWidget* unavailableSection(const SettingsSectionData& data, QWidget* parent) {
  auto* card = new SettingsSectionCard(data.header, data.icon, parent);
  QLabel* line = settingsLabel(data.title + QStringLiteral(" settings are not available yet."), 13, QFont::Normal,
                               QPalette::PlaceholderText, card);
  line->setObjectName(QStringLiteral("unavailableText"));
  line->setWordWrap(true);
  card->body()->addWidget(line);
  return card;
}

}  // namespace

const QList<SettingsSectionData>& settingsSections() {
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
  switch (index) {
    case SettingsSectionIndex::appearance: return new AppearanceSettingsSection(container, data, parent);
    case SettingsSectionIndex::system: return new SystemSettingsSection(container, data, parent);
    case SettingsSectionIndex::imports: return new ImportSettingsSection(container, data, parent);
    case SettingsSectionIndex::data: return new CacheSettingsSection(container, data, parent);
    default: return unavailableSection(data, parent);
  }
}

}  // namespace korvel
