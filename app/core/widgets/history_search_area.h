#pragma once

// The search area above the history list: the search field (committed 150 ms
// after the last change), the result count, the sort menu, the list/grid
// toggle, the keyword pills of the search and the tag suggestions.

#include <QString>
#include <QToolButton>
#include <QWidget>

#include "core/widgets/elided_label.h"

#include "core/state/clips_state.h"

class QLabel;
class QLineEdit;
class QTimer;

namespace korvel {

class ProviderContainer;
class FlowLayout;

// "Best match", "Newest first", …
QString historySortLabel(HistorySortOption option);
// The option shown: `newest` in place of `relevance` while there is no query.
HistorySortOption effectiveSortOption(HistorySortOption chosen, bool hasQuery);
// The menu's options: `relevance` only with a query, then the rest in index order.
QList<HistorySortOption> sortMenuOptions(bool hasQuery);
// "120 items found", "50+ items found".
QString historyCountText(qint64 count, bool hasQuery, int pageSize);

inline constexpr int kSearchDebounceMs = 150;

// An icon button of the pane's header: 18-pixel icon, tooltip, tap callback.
class HeaderIconButton : public QToolButton {
  Q_OBJECT
 public:
  HeaderIconButton(const QString& icon, const QString& tooltip, std::function<void()> onTap, QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void tint();
  QString icon_;
};

class SidebarSearchArea : public QWidget {
  Q_OBJECT
 public:
  explicit SidebarSearchArea(ProviderContainer& container, QWidget* parent = nullptr);
  ~SidebarSearchArea() override;

  QLineEdit* field() const { return field_; }
  ElidedLabel* countLabel() const { return count_; }
  QToolButton* sortButton() const { return sort_; }
  QToolButton* listToggle() const { return listToggle_; }
  QToolButton* gridToggle() const { return gridToggle_; }
  // The keyword pills and suggestion chips now shown.
  QList<QAbstractButton*> pills() const;
  QList<QAbstractButton*> suggestions() const;
  bool isCommitPending() const;
  // Makes the text typed so far the search now instead of after the pause.
  void flushPendingSearch();

  // The clear button of the field.
  void clearSearch();
  // A tap on a suggestion chip.
  void chooseSuggestion(const QString& tag);
  // The sort menu, built for the current state (not shown).
  QMenu* buildSortMenu();

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The colours drawn into icons and style sheets, again after a theme change.
  void refreshLook();
  void onTextEdited(const QString& text);
  void commitSearch(const QString& text);
  void rebuild();
  void rebuildPills();
  void rebuildSuggestions();
  void syncField();

  ProviderContainer& container_;
  QLineEdit* field_ = nullptr;
  QAction* searchAction_ = nullptr;
  QAction* clearAction_ = nullptr;
  ElidedLabel* count_ = nullptr;
  QToolButton* sort_ = nullptr;
  QToolButton* listToggle_ = nullptr;
  QToolButton* gridToggle_ = nullptr;
  QWidget* pillBox_ = nullptr;
  FlowLayout* pillFlow_ = nullptr;
  QWidget* suggestionBox_ = nullptr;
  FlowLayout* suggestionFlow_ = nullptr;
  QTimer* debounce_ = nullptr;
  QString pendingText_;
  QStringList shownPills_;
  QStringList shownSuggestions_;
  bool remakeChips_ = false;
};

}  // namespace korvel
