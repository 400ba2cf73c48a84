/*
 * Turns left-button gestures on a widget into moves and maximise toggles of its top-level window.
 * A press records where it landed, a move beyond the drag distance hands the window to the window
 * system, and a release or a left double click forgets the press.
 */
#include "core/widgets/window_runner.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

#include "core/async/future_utils.h"
#include "core/widgets/enhanced_window_manager.h"

namespace korvel {

WindowRunner::WindowRunner(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (child_) layout->addWidget(child_);
}

void WindowRunner::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A widget gets a show event again after being hidden, so the flag limits the set-up to this
  // runner's first one.
  if (!started_) {
    started_ = true;
    fireAndForget(EnhancedWindowManager::initialize(window()), "Window set-up");
  }
}

void WindowRunner::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressedAt_ = event->position().toPoint();
  event->accept();
}

void WindowRunner::mouseMoveEvent(QMouseEvent* event) {
  if (!pressedAt_ || !(event->buttons() & Qt::LeftButton)) return;
  if ((event->position().toPoint() - *pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
  // Cleared before the hand-over, so later moves of the same press return early instead of
  // starting a second system move.
  pressedAt_.reset();
  // The window system moves the window with the pointer from here on.
  if (QWindow* handle = window()->windowHandle()) handle->startSystemMove();
  event->accept();
}

void WindowRunner::mouseReleaseEvent(QMouseEvent* event) {
  pressedAt_.reset();
  event->accept();
}

void WindowRunner::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressedAt_.reset();
  EnhancedWindowManager::toggleMaximize(window());
  event->accept();
}

}  // namespace korvel
