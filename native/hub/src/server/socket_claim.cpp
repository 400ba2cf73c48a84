#include "server/socket_claim.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <system_error>

#include "core/unique_fd.h"

namespace hub {
namespace {

// Whether something accepts connections on the socket at `path`. A missing
// file, a file that is no socket and a socket nobody listens on are refused
// at once; a listener whose queue is full still counts as one.
bool answers(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof address.sun_path) return false;  // the bind reports it
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  const UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0) return false;
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
  return errno == EAGAIN || errno == EINPROGRESS;
}

// What lies at `path` when it is something other than a socket, in words;
// nothing for a socket or an empty path.
std::optional<std::string> non_socket_at(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  if (S_ISSOCK(info.st_mode)) return std::nullopt;
  if (S_ISREG(info.st_mode)) return "a regular file";
  if (S_ISDIR(info.st_mode)) return "a directory";
  if (S_ISLNK(info.st_mode)) return "a symbolic link";
  return "a special file";
}

}  // namespace

std::filesystem::path SocketClaim::lock_path(const std::filesystem::path& socket) {
  std::filesystem::path lock = socket;
  lock += ".lock";
  return lock;
}

std::unique_ptr<SocketClaim> SocketClaim::take(const std::filesystem::path& socket) {
  const std::filesystem::path lock = lock_path(socket);
  // Not followed when it is a link: the lock is a file of this engine's own.
  const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throw std::system_error(errno, std::generic_category());
  std::unique_ptr<SocketClaim> claim(new SocketClaim(fd));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) throw SocketInUseError(socket);
    throw std::system_error(errno, std::generic_category());
  }
  // An engine that serves without the lock (started by an older build).
  if (answers(socket)) throw SocketInUseError(socket);
  // Only a stale socket is removed: a file, a folder or a link someone put
  // at the path is theirs.
  if (const std::optional<std::string> other = non_socket_at(socket)) throw SocketPathTakenError(socket, *other);
  ::unlink(socket.c_str());
  return claim;
}

SocketClaim::~SocketClaim() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace hub
