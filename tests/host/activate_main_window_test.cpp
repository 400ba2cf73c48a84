/*
 * Drives activateMainWindow() through the shared navigatorKey(), first with no window attached and
 * then with one that is both minimised and hidden, and detaches before the local widget and
 * container are destroyed.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "core/state/navigator_key.h"
#include "core/providers/provider_container.h"
#include "host_runner.h"

namespace korvel::host {
namespace {

TEST(ActivateMainWindowTest, AHiddenOrMinimisedWindowComesBack) {
  // Without a window there is nothing to do.
  navigatorKey().detach();
  EXPECT_NO_FATAL_FAILURE(activateMainWindow());

  ProviderContainer container;
  QWidget window;
  navigatorKey().attach(&window, &container);
  window.showMinimized();
  window.hide();
  activateMainWindow();
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.isMinimized());
  navigatorKey().detach();
}

}  // namespace
}  // namespace korvel::host
