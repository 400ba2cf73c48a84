#pragma once

// The short confirmation message at the bottom of a window ("Saved", "Copied").
// Showing one replaces the one that is showing.

#include <QFrame>
#include <QLabel>
#include <QString>
#include <QTimer>

namespace korvel {

class KorvelIconView;

class KorvelSnackBar : public QFrame {
  Q_OBJECT
 public:
  static constexpr int kDisplayMs = 4000;

  KorvelSnackBar(QWidget* window, const QString& message, bool isError);
  // A bar of a fixed width and corner radius instead of the theme's.
  KorvelSnackBar(QWidget* window, const QString& message, bool isError, int width, double radius);

  QString message() const;
  bool isError() const { return isError_; }
  KorvelIconView* iconView() const { return icon_; }
  int displayMs() const { return timer_.interval(); }
  // Shows it for `ms` from now instead of the default time.
  void setDisplayMs(int ms);

  // Hides and removes it.
  void dismiss();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();

  bool isError_;
  int fixedWidth_ = 0;
  KorvelIconView* icon_ = nullptr;
  QLabel* label_ = nullptr;
  QTimer timer_;
};

// Shows `message` with a check mark (or, for an error, the error icon in red)
// at the bottom of `context`'s window.
void showJoyfulSnackBar(QWidget* context, const QString& message, bool isError = false);

// The same, as a compact bar of `width` logical pixels with corners of `radius`.
void showCompactSnackBar(QWidget* context, const QString& message, int width, double radius);

// The message showing in `context`'s window, or null.
KorvelSnackBar* currentSnackBar(QWidget* context);

}  // namespace korvel
