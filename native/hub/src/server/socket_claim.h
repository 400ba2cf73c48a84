#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace hub {

// Another engine serves at the socket path: this one leaves it alone.
class SocketInUseError : public std::runtime_error {
 public:
  explicit SocketInUseError(const std::filesystem::path& path)
      : std::runtime_error("another korvel-hub-engine is serving at " + path.string() + "; this one does not start") {}
};

// Something that is not a socket lies at the socket path (a file, a folder,
// a link): it is not the engine's to remove, so the engine does not start.
class SocketPathTakenError : public std::runtime_error {
 public:
  SocketPathTakenError(const std::filesystem::path& path, const std::string& what)
      : std::runtime_error(path.string() + " is " + what + ", not a socket; korvel-hub-engine leaves it as it is and "
                           "does not start") {}
};

// The right to serve at one socket path, held for as long as this engine
// lives: an exclusive lock on the file "<socket>.lock" beside the socket,
// which the system lets go of when the process ends, however it ends.
class SocketClaim {
 public:
  ~SocketClaim();
  SocketClaim(const SocketClaim&) = delete;
  SocketClaim& operator=(const SocketClaim&) = delete;

  // Claims `socket` (whose parent directory exists): takes the lock, then
  // connects to the socket to find an engine that answers without the lock;
  // only then is a stale socket removed, so that a second engine never
  // unlinks a live one's socket and takes its clients. Anything else at the
  // path (a regular file, a folder, a link) is left as it is. Throws
  // SocketInUseError when an engine holds the lock or answers,
  // SocketPathTakenError when something other than a socket is at the path,
  // and std::system_error when the lock file cannot be opened or locked.
  static std::unique_ptr<SocketClaim> take(const std::filesystem::path& socket);

  static std::filesystem::path lock_path(const std::filesystem::path& socket);

 private:
  explicit SocketClaim(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace hub
