#pragma once

// What lies at the engine's socket path before the application starts its
// engine there, judged as the engine itself judges it: an engine that holds
// the lock "<socket>.lock" or answers on the socket is live and left alone; a
// socket nobody serves on (a killed engine's) is stale and goes; anything
// that is not a socket (a file, a folder, a link) is someone else's and stays.

#include <QString>

#include <stdexcept>

namespace korvel {

enum class EngineSocketState {
  free,   // nothing there, or a stale socket that is now removed
  live,   // another engine serves there; nothing was touched
  taken,  // something that is not a socket is there; nothing was touched
};

// Probes `socketPath` and removes a stale socket. Call off the UI thread or
// where a connect to a local socket may take a moment.
EngineSocketState removeStaleEngineSocket(const QString& socketPath);

// What lies at `path` when it is not a socket, in words ("a regular file",
// "a folder", "a symbolic link", "a special file"); empty for a socket or
// nothing.
QString nonSocketAt(const QString& path);

// The application's engine cannot start: another engine serves at its socket.
class EngineSocketInUseError : public std::runtime_error {
 public:
  explicit EngineSocketInUseError(const QString& socketPath);
  const QString& socketPath() const { return socketPath_; }

 private:
  QString socketPath_;
};

// The application's engine cannot start: something that is not a socket lies
// at its socket path, and it is not the application's to remove.
class EngineSocketTakenError : public std::runtime_error {
 public:
  EngineSocketTakenError(const QString& socketPath, const QString& occupant);
  const QString& socketPath() const { return socketPath_; }
  const QString& occupant() const { return occupant_; }

 private:
  QString socketPath_;
  QString occupant_;
};

}  // namespace korvel
