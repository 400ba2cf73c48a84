#pragma once

// The left rail: the main views, then the user's folders — created with a
// name and the accent colour, reordered by dragging their handles, collapsed
// with their header, opened in the folders view, and taking clips dropped on
// them. It keeps no state of its own; it follows the shared notifiers.

#include <QFuture>
#include <QList>
#include <QWidget>

#include <vector>

#include "core/database/korvel_database.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace korvel {

class ProviderContainer;
class NavigationTile;
class CreateFolderDialog;

// The ids in their new order after the folder at `oldIndex` moves to the
// list position `newIndex` (0 … size; an index past the folder counts one less).
std::vector<qint64> reorderedFolderIds(const std::vector<qint64>& ids, int oldIndex, int newIndex);

// The folder list: tiles that can be reordered by their drag handles.
class FoldersList : public QWidget {
  Q_OBJECT
 public:
  explicit FoldersList(ProviderContainer& container, QWidget* parent = nullptr);

  QList<NavigationTile*> tiles() const { return tiles_; }
  QWidget* emptyHint() const { return empty_; }
  // Moves a folder as a drag of its handle does; the database stores the
  // new order (not awaited).
  QFuture<void> reorder(int oldIndex, int newIndex);
  // The list position a drop at `y` (this widget's coordinates) goes to.
  int dropIndexAt(int y) const;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild();
  void startDrag(int index);

  ProviderContainer& container_;
  QVBoxLayout* box_ = nullptr;
  QWidget* empty_ = nullptr;
  QList<NavigationTile*> tiles_;
  std::vector<qint64> shownIds_;
  int dropIndicator_ = -1;
};

class NavigationSidebar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 240;

  explicit NavigationSidebar(ProviderContainer& container, QWidget* parent = nullptr);

  QList<NavigationTile*> viewTiles() const { return viewTiles_; }
  FoldersList* foldersList() const { return folders_; }
  QWidget* foldersHeader() const { return header_; }
  QWidget* newFolderButton() const { return newFolder_; }
  // Opens "New Folder" (not waiting for it).
  CreateFolderDialog* showCreateFolderDialog();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void refreshViewTiles();
  void paintNewFolderIcon();

  ProviderContainer& container_;
  QVBoxLayout* viewsBox_ = nullptr;
  QList<NavigationTile*> viewTiles_;
  QWidget* header_ = nullptr;
  QWidget* chevron_ = nullptr;
  QWidget* newFolder_ = nullptr;
  QColor newFolderInk_;
  FoldersList* folders_ = nullptr;
};

}  // namespace korvel
