#pragma once

// What lies at the engine's socket path before the application starts its
// engine there, judged as the engine itself judges it: an engine that holds
// the lock "<socket>.lock" or answers on the socket is live and left alone;
// anything else at the path is a stale socket (a killed engine's) and goes.

#include <QString>

#include <stdexcept>

namespace korvel {

enum class EngineSocketState {
  free,  // nothing there, or a stale socket that is now removed
  live,  // another engine serves there; nothing was touched
};

// Probes `socketPath` and removes a stale socket. A directory at the path is
// left for the engine's bind to report. Call off the UI thread or where a
// connect to a local socket may take a moment.
EngineSocketState removeStaleEngineSocket(const QString& socketPath);

// The application's engine cannot start: another engine serves at its socket.
class EngineSocketInUseError : public std::runtime_error {
 public:
  explicit EngineSocketInUseError(const QString& socketPath);
  const QString& socketPath() const { return socketPath_; }

 private:
  QString socketPath_;
};

}  // namespace korvel
