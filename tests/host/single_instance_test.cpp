/*
 * Several SingleInstance objects on one temporary folder play the copies of the program, all
 * within this process. The first claim() succeeds and later ones return false, while the holder
 * emits activationRequested for each. The signal is counted through the event loop, so the tests
 * wait for it.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>

#include "single_instance.h"
#include "support/app_test_environment.h"

namespace korvel::host {
namespace {

TEST(SingleInstanceTest, SecondCopyWakesTheFirstAndGivesWay) {
  QTemporaryDir dir;
  SingleInstance first(dir.path());
  ASSERT_TRUE(first.claim());
  int activated = 0;
  // Connected before the second claim, or its signal would be missed.
  QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activated; });

  SingleInstance second(dir.path());
  EXPECT_FALSE(second.claim(1000));
  EXPECT_TRUE(test::waitUntil([&] { return activated == 1; }));

  // A third start is turned away the same way.
  SingleInstance third(dir.path());
  EXPECT_FALSE(third.claim(1000));
  EXPECT_TRUE(test::waitUntil([&] { return activated == 2; }));
}

TEST(SingleInstanceTest, ALeftoverSocketOfADeadCopyDoesNotBlockTheNextStart) {
  QTemporaryDir dir;
  {
    // The claim ends with this scope, so the next instance meets only the file created below.
    SingleInstance crashed(dir.path());
    ASSERT_TRUE(crashed.claim());
  }
  // A socket file left behind without a lock holder.
  QFile stale(dir.path() + "/korvel-instance.sock");
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.close();
  SingleInstance next(dir.path());
  EXPECT_TRUE(next.claim());
}

TEST(SingleInstanceTest, OnlyTheExactActivationLineActivates) {
  QTemporaryDir dir;
  SingleInstance first(dir.path());
  ASSERT_TRUE(first.claim());
  int activated = 0;
  QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activated; });

  // A wrong word, 200 bytes with no line end, and a line that merely begins with "activate".
  for (const QByteArray& junk : {QByteArray("quit\n"), QByteArray(200, 'a'), QByteArray("activate now\n")}) {
    QLocalSocket socket;
    socket.connectToServer(first.socketPath());
    ASSERT_TRUE(socket.waitForConnected(1000));
    socket.write(junk);
    socket.waitForBytesWritten(1000);
    // The result is ignored: the wait gives the listening side, in this same process, time to
    // handle the bytes, whether or not it hangs up.
    test::waitUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 500);
  }
  EXPECT_EQ(activated, 0);
}

}  // namespace
}  // namespace korvel::host
