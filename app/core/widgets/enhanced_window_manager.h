#pragma once

// The main window's one-time set-up (minimum size, placement on the primary
// screen when there are several) and the log of its events. The set-up runs
// the first time any header band (`WindowRunner`) is shown.

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QSize>

class QScreen;
class QWidget;

namespace korvel {

inline constexpr QSize kMinimumWindowSize{900, 600};

class EnhancedWindowManager : public QObject {
  Q_OBJECT
 public:
  static EnhancedWindowManager& instance();

  // Sets the window up once per process; concurrent and later calls share it.
  // Fails (and can be tried again) when there is no window.
  static QFuture<void> initialize(QWidget* window);
  static bool isInitialized();

  // Maximises the window, or restores it when it is maximised. Never fails outward.
  static QFuture<void> toggleMaximize(QWidget* window);

  // Forgets the set-up (tests).
  static void resetForTesting();

  // The spot the window moves to on a system with several screens, or none.
  static std::optional<QPoint> placementFor(const QList<QScreen*>& screens, QScreen* primary);
  // The window of `wanted` size as it opens on a screen whose free area is
  // `available`: no larger than the area, centred in it (a large scale factor
  // or a small screen never leaves its controls off screen).
  static QRect fitToScreen(QSize wanted, const QRect& available);
  // The window's least size: kMinimumWindowSize, or less on a screen that small.
  static QSize minimumSizeOn(const QRect& available);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setUp(QWidget* window);
  bool initialized_ = false;
  QPointer<QWidget> window_;
};

}  // namespace korvel
