/*
 * Holds the process-wide key and uses its window to come forward.
 */
#include "core/state/navigator_key.h"

namespace korvel {

NavigatorKey& navigatorKey() {
  static NavigatorKey key;
  return key;
}

void showAndFocusMainWindow() {
  QWidget* window = navigatorKey().currentContext().window;
  if (!window) return;
  // Clears only the minimized bit, so a maximized window comes back maximized.
  window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace korvel
