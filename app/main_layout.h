#pragma once

// The one page of the main window: onboarding, or the four regions
// (navigation rail, list pane, toolbar band, content pane) sized from the
// pane flags, the stored list width and the window's width.

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

#include "core/services/shell_services.h"
#include "core/state/app_state.h"

class QKeyEvent;

namespace korvel {

class ProviderContainer;
class SnackBarHost;

inline constexpr double kRailWidth = 240;
inline constexpr double kRailMinWindowWidth = 500;
inline constexpr double kListMinWindowWidth = 650;
inline constexpr double kListMinWidth = 240;
inline constexpr double kContentMinWidth = 420;
inline constexpr int kResizeHandleWidth = 8;
inline constexpr int kToolbarBandHeight = 52;
inline constexpr int kPaneAnimationMs = 250;

struct LayoutWidths {
  double rail = 0;      // R
  double maxList = 0;   // M
  double list = 0;      // L
  bool operator==(const LayoutWidths&) const = default;
};

// The list pane is wanted when its flag is on and the view has room for it.
bool listPaneWanted(bool listFlag, ViewType view);
LayoutWidths computeLayoutWidths(double windowWidth, bool railFlag, bool listWanted, double storedListWidth);

// "Imported 4 items", "Imported 1 item", "Imported 2, failed 1".
QString importResultMessage(const ImportBatchResult& result);

// What a Ctrl-key press does in the main layout.
enum class LayoutShortcut { none, redo, undo, commandPalette, history, discovery, folders, toggleList, settings, folder };
struct ShortcutMatch {
  LayoutShortcut action = LayoutShortcut::none;
  int folderPosition = -1;  // for `folder`: 0 for Ctrl+5
};
ShortcutMatch matchLayoutShortcut(int key, Qt::KeyboardModifiers modifiers);

class MainLayout : public QWidget {
  Q_OBJECT
 public:
  explicit MainLayout(ProviderContainer& container, QWidget* parent = nullptr);
  ~MainLayout() override;

  // Runs the shortcut for a key press (returns nothing; the event travels on).
  void handleGlobalKeyEvent(int key, Qt::KeyboardModifiers modifiers);
  // The drop of `paths` from outside.
  void handleDroppedPaths(const QStringList& paths);

  LayoutWidths targetWidths() const { return target_; }
  bool isDragging() const { return dragging_; }
  bool isResizing() const { return resizing_; }
  QWidget* contentPane() const { return content_; }
  QWidget* toolbar() const { return toolbar_; }
  QWidget* dropOverlay() const { return dropOverlay_; }
  SnackBarHost* snackBars() const { return snacks_; }

  // The list pane's resize handle.
  void beginResize();
  void resizeBy(double dx);
  void endResize();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Tab and Shift+Tab go through the panes in order: the list pane (search,
  // then list), the content pane, the toolbar, the navigation rail.
  bool focusNextPrevChild(bool next) override;

 private:
  void relayout(bool animate);
  void applyGeometry();
  void rebuildContent();
  // Gives the keyboard to the current view's first control (viewFirstFocus).
  void placeViewFocus();
  void showUndoStatus();
  void showAcademyBridge();
  void setDragging(bool dragging);

  ProviderContainer& container_;
  QWidget* rail_ = nullptr;
  QWidget* railBox_ = nullptr;
  QWidget* list_ = nullptr;
  QWidget* listBox_ = nullptr;
  QWidget* handle_ = nullptr;
  QWidget* toolbar_ = nullptr;
  QWidget* column_ = nullptr;
  QWidget* banner_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* windowControls_ = nullptr;
  QWidget* dropOverlay_ = nullptr;
  QWidget* helpOverlay_ = nullptr;
  SnackBarHost* snacks_ = nullptr;
  QWidget* focusRing_ = nullptr;
  std::optional<ViewType> contentView_;
  LayoutWidths target_;
  double shownRail_ = 0;
  double shownList_ = 0;
  QVariantAnimation railAnim_;
  QVariantAnimation listAnim_;
  bool resizing_ = false;
  bool dragging_ = false;
  bool academyChecked_ = false;
  bool focusPending_ = false;
  bool byKeyboard_ = false;
};

// Onboarding while the onboarding flag is on, else the main layout (made
// fresh each time it comes back).
// The application's scroll bars: vertical ones always show a thin thumb in
// the theme's primary colour, horizontal ones none.
QString scrollBehaviorStyleSheet(const QColor& primary);

class MainLayoutWrapper : public QWidget {
  Q_OBJECT
 public:
  explicit MainLayoutWrapper(ProviderContainer& container, QWidget* parent = nullptr);
  MainLayout* mainLayout() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void rebuild();
  void applyScrollBehavior();
  QColor scrollColor_;
  ProviderContainer& container_;
  QWidget* current_ = nullptr;
};

}  // namespace korvel
