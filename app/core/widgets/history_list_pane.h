#pragma once

// The history list: the clips of `clipsProvider`, one row (list) or tile
// (grid) per clip. A tap selects, Up/Down/Enter move through the clips,
// scrolling near the end loads another page, a clip can be dragged onto a
// folder, and a row's context menu copies, opens, files, shares or deletes it.
// From the keyboard, Ctrl+C copies the selected clip, Delete deletes it (as
// the menu's "Delete") and the Menu key (or Shift+F10) opens its menu.

#include <QFuture>
#include <QListView>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

#include "core/database/korvel_database.h"
#include "core/widgets/keyboard_navigation.h"

class QLabel;
class QMenu;
class QPushButton;
class QStackedLayout;

namespace korvel {

class ProviderContainer;
class HistoryListModel;
class HistoryItemDelegate;
class KorvelIconView;

// One entry of a clip's context menu; a divider has no value.
struct ClipMenuEntry {
  QString value;
  QString label;
  bool operator==(const ClipMenuEntry&) const = default;
  bool isDivider() const { return value.isEmpty(); }
};

// True for "http://" or "https://" text that parses as an address with a path.
bool isWebAddress(const QString& payload);

// The entries of a clip's context menu; `folders` is none while the folder list loads.
std::vector<ClipMenuEntry> clipContextMenuEntries(const ClipEvent& clip,
                                                  const std::optional<std::vector<Collection>>& folders);

// The list view: hands keys to the pane first and draws the drag card.
class HistoryListView : public QListView {
  Q_OBJECT
 public:
  using QListView::QListView;
  std::function<bool(QKeyEvent*)> keyHandler;
  std::function<void(std::optional<int>)> onDragRow;
  void setMargins(int margin) { setViewportMargins(margin, margin, margin, margin); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;
};

class ClipboardHistoryList : public QWidget, public KeyboardNavigationMixin {
  Q_OBJECT
 public:
  explicit ClipboardHistoryList(ProviderContainer& container, QWidget* parent = nullptr);
  ~ClipboardHistoryList() override;

  int keyboardItemCount() const override { return static_cast<int>(shownResults_.size()); }
  const std::vector<ClipSearchResult>& shownResults() const { return shownResults_; }

  // The pages: activity indicator, error view, empty state, list.
  QWidget* loadingView() const { return loading_; }
  QWidget* errorView() const { return error_; }
  QWidget* emptyState() const { return empty_; }
  HistoryListView* listView() const { return view_; }
  QWidget* currentPage() const;
  QLabel* errorTitle() const { return errorTitle_; }
  QLabel* errorMessage() const { return errorText_; }

  // Down from the search field: the list takes the keyboard and its first
  // clip is selected (once the search's results are in).
  void enterFromSearch();

  // A tap on the row or tile at `row`.
  void tapItem(int row);
  // The context menu of the row at `row`, not yet shown.
  QMenu* contextMenuForRow(int row);
  // Runs a context-menu choice for `clip`; the future ends with the action.
  QFuture<void> runMenuAction(const QString& value, const ClipEvent& clip);

 protected:
  void keyboardSelectionChanged() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void tintEmptyState();
  void rebuild();
  void showResults(const std::vector<ClipSearchResult>& results, bool busy);
  void refreshLook();
  void updateGrid();
  void onScroll();
  void scrollToTop();
  void selectIndex(int index);
  void scrollIndexIntoView(int index);
  void openContextMenu(const QPoint& viewportPos);
  // The list took the focus from Tab or the search field.
  void enterByKeyboard();
  void selectFirst();
  // The row of the selected clip, when it is on show.
  std::optional<int> selectedRow() const;
  // Ctrl+C copies the clip; Shift+F10 opens its menu.
  bool handleClipKeys(const QKeyEvent& event);
  // The selected clip's row when on show, else the keyboard position's.
  int keyboardRow() const;
  // The menu of that row, at the row (the Menu key, Shift+F10).
  void openKeyboardMenu();
  // The empty page says whether the history is empty or only the search finds nothing.
  void updateEmptyState();
  KeyboardNavigationMixin::Options navigationOptions();

  ProviderContainer& container_;
  QStackedLayout* stack_ = nullptr;
  QWidget* loading_ = nullptr;
  QWidget* error_ = nullptr;
  QLabel* errorTitle_ = nullptr;
  QLabel* errorText_ = nullptr;
  QWidget* empty_ = nullptr;
  KorvelIconView* emptyIcon_ = nullptr;
  QLabel* emptyTitle_ = nullptr;
  QLabel* emptyText_ = nullptr;
  QPushButton* importButton_ = nullptr;
  QPushButton* clearSearchButton_ = nullptr;
  HistoryListView* view_ = nullptr;
  HistoryListModel* model_ = nullptr;
  HistoryItemDelegate* delegate_ = nullptr;
  std::vector<ClipSearchResult> shownResults_;
  bool clampPending_ = false;
  bool ownScroll_ = false;
  bool selectFirstOnResults_ = false;
  int pendingSteps_ = 0;
};

}  // namespace korvel
