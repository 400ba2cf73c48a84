#pragma once

// The list pane of the folders view: a summary of the folder selected in the
// navigation rail. A header card (name, creation date, clips and saved
// searches), the breakdown of its clips by content type, its most frequent
// keywords and the applications its clips came from, rebuilt whenever the
// selection, the folder list, the folder's clips or its saved searches change.
// It stores nothing and offers no actions.

#include <QWidget>

#include <memory>
#include <optional>

class QScrollArea;
class QStackedLayout;

namespace korvel {

class ProviderContainer;
class FolderClipTalliesNotifier;

class FolderInsightsSidebar : public QWidget {
  Q_OBJECT
 public:
  explicit FolderInsightsSidebar(ProviderContainer& container, QWidget* parent = nullptr);
  ~FolderInsightsSidebar() override;

  // What the panel shows now, for tests: one of "noSelection", "notFound",
  // "loading", "error", "empty", "insights".
  QString shownState() const { return shownState_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void follow(std::optional<qint64> folderId);
  void rebuild();
  QWidget* buildCentered(QWidget* content);

  ProviderContainer& container_;
  std::optional<qint64> folderId_;
  std::shared_ptr<FolderClipTalliesNotifier> tallies_;
  QMetaObject::Connection talliesConnection_;
  QMetaObject::Connection searchesConnection_;
  QScrollArea* scroll_ = nullptr;
  QString shownState_;
  bool rebuildQueued_ = false;
};

}  // namespace korvel
