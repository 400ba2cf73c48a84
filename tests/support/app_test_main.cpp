// Test entry for application suites: a QApplication on the offscreen platform
// (unless a suite asks for X11), with the whole process isolated from the
// user's real folders.
#include <gtest/gtest.h>

#include <QApplication>

#include "support/app_test_environment.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  korvel::test::IsolatedEnvironment isolation;
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
