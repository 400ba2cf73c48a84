#pragma once

// The two tiles of a folder's page: a saved discovery search, which opens
// the discovery view with its results, and a clip, which opens the history
// view on that clip.

#include "core/database/korvel_tables.g.h"
#include "core/widgets/tappable_tile.h"

class QLabel;

namespace korvel {

class ElidedLabel;
class ProviderContainer;

class FolderSearchCard : public TappableTile {
  Q_OBJECT
 public:
  FolderSearchCard(ProviderContainer& container, SavedSearch search, QWidget* parent = nullptr);
  const SavedSearch& search() const { return search_; }
  QString queryText() const;
  QString timeText() const;

 private:
  SavedSearch search_;
  ElidedLabel* query_;
  QLabel* time_;
};

class FolderClipCard : public TappableTile {
  Q_OBJECT
 public:
  static constexpr int kHeight = 100;

  FolderClipCard(ProviderContainer& container, ClipEvent clip, QWidget* parent = nullptr);
  const ClipEvent& clip() const { return clip_; }
  QString titleText() const;
  bool hasAutoBadge() const { return badge_ != nullptr; }

 private:
  ClipEvent clip_;
  ElidedLabel* title_;
  ElidedLabel* payload_;
  QWidget* badge_ = nullptr;
};

}  // namespace korvel
