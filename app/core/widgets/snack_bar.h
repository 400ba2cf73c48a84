#pragma once

// Short messages at the bottom of the main layout, one at a time. A view
// finds the host of its page with `SnackBarHost::of(view)`.

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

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
  void hideCurrent();

  bool isShowing() const;
  QString currentText() const;
  QString currentAction() const;
  // Takes the current bar's action (tests, keyboard).
  void triggerAction();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();
  QWidget* bar_;
  QLabel* text_;
  QPushButton* action_;
  QPushButton* dismiss_;
  std::function<void()> onAction_;
  QTimer timer_;
};

}  // namespace korvel
