#pragma once

// The command palette: a keyboard-first dialog over the main window that
// reaches the main views, a few commands and every clip from one field. An
// empty field offers the quick-navigation tiles; typed text lists the
// matching commands, then the clips the full-text index finds. Up and Down
// move the selection (wrapping), Enter runs the selected entry once (or,
// when nothing matched, the "Search and Discover" row), Escape closes.

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "core/widgets/keyboard_navigation.h"
#include "features/history/presentation/providers/command_palette_search.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace korvel {

class OverlayDialog;
class ProviderContainer;
class PaletteTile;

class CommandPalette : public QWidget, public KeyboardNavigationMixin {
  Q_OBJECT
 public:
  static constexpr int kWidth = 650;
  static constexpr int kMaxHeight = 600;

  // Opens the palette over `context`'s window and returns at once; null when
  // there is no main window with a container to act on.
  static OverlayDialog* show(QWidget* context);

  // `close` pops the dialog that holds the palette, told whether an entry ran.
  CommandPalette(ProviderContainer& container, std::function<void(bool ranEntry)> close, QWidget* parent = nullptr);
  ~CommandPalette() override;

  int keyboardItemCount() const override { return static_cast<int>(entries_.size()); }

  QLineEdit* searchField() const { return field_; }
  const QString& query() const { return query_; }
  const std::vector<PaletteEntry>& entries() const { return entries_; }
  // "switcher", "loading", "error", "empty" or "list".
  QString shownBody() const { return shownBody_; }
  // The tiles of the listed entries, in order.
  const std::vector<PaletteTile*>& tiles() const { return tiles_; }

  // Runs the entry at `index` (clamped to the list) and closes the palette.
  void executeEntry(int index);
  // What the "Search and Discover" row does when nothing matched: the
  // discovery view, and the palette closes.
  void searchAndDiscover();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyboardSelectionChanged() override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void setQuery(const QString& text);
  void followSearch();
  void rebuildBody();
  QWidget* buildSwitcher();
  QWidget* buildEmpty();
  QWidget* buildList();
  void showBody(QWidget* body, const QString& name);
  void restyle();
  Options navigationOptions();

  ProviderContainer& container_;
  std::function<void(bool)> close_;
  QString query_;
  std::shared_ptr<CommandPaletteSearch> search_;
  QMetaObject::Connection searchConnection_;
  std::vector<PaletteEntry> entries_;
  std::vector<PaletteTile*> tiles_;
  QLineEdit* field_ = nullptr;
  QToolButton* clear_ = nullptr;
  QVBoxLayout* bodyHolder_ = nullptr;
  QWidget* body_ = nullptr;
  QScrollArea* list_ = nullptr;
  QString shownBody_;
  bool closed_ = false;
};

}  // namespace korvel
