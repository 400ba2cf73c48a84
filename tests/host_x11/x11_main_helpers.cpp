// Entry of the X11 suite: the real xcb platform when a display is there (the
// test script runs under Xvfb); without one the tests skip instead of the
// platform aborting the process.
#include <gtest/gtest.h>

#include <QApplication>

#include "support/app_test_environment.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
  korvel::test::IsolatedEnvironment isolation;
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
