#pragma once

// The results pane of the discovery workbench: how many sites the last run
// (or a loaded saved search) found, the sites as rows or as cards in the
// history's arrangement, and "Refresh Suggestions". A site opens in the
// browser, goes into the library as a clip (optionally straight into a
// folder), and the whole list can be saved as a search.

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

#include "core/widgets/tappable_tile.h"
#include "features/triage/presentation/providers/discovery_provider.h"

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace korvel {

class ClampedText;
class ColumnGridLayout;
class ElidedLabel;
class ProviderContainer;

// A compact tinted button with an icon and a short label ("Add").
class SmallActionButton : public QAbstractButton {
  Q_OBJECT
 public:
  SmallActionButton(const QString& iconKey, const QString& label, bool accent = true, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString iconKey_;
  bool accent_;
  bool hovered_ = false;
};

// The "Add to Folder" menu of one site; nothing while the folders load or failed.
class FolderActionSelector : public QWidget {
  Q_OBJECT
 public:
  FolderActionSelector(ProviderContainer& container, DiscoveredSite site, QWidget* parent = nullptr);
  SmallActionButton* button() const { return button_; }
  // The menu as it would open now (the caller owns it).
  QMenu* buildMenu();

 private:
  void refresh();
  void addTo(qint64 folderId, const QString& name);

  ProviderContainer& container_;
  DiscoveredSite site_;
  SmallActionButton* button_;
};

// One site as a row: initial, title with its match, description, "Add".
class DiscoveredSiteListTile : public TappableTile {
  Q_OBJECT
 public:
  DiscoveredSiteListTile(ProviderContainer& container, DiscoveredSite site, QWidget* parent = nullptr);
  const DiscoveredSite& site() const { return site_; }
  QString titleText() const;
  QString subtitleText() const;
  QString matchText() const;
  QString initial() const;
  SmallActionButton* addButton() const { return add_; }

 private:
  DiscoveredSite site_;
  ElidedLabel* title_;
  ElidedLabel* subtitle_;
  QString match_;
  QString initial_;
  SmallActionButton* add_;
};

// One site as a card: initial, domain and match, title, description, the
// match bar and the actions.
class DiscoveredSiteCard : public TappableTile {
  Q_OBJECT
 public:
  DiscoveredSiteCard(ProviderContainer& container, DiscoveredSite site, QWidget* parent = nullptr);
  const DiscoveredSite& site() const { return site_; }
  QString titleText() const;
  QString matchText() const;
  double barFraction() const;
  SmallActionButton* addButton() const { return add_; }
  FolderActionSelector* folderSelector() const { return folders_; }
  QToolButton* openButton() const { return open_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  DiscoveredSite site_;
  ClampedText* title_;
  QString match_;
  double barFraction_ = 0;
  SmallActionButton* add_;
  FolderActionSelector* folders_;
  QToolButton* open_;
};

class DiscoveryResultsSection : public QWidget {
  Q_OBJECT
 public:
  DiscoveryResultsSection(ProviderContainer& container, QWidget* parent = nullptr);

  void setState(const DiscoveryState& state);

  QString titleText() const;
  // "Based on a, b", or empty when the query has no keywords.
  QString basedOnText() const;
  QToolButton* saveButton() const { return save_; }
  QPushButton* refreshButton() const { return refresh_; }
  bool isGrid() const { return grid_; }
  QList<DiscoveredSiteListTile*> rows() const;
  QList<DiscoveredSiteCard*> cards() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void rebuildSites();

  ProviderContainer& container_;
  DiscoveryState state_;
  QLabel* title_;
  QLabel* basedOn_;
  QToolButton* save_;
  QPushButton* refresh_;
  QWidget* sites_;
  QVBoxLayout* list_;
  ColumnGridLayout* gridLayout_;
  QWidget* listBox_;
  QWidget* gridBox_;
  bool grid_ = false;
  std::optional<std::vector<DiscoveredSite>> shown_;
};

// "Save Search": the query, one entry per folder and "Save to Library (No
// Folder)". The state and folders are read once, as the dialog opens.
class SaveSearchDialog : public QDialog {
  Q_OBJECT
 public:
  SaveSearchDialog(ProviderContainer& container, QWidget* context);
  QString queryText() const;
  QList<QAbstractButton*> entries() const { return entries_; }

 private:
  void save(std::optional<qint64> folderId, const QString& folderName);

  ProviderContainer& container_;
  QPointer<QWidget> context_;
  DiscoveryState state_;
  QLabel* query_;
  QList<QAbstractButton*> entries_;
};

// Opens the dialog over `context`'s window without waiting for it.
SaveSearchDialog* showSaveSearchDialog(ProviderContainer& container, QWidget* context);

}  // namespace korvel
