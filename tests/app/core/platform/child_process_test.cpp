#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "core/platform/child_process.h"

namespace korvel {
namespace {

TEST(ChildProcessTest, AChildEndsWhenTheThreadThatStartedItIsGone) {
  pid_t child = -1;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  std::thread starter([&] {
    child = ::fork();
    if (child == 0) {
      setParentDeathSignalInChild();
      // Tell the starter the signal is armed, then wait to be ended.
      (void)!::write(ready[1], "x", 1);
      ::execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    char byte;
    (void)!::read(ready[0], &byte, 1);
  });
  starter.join();
  ::close(ready[0]);
  ::close(ready[1]);
  ASSERT_GT(child, 0);

  int status = 0;
  pid_t done = 0;
  QDeadlineTimer deadline(5000);
  while ((done = ::waitpid(child, &status, WNOHANG)) == 0 && !deadline.hasExpired()) QThread::msleep(20);
  if (done == 0) ::kill(child, SIGKILL), ::waitpid(child, &status, 0);
  ASSERT_EQ(done, child) << "the child outlived its starter";
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST(ChildProcessTest, AppliesToQProcessStarts) {
  QProcess process;
  applyParentDeathSignal(process);
  process.start("true", {});
  ASSERT_TRUE(process.waitForFinished(5000));
  EXPECT_EQ(process.exitCode(), 0);
}

}  // namespace
}  // namespace korvel
