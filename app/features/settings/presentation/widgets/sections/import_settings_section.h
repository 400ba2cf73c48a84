#pragma once

// "IMPORTS & ACCESS": the folders the user granted access to, a new grant
// through the folder picker, and what a drop of outside files does.

#include <QFuture>
#include <QPointer>

#include <optional>
#include <vector>

#include "core/async/async_value.h"
#include "core/database/korvel_tables.g.h"
#include "core/providers/notifier.h"
#include "core/providers/provider_container.h"
#include "features/settings/presentation/widgets/settings_building_blocks.h"

class QLabel;

namespace korvel {

class FlowLayout;
class SlidingSegmentedControl;
struct SettingsSectionData;

using FolderPermissions = std::vector<FolderPermission>;

// Every stored folder grant, loaded again by `refresh` (a settings page that
// opens, a grant that succeeded).
class FolderAccessStatusNotifier : public Notifier<AsyncValue<FolderPermissions>> {
 public:
  explicit FolderAccessStatusNotifier(ProviderContainer& container);
  void refresh();

 private:
  ProviderContainer& container_;
  quint64 generation_ = 0;
};

extern const Provider<FolderAccessStatusNotifier> folderAccessStatusProvider;

// The folder access row's description for the granted folders.
QString folderAccessDescription(const FolderPermissions& granted);

// One granted folder: a folder icon and the folder's base name (the whole
// path when it has none), cut at 360 px; the tooltip holds the whole path.
class FolderAccessChip : public QWidget {
  Q_OBJECT
 public:
  explicit FolderAccessChip(const QString& path, QWidget* parent = nullptr);
  QString path() const { return path_; }
  QString shownText() const;

 private:
  QString path_;
  QLabel* label_;
};

class ImportSettingsSection : public SettingsSectionCard {
  Q_OBJECT
 public:
  ImportSettingsSection(ProviderContainer& container, const SettingsSectionData& data, QWidget* parent = nullptr);

  SettingsRow* folderAccessRow() const { return accessRow_; }
  SettingsActionButton* grantButton() const { return grant_; }
  QList<FolderAccessChip*> chips() const;
  QLabel* permissionsErrorLabel() const { return error_; }
  SlidingSegmentedControl* dropBehaviorControl() const { return drop_; }

  // The grant of the folder chosen in the picker; finishes when the outcome is shown.
  QFuture<void> grantFolderAccess();

 private:
  void showGrants();
  void showPermissionsError();
  ProviderContainer& container_;
  SettingsRow* accessRow_;
  SettingsActionButton* grant_;
  QLabel* error_;
  QWidget* chipBox_;
  FlowLayout* chipFlow_;
  SlidingSegmentedControl* drop_;
};

}  // namespace korvel
