#pragma once

// The eleven sections of the settings page, in page order: rail title, card
// header and icon of each, and the one place that builds a section's view.

#include <QList>
#include <QString>

class QWidget;

namespace korvel {

class ProviderContainer;

struct SettingsSectionData {
  QString title;   // the rail's label
  QString header;  // the card's caption
  QString icon;    // a KorvelIcons key
  bool operator==(const SettingsSectionData&) const = default;
};

namespace SettingsSectionIndex {
inline constexpr int appearance = 0;
inline constexpr int system = 1;
inline constexpr int imports = 2;
inline constexpr int analytics = 3;
inline constexpr int conceptMaps = 4;
inline constexpr int synthesis = 5;
inline constexpr int shortcuts = 6;
inline constexpr int developers = 7;
inline constexpr int maintenance = 8;
inline constexpr int data = 9;
inline constexpr int governance = 10;
}  // namespace SettingsSectionIndex

const QList<SettingsSectionData>& settingsSections();

// The view of section `index`; its root carries the section card.
QWidget* buildSettingsSection(int index, ProviderContainer& container, QWidget* parent);

}  // namespace korvel
