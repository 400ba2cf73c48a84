#pragma once

// HTTP/1.1 and the WebSocket event stream to the engine over its Unix domain
// socket. One background thread carries every connection; an answer comes
// back as a QFuture and the event stream's messages as queued signals on the
// thread of the `EngineEventSocket` object. Every request opens its own
// connection and closes it when the answer is read or the request failed.

#include <QFuture>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace korvel {

using EngineHeaders = std::vector<std::pair<std::string, std::string>>;

struct EngineHttpRequest {
  std::string method = "GET";
  // Path and query, as sent.
  std::string target = "/";
  EngineHeaders headers;
  // Sent with its length when the method is not GET or HEAD.
  std::string body;
  // Limit for connecting to the socket.
  std::chrono::milliseconds openTimeout{2000};
  // Limit for sending the request and receiving the answer's head; the body
  // that follows is read without a limit of time.
  std::chrono::milliseconds headTimeout{18000};
};

struct EngineHttpResponse {
  int status = 0;
  std::string body;
};

// The engine could not be reached, or the connection broke before a whole
// answer arrived (no socket file, refused, reset, closed early).
class EngineSocketError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Sends one request on a new connection to `socketPath`. The future fails
// with `EngineSocketError`, or with `TimeoutError` when a limit passes.
QFuture<EngineHttpResponse> sendEngineRequest(const QString& socketPath, EngineHttpRequest request);

namespace detail {
struct EventLink;
}

// One WebSocket connection to the engine's event stream. It starts
// connecting when made; `connected` or `ended` follows. Text messages arrive
// as `textMessage`; binary messages are dropped.
class EngineEventSocket : public QObject {
  Q_OBJECT

 public:
  EngineEventSocket(const QString& socketPath, const std::string& target, const EngineHeaders& headers,
                    QObject* parent = nullptr);
  // Closes the connection if it is still open.
  ~EngineEventSocket() override;

  // Closes the connection; finishes once it is closed (at once when it already is).
  QFuture<void> close();
  bool isEnded() const { return ended_; }

 Q_SIGNALS:
  void connected();
  void textMessage(const QString& text);
  // The stream ended: the peer closed it (`closeCode` from its close frame,
  // 0 without one), the connection failed, or `close` was called.
  void ended(int closeCode, const QString& reason);

 private:
  friend struct detail::EventLink;
  void onEnded(int closeCode, const QString& reason);

  std::shared_ptr<detail::EventLink> link_;
  bool ended_ = false;
};

}  // namespace korvel
