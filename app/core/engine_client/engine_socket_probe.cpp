#include "core/engine_client/engine_socket_probe.h"

#include <QFile>

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace korvel {
namespace {

// A descriptor closed when it goes out of scope.
class ScopedDescriptor {
 public:
  explicit ScopedDescriptor(int fd) : fd_(fd) {}
  ~ScopedDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  ScopedDescriptor(const ScopedDescriptor&) = delete;
  ScopedDescriptor& operator=(const ScopedDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Whether something accepts connections on the socket at `path`; a listener
// whose queue is full still counts as one.
bool socketAnswers(const QByteArray& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (size_t(path.size()) >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.constData(), size_t(path.size()) + 1);
  const ScopedDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0) return false;
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
  return errno == EAGAIN || errno == EINPROGRESS;
}

}  // namespace

EngineSocketInUseError::EngineSocketInUseError(const QString& socketPath)
    : std::runtime_error(("Another korvel-hub-engine is serving at " + socketPath +
                          ". Korvel leaves it running and starts its own engine once that one has ended.")
                             .toStdString()),
      socketPath_(socketPath) {}

EngineSocketTakenError::EngineSocketTakenError(const QString& socketPath, const QString& occupant)
    : std::runtime_error(("The engine's socket path " + socketPath + " holds " + occupant +
                          ", not a socket. Korvel leaves it as it is and starts its engine once it is moved away.")
                             .toStdString()),
      socketPath_(socketPath),
      occupant_(occupant) {}

QString nonSocketAt(const QString& path) {
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || S_ISSOCK(info.st_mode)) return {};
  if (S_ISREG(info.st_mode)) return QStringLiteral("a regular file");
  if (S_ISDIR(info.st_mode)) return QStringLiteral("a folder");
  if (S_ISLNK(info.st_mode)) return QStringLiteral("a symbolic link");
  return QStringLiteral("a special file");
}

EngineSocketState removeStaleEngineSocket(const QString& socketPath) {
  const QByteArray path = QFile::encodeName(socketPath);
  const QByteArray lock = path + ".lock";
  // The lock file belongs to the engines of this path: opened, never
  // followed, never created here.
  const ScopedDescriptor held(::open(lock.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  if (held.get() >= 0 && ::flock(held.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
    return EngineSocketState::live;
  // An engine of an older build serves without the lock.
  if (socketAnswers(path)) return EngineSocketState::live;
  // Only a socket is the engine's: a file, a folder or a link someone put
  // there stays, as the engine itself leaves it.
  if (!nonSocketAt(socketPath).isEmpty()) return EngineSocketState::taken;
  ::unlink(path.constData());
  return EngineSocketState::free;
}

}  // namespace korvel
