#pragma once

// The folders view: one folder at a time, with its saved discovery searches
// ("SUGGESTED RESULTS") and its clips ("CLIPBOARD ITEMS"). With no folder
// selected it selects the first folder itself; with no folder at all it
// offers to create the first one. Everything shown comes from the folder
// providers and is rebuilt when they change.

#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace korvel {

class ColumnGridLayout;
class KorvelEmptyState;
class ProviderContainer;

// The page of one folder.
class FolderDetailsView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kClipTileMaxWidth = 400;
  static constexpr int kClipTileGap = 16;

  FolderDetailsView(ProviderContainer& container, qint64 collectionId, QWidget* parent = nullptr);

  qint64 collectionId() const { return collectionId_; }
  QString titleText() const;
  // The folder's colour, or the theme's accent without a folder.
  QColor accent() const;
  // None when there is no view to go back to.
  QToolButton* backButton() const;
  QToolButton* addButton() const { return add_; }
  // What each section shows: "loading", "error", "empty" or "list".
  QString searchesState() const { return searchesState_; }
  QString clipsState() const { return clipsState_; }
  // The section's message (error or empty text).
  QString searchesMessage() const;
  QString clipsMessage() const;
  QScrollArea* scrollArea() const { return scroll_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refreshHeader();
  void rebuildSearches();
  void rebuildClips();
  void showMessage(QVBoxLayout* box, QString& state, const QString& kind, const QString& text, bool error);

  ProviderContainer& container_;
  qint64 collectionId_;
  QToolButton* back_ = nullptr;
  QWidget* tile_ = nullptr;
  QLabel* title_ = nullptr;
  QToolButton* add_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QVBoxLayout* searches_ = nullptr;
  QVBoxLayout* clips_ = nullptr;
  QString searchesState_;
  QString clipsState_;
  std::optional<QColor> folderColor_;
};

class FoldersScreen : public QWidget {
  Q_OBJECT
 public:
  explicit FoldersScreen(ProviderContainer& container, QWidget* parent = nullptr);

  enum class Shown { spinner, error, empty, details };
  Shown shown() const { return shown_; }
  FolderDetailsView* details() const { return details_; }
  KorvelEmptyState* emptyView() const { return empty_; }
  QString errorText() const;

 private:
  void rebuild();
  void show(Shown shown, QWidget* page);

  ProviderContainer& container_;
  QStackedLayout* stack_;
  QWidget* spinner_;
  QLabel* error_;
  KorvelEmptyState* empty_;
  FolderDetailsView* details_ = nullptr;
  Shown shown_ = Shown::spinner;
};

}  // namespace korvel
