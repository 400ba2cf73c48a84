/*
 * Checks that a quit request runs the attached handler once, and that only the owner who attached
 * it can detach it. Owners are told apart by address, so plain local integers serve as keys.
 */
#include <gtest/gtest.h>

#include "core/services/shutdown_controller.h"
#include "core/utils/logger.h"

namespace korvel {
namespace {

TEST(AppShutdownControllerTest, QuitRunsTheHandlerOnceAndAnEarlyRequestCanBeRepeated) {
  AppShutdownController controller;
  QStringList printed;
  // The writer captures a local list and the logger is shared, so the previous writer must be put
  // back before the test ends.
  auto previous = logger().setConsoleWriter([&](const QString& line) { printed << line; });
  controller.requestQuit().waitForFinished();
  EXPECT_FALSE(controller.quitRequested());
  EXPECT_TRUE(printed.join('\n').contains("Quit requested before shutdown handler was registered."));
  logger().setConsoleWriter(previous);

  int runs = 0;
  int owner = 0;
  controller.attach(&owner, [&] {
    ++runs;
    return QtFuture::makeReadyFuture();
  });
  // The early request left quitRequested() false, so this one still runs the handler.
  controller.requestQuit().waitForFinished();
  controller.requestQuit().waitForFinished();  // the tray right after the menu
  EXPECT_EQ(runs, 1);
}

TEST(AppShutdownControllerTest, OnlyTheOwnerDetachesItsHandler) {
  AppShutdownController controller;
  int runs = 0, owner = 0, stranger = 0;
  controller.attach(&owner, [&] {
    ++runs;
    return QtFuture::makeReadyFuture();
  });
  controller.detach(&stranger);
  controller.requestQuit().waitForFinished();
  EXPECT_EQ(runs, 1);

  // A new controller is needed, because the first has already quit and would ignore another
  // request anyway.
  AppShutdownController second;
  second.attach(&owner, [&] {
    ++runs;
    return QtFuture::makeReadyFuture();
  });
  second.detach(&owner);
  second.requestQuit().waitForFinished();
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace korvel
