#include "core/platform/data_folder_lock.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvel {
namespace {

// Another process holding the library folder's lock, as another copy of the
// program would: it locks the file, writes its id and waits to be killed.
class OtherHolder {
 public:
  explicit OtherHolder(const QString& lockPath) {
    const QByteArray path = QFile::encodeName(lockPath);
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      const int fd = ::open(path.constData(), O_RDWR | O_CREAT, 0600);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
      char text[24];
      const int length = std::snprintf(text, sizeof(text), "%d\n", int(::getpid()));
      [[maybe_unused]] ssize_t w = ::pwrite(fd, text, size_t(length), 0);
      w = ::write(ready[1], "x", 1);
      while (true) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    EXPECT_EQ(::read(ready[0], &byte, 1), 1) << "the holder did not take the lock";
    ::close(ready[0]);
  }
  ~OtherHolder() { killHard(); }
  pid_t pid() const { return pid_; }
  // As kill -9 does: nothing gets to clean up.
  void killHard() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

TEST(DataFolderLockTest, OneOwnerPerFolderAndTheSecondLearnsWhoHoldsIt) {
  QTemporaryDir dir;
  const QString folder = dir.path() + "/data/Korvel";
  DataFolderLock first(folder);
  ASSERT_TRUE(first.acquire());
  EXPECT_TRUE(QFile::exists(first.lockPath())) << "the folder is created for the lock";

  // Another open of the same file, even in this process, is another owner.
  DataFolderLock second(folder);
  EXPECT_FALSE(second.acquire());
  EXPECT_TRUE(second.error().isEmpty()) << second.error().toStdString();
  EXPECT_EQ(second.holderPid(), qint64(::getpid()));

  first.release();
  EXPECT_TRUE(second.acquire()) << "a released folder can be taken";
  EXPECT_FALSE(first.acquire());
}

TEST(DataFolderLockTest, AKilledHolderLeavesNoStaleLockAndAWaitOutlastsAHolderOnItsWayOut) {
  QTemporaryDir dir;
  DataFolderLock lock(dir.path());
  {
    OtherHolder other(lock.lockPath());
    EXPECT_FALSE(lock.acquire());
    EXPECT_EQ(lock.holderPid(), qint64(other.pid()));
    other.killHard();
    EXPECT_TRUE(lock.acquire()) << "the kernel dropped the dead holder's lock";
    lock.release();
  }

  OtherHolder leaving(lock.lockPath());
  const pid_t pid = leaving.pid();
  // The holder ends a moment after the wait began, as a relaunched copy's predecessor does.
  const pid_t killer = ::fork();
  if (killer == 0) {
    ::usleep(300 * 1000);
    ::kill(pid, SIGKILL);
    ::_exit(0);
  }
  EXPECT_TRUE(lock.acquire(10000));
  ::waitpid(killer, nullptr, 0);
}

TEST(DataFolderLockTest, AFolderThatCannotBeMadeIsAnErrorNotAnotherHolder) {
  QTemporaryDir dir;
  QFile blocker(dir.path() + "/file");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  DataFolderLock lock(dir.path() + "/file/Korvel");
  EXPECT_FALSE(lock.acquire());
  EXPECT_FALSE(lock.error().isEmpty());
  EXPECT_EQ(lock.holderPid(), std::nullopt);
}

}  // namespace
}  // namespace korvel
