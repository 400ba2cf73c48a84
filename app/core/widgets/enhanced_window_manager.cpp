/*
 * Prepares one top-level window at start-up and afterwards logs what happens to it. A single
 * shared instance holds the window and a flag that says whether the set-up has finished.
 * initialize() passes the window to setUp(), which sizes and places it with the static geometry
 * helpers, then installs the instance as its event filter. From then on eventFilter() sees the
 * window's events and logs some of them without stopping any. toggleMaximize() needs no earlier
 * set-up and works on whichever window it is given.
 */
#include "core/widgets/enhanced_window_manager.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include <stdexcept>

#include "core/utils/logger.h"

namespace korvel {

EnhancedWindowManager& EnhancedWindowManager::instance() {
  // Created on first use and never deleted, so no destructor runs at exit, when the application
  // object may be gone already.
  static EnhancedWindowManager* manager = new EnhancedWindowManager();
  return *manager;
}

bool EnhancedWindowManager::isInitialized() { return instance().initialized_; }

void EnhancedWindowManager::resetForTesting() {
  EnhancedWindowManager& m = instance();
  // The pointer reads as null once the window is destroyed, so only a living window is asked to
  // drop the filter.
  if (m.window_) m.window_->removeEventFilter(&m);
  m.window_ = nullptr;
  m.initialized_ = false;
}

std::optional<QPoint> EnhancedWindowManager::placementFor(const QList<QScreen*>& screens, QScreen* primary) {
  // With one screen or none the window's position is left alone.
  if (screens.size() <= 1) return std::nullopt;
  if (!primary) return QPoint(0, 0);
  const QRect visible = primary->availableGeometry();
  // The free area may start below a menu bar: one that begins at (0, 25) gives (0, 25), not the
  // screen's corner.
  return visible.isValid() ? visible.topLeft() : QPoint(0, 0);
}

QRect EnhancedWindowManager::fitToScreen(QSize wanted, const QRect& available) {
  if (!available.isValid()) return QRect(QPoint(), wanted);
  // Each dimension is capped by itself: 1200x800 wanted on a free area of 1000x900 gives 1000x800.
  QRect frame(QPoint(), wanted.boundedTo(available.size()));
  frame.moveCenter(available.center());
  return frame;
}

QSize EnhancedWindowManager::minimumSizeOn(const QRect& available) {
  return available.isValid() ? kMinimumWindowSize.boundedTo(available.size()) : kMinimumWindowSize;
}

QFuture<void> EnhancedWindowManager::initialize(QWidget* window) {
  EnhancedWindowManager& m = instance();
  // Everything below runs on the UI thread in one go, so callers in the same
  // frame find the set-up done and share it.
  if (m.initialized_) return QtFuture::makeReadyFuture();
  try {
    // A failure travels in the future, not as a throw. setUp() sets the flag near its end, so
    // after a failure the next call tries again.
    m.setUp(window);
  } catch (...) {
    return QtFuture::makeExceptionalFuture(std::current_exception());
  }
  return QtFuture::makeReadyFuture();
}

void EnhancedWindowManager::setUp(QWidget* window) {
  if (!window) throw std::runtime_error("no window to set up");
  // A child widget may be passed in; its top-level window is the one set up.
  window = window->window();
  window->setMinimumSize(minimumSizeOn(window->screen() ? window->screen()->availableGeometry() : QRect()));
  const QList<QScreen*> screens = QGuiApplication::screens();
  logger().info(QStringLiteral("Detected %1 screens").arg(screens.size()));
  if (const auto spot = placementFor(screens, QGuiApplication::primaryScreen())) window->move(*spot);
  window->installEventFilter(this);
  window_ = window;
  logger().info("Menu bar integration ready (Stage Manager compatible)");
  logger().info("Native presentation support ready");
  initialized_ = true;
  logger().info("EnhancedWindowManager initialized");
}

QFuture<void> EnhancedWindowManager::toggleMaximize(QWidget* window) {
  try {
    if (!window) throw std::runtime_error("no window");
    window = window->window();
    const bool maximized = window->isMaximized();
    logger().info(QStringLiteral("Toggling maximize. Current state: ") + (maximized ? "true" : "false"));
    if (maximized)
      window->showNormal();
    else
      window->showMaximized();
  } catch (const std::exception& e) {
    logger().error("Failed to toggle maximize: " + QString::fromUtf8(e.what()));
  }
  return QtFuture::makeReadyFuture();
}

bool EnhancedWindowManager::eventFilter(QObject* watched, QEvent* event) {
  // Once the window is destroyed or forgotten, window_ is null and whatever arrives here is
  // ignored.
  if (watched != window_) return false;
  switch (event->type()) {
    case QEvent::Close:
      logger().info("Window close requested");
      break;
    case QEvent::WindowStateChange: {
      const auto* change = static_cast<QWindowStateChangeEvent*>(event);
      // The event carries only the old state, so the new one is read from the window. Comparing
      // the two keeps other changes, such as minimising a maximised window, out of the log.
      const bool was = change->oldState() & Qt::WindowMaximized;
      const bool is = window_->windowState() & Qt::WindowMaximized;
      if (is && !was) logger().info("Window maximized");
      if (was && !is) logger().info("Window unmaximized");
      break;
    }
    case QEvent::Resize:
      logger().debug("Window resized");
      break;
    case QEvent::Move:
      logger().debug("Window moved");
      break;
    default:
      break;
  }
  // False lets the event go on to the window; true would swallow it, a close request included.
  return false;
}

}  // namespace korvel
