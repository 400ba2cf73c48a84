#include "core/platform/data_folder_lock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "core/platform/app_paths.h"

namespace korvel {
namespace {

// The holder's process id as it wrote it: digits on the first line.
std::optional<qint64> readHolderPid(int fd) {
  char buffer[32] = {};
  const ssize_t read = ::pread(fd, buffer, sizeof(buffer) - 1, 0);
  if (read <= 0) return std::nullopt;
  bool ok = false;
  const qint64 pid = QByteArray(buffer, int(read)).trimmed().toLongLong(&ok);
  return ok && pid > 0 ? std::optional(pid) : std::nullopt;
}

}  // namespace

DataFolderLock::DataFolderLock(QString folder) : folder_(std::move(folder)) {}

DataFolderLock::~DataFolderLock() { release(); }

QString DataFolderLock::lockPath() const { return folder_ + '/' + QString::fromLatin1(fileName); }

bool DataFolderLock::acquire(int waitMs) {
  if (held()) return true;
  const QDeadlineTimer deadline(waitMs);
  while (true) {
    if (tryOnce()) return true;
    if (!error_.isEmpty() || deadline.hasExpired()) return false;
    QThread::msleep(50);
  }
}

bool DataFolderLock::tryOnce() {
  holderPid_.reset();
  error_.clear();
  if (!AppPaths::ensurePrivateDir(folder_)) {
    error_ = QStringLiteral("the folder %1 cannot be created").arg(folder_);
    return false;
  }
  const QByteArray path = QFile::encodeName(lockPath());
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    error_ = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int cause = errno;
    if (cause == EWOULDBLOCK) {
      holderPid_ = readHolderPid(fd);
    } else {
      error_ = QString::fromLocal8Bit(std::strerror(cause));
    }
    ::close(fd);
    return false;
  }
  // Ours: the process id tells a later start who holds the library.
  const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.constData(), size_t(pid.size()), 0);
  }
  fd_ = fd;
  return true;
}

void DataFolderLock::release() {
  if (fd_ < 0) return;
  // The file stays: removing it would let a starting copy lock a file that is
  // about to vanish while a third one creates and locks a new one.
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace korvel
