#pragma once

// Short messages at the bottom of the main layout, one at a time. A view
// finds the host of its page with `SnackBarHost::of(view)`. `showMessage`
// takes the place of the bar on screen; `enqueue` waits until the bars before
// it have gone.

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>

class QLabel;
class QPushButton;

namespace korvel {

inline constexpr int kSnackBarDefaultMs = 4000;

class SnackBarHost : public QWidget {
  Q_OBJECT
 public:
  // Covers `page` (transparent to the pointer except for the bar itself).
  explicit SnackBarHost(QWidget* page);

  // The host of the page `view` is on, or null.
  static SnackBarHost* of(const QWidget* view);

  // Replaces the current bar. With `keepUntilDismissed` the bar stays after
  // `durationMs` until its action is taken or it is dismissed.
  void showMessage(const QString& text, int durationMs = kSnackBarDefaultMs, const QString& actionLabel = {},
            std::function<void()> action = {}, bool keepUntilDismissed = false);
  // Shows `text` now when no bar is up, else after the bars already shown or
  // waiting have gone.
  void enqueue(const QString& text, int durationMs = kSnackBarDefaultMs);
  // Hides the bar on screen; the next waiting one follows.
  void hideCurrent();

  bool isShowing() const;
  // How long the current bar stays (0 when it stays until dismissed).
  int currentDurationMs() const;
  // Messages waiting behind the current bar.
  int waiting() const { return static_cast<int>(queue_.size()); }
  QString currentText() const;
  QString currentAction() const;
  // Takes the current bar's action (tests, keyboard).
  void triggerAction();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Waiting {
    QString text;
    int durationMs;
  };
  void place();
  void showNextWaiting();
  QWidget* bar_;
  QLabel* text_;
  QPushButton* action_;
  QPushButton* dismiss_;
  std::function<void()> onAction_;
  QTimer timer_;
  int durationMs_ = 0;
  std::deque<Waiting> queue_;
};

}  // namespace korvel
