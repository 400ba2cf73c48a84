#pragma once

// "KEYBOARD SHORTCUTS": the help catalog's commands with their key caps, in
// the catalog's order; display only (the main layout handles the keys).

#include "features/settings/presentation/widgets/settings_building_blocks.h"

namespace korvel {

class ProviderContainer;
struct HelpCommand;
struct SettingsSectionData;

// One key in a raised cap; "⌘" reads "Ctrl" on this system.
class ShortcutKeycap : public QWidget {
  Q_OBJECT
 public:
  explicit ShortcutKeycap(const QString& key, QWidget* parent = nullptr);
  QString text() const { return text_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont capFont() const;
  QString text_;
};

// A command's title and description, with its key caps on the right.
class ShortcutCommandRow : public QWidget {
  Q_OBJECT
 public:
  explicit ShortcutCommandRow(const HelpCommand& command, QWidget* parent = nullptr);
  QString title() const { return title_; }
  QStringList keyCaps() const;

 private:
  QString title_;
};

class ShortcutsSettingsSection : public SettingsSectionCard {
  Q_OBJECT
 public:
  ShortcutsSettingsSection(ProviderContainer& container, const SettingsSectionData& data, QWidget* parent = nullptr);
  QList<ShortcutCommandRow*> rows() const { return rows_; }

 private:
  QList<ShortcutCommandRow*> rows_;
};

}  // namespace korvel
