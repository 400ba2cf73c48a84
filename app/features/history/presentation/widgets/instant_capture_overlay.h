#pragma once

// The quick clip finder: a small dark card over the main window that lists
// the history as the history view shows it and puts a chosen clip's payload
// back on the clipboard, exactly as stored. The field searches the history
// while the finder is open; closing it gives the history its own search back.
// Up and Down move the highlighted row (wrapping), Enter copies it and
// closes, Escape closes.

#include <QFuture>
#include <QWidget>

#include <functional>
#include <vector>

#include "core/database/korvel_tables.g.h"
#include "core/widgets/keyboard_navigation.h"

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace korvel {

class OverlayDialog;
class ProviderContainer;

class InstantCaptureOverlay : public QWidget, public KeyboardNavigationMixin {
  Q_OBJECT
 public:
  static constexpr int kWidth = 500;
  static constexpr int kHeight = 600;
  static constexpr int kCopiedMessageMs = 1000;

  // Opens the finder over `context`'s window; the future finishes when it
  // has closed (at once when there is no main window).
  static QFuture<void> show(QWidget* context);
  // The finder's dialog while one is on screen.
  static OverlayDialog* shownDialog();

  InstantCaptureOverlay(ProviderContainer& container, std::function<void()> close, QWidget* parent = nullptr);
  ~InstantCaptureOverlay() override;

  int keyboardItemCount() const override { return static_cast<int>(clips_.size()); }

  QLineEdit* searchField() const { return field_; }
  // "loading", "error", "empty" or "list".
  QString shownBody() const { return shownBody_; }
  // Copies the clip's payload and, while the finder is shown, says so and closes.
  void copyClip(const ClipEvent& clip);
  // Gives the history view back the search it had when the finder opened
  // (the dialog calls it when it closes).
  void restoreHistorySearch();
  // The rows of the shown list, in order.
  const std::vector<QWidget*>& rows() const { return rows_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyboardSelectionChanged() override;

 private:
  void rebuildList();
  void showBody(QWidget* body, const QString& name);
  Options navigationOptions();

  ProviderContainer& container_;
  std::function<void()> close_;
  QLineEdit* field_ = nullptr;
  QVBoxLayout* bodyHolder_ = nullptr;
  QWidget* body_ = nullptr;
  QString shownBody_;
  bool closing_ = false;
  // The history's search when the finder opened; it is the search again on close.
  QString historySearch_;
  std::vector<ClipEvent> clips_;
  std::vector<QWidget*> rows_;
  QScrollArea* list_ = nullptr;
  // Arrows and Enter pressed while the search's results were on their way.
  int pendingSteps_ = 0;
  bool pendingCopy_ = false;
};

}  // namespace korvel
