#pragma once

// The list pane's panel in the discovery view: the saved discovery searches,
// newest first, as rows or two-column tiles following the history
// arrangement. A tap shows a search's stored results; a second tap on the
// selected one clears them.

#include <QWidget>

#include "core/database/korvel_tables.g.h"

class QStackedLayout;
class QLabel;
class QListWidget;
class QVBoxLayout;

namespace korvel {

class ProviderContainer;

class DiscoveryHistoryPanel : public QWidget {
  Q_OBJECT
 public:
  explicit DiscoveryHistoryPanel(ProviderContainer& container, QWidget* parent = nullptr);

  // "loading", "error", "empty" or "list".
  QString phase() const;
  QListWidget* list() const { return list_; }
  // A tap on a saved search.
  void handleSearchTap(const SavedSearch& search);

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fitTiles();
  int scrollBarRoom() const;
  void rebuild();
  void styleHeading();

  ProviderContainer& container_;
  QStackedLayout* stack_ = nullptr;
  QWidget* loading_ = nullptr;
  QWidget* failed_ = nullptr;
  QLabel* empty_ = nullptr;
  QWidget* content_ = nullptr;
  QListWidget* list_ = nullptr;
  QVBoxLayout* listBox_ = nullptr;
  QLabel* heading_ = nullptr;
  std::vector<SavedSearch> shown_;
};

}  // namespace korvel
