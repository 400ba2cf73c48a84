// The application's only translation unit with the networking library: the
// engine's HTTP requests and its event stream over the Unix domain socket.
#include <utility>  // Asio's awaitable uses std::exchange without including it

// Both macros must be defined before the first Asio header, because Asio's configuration reads
// them there to enable the co_await support used below.
#define BOOST_ASIO_HAS_CO_AWAIT 1
#define BOOST_ASIO_HAS_STD_COROUTINE 1

#include "core/engine_client/engine_transport.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QPromise>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "core/utils/duration_format.h"
#include "core/utils/timeout_error.h"

namespace korvel {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using net::awaitable;
using net::use_awaitable;
using Protocol = net::local::stream_protocol;
using Stream = beast::basic_stream<Protocol>;
using ErrorCode = boost::system::error_code;

// Answers are JSON texts of at most a few megabytes; anything past this is
// not an answer of the engine.
constexpr std::uint64_t kMaxAnswerBytes = 64ull * 1024 * 1024;
// A larger message makes the read fail, which ends the stream.
constexpr std::size_t kMaxEventBytes = 16 * 1024 * 1024;
constexpr auto kWebSocketOpenTimeout = std::chrono::seconds(2);
constexpr auto kWebSocketHandshakeTimeout = std::chrono::seconds(5);

// The one thread that runs every engine connection. It is stopped when the
// application object goes away (or at exit), so it never outlives the
// statics it uses; requests made after that fail at once.
class IoThread {
 public:
  // The instance is never deleted, so either stop hook can still reach it. The post routine needs
  // an application object to exist at the first call; the exit handler is registered in either
  // case.
  static IoThread& shared() {
    static IoThread* instance = [] {
      auto* made = new IoThread();
      if (QCoreApplication::instance()) qAddPostRoutine(&IoThread::stopShared);
      std::atexit(&IoThread::stopShared);
      return made;
    }();
    return *instance;
  }

  net::io_context& context() { return context_; }
  bool isStopped() const { return stopped_.load(); }

 private:
  // Members are built in declaration order, so the thread starts last, with the context and its
  // guard ready. Without the guard, run() would return as soon as there was no work.
  IoThread() : guard_(net::make_work_guard(context_)), thread_([this] { context_.run(); }) {}

  static void stopShared() {
    IoThread& self = shared();
    // Both hooks may run; the exchange lets the first one through. The flag is set before the
    // context stops, so new callers are turned away from then on.
    if (self.stopped_.exchange(true)) return;
    self.guard_.reset();
    self.context_.stop();
    if (self.thread_.joinable()) self.thread_.join();
  }

  net::io_context context_;
  net::executor_work_guard<net::io_context::executor_type> guard_;
  std::atomic<bool> stopped_{false};
  std::thread thread_;
};

std::string encodedPath(const QString& socketPath) { return QFile::encodeName(socketPath).toStdString(); }

// Asio throws its own error when the path does not fit a socket address; it is turned into the
// error type callers expect.
Protocol::endpoint endpointFor(const std::string& path) {
  try {
    return Protocol::endpoint(path);
  } catch (const std::exception&) {
    throw EngineSocketError("The engine socket path is too long: " + path);
  }
}

// The limit only fills in the timeout's message and error; the deadline itself is set on the
// stream by the caller.
[[noreturn]] void failWith(const ErrorCode& ec, const char* step, std::chrono::milliseconds limit) {
  if (ec == beast::error::timeout) {
    throw TimeoutError(QStringLiteral("Engine request timed out after %1 while %2")
                           .arg(formatShortDuration(limit), QString::fromLatin1(step)),
                       limit);
  }
  throw EngineSocketError(std::string("Engine connection failed while ") + step + ": " + ec.message());
}

// Matching is case-sensitive: "GET" is found, "get" throws.
http::verb verbFor(const std::string& method) {
  const http::verb verb = http::string_to_verb(method);
  if (verb == http::verb::unknown) throw std::invalid_argument("unknown HTTP method " + method);
  return verb;
}

// The parameters are taken by value because the coroutine runs on the connection thread after the
// caller has returned. Whatever it throws reaches the caller through the completion handler in
// sendEngineRequest.
awaitable<EngineHttpResponse> runRequest(std::string socketPath, EngineHttpRequest request) {
  const Protocol::endpoint endpoint = endpointFor(socketPath);
  Stream stream(co_await net::this_coro::executor);
  ErrorCode ec;

  stream.expires_after(request.openTimeout);
  co_await stream.async_connect(endpoint, net::redirect_error(use_awaitable, ec));
  if (ec) failWith(ec, "connecting", request.openTimeout);

  http::request<http::string_body> message{verbFor(request.method), request.target, 11};
  message.set(http::field::host, "localhost");
  for (const auto& [name, value] : request.headers) message.set(name, value);
  message.keep_alive(false);
  const http::verb verb = message.method();
  if (verb != http::verb::get && verb != http::verb::head) {
    message.body() = request.body;
    // Must follow the body, since the length is computed from it. An empty POST still gets a
    // Content-Length of 0.
    message.prepare_payload();
  }

  // One deadline covers both the write and the wait for the head, as it is not renewed in between:
  // with 18 s, a write that takes 5 s leaves 13 s for the head.
  stream.expires_after(request.headTimeout);
  co_await http::async_write(stream, message, net::redirect_error(use_awaitable, ec));
  if (ec) failWith(ec, "sending the request", request.headTimeout);

  // The header read may pull in the first bytes of the body; they stay in this buffer, so the body
  // read must be given the same one.
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(kMaxAnswerBytes);
  co_await http::async_read_header(stream, buffer, parser, net::redirect_error(use_awaitable, ec));
  if (ec) failWith(ec, "waiting for the answer", request.headTimeout);

  // Otherwise the head's deadline would still apply and cut off a long body.
  stream.expires_never();
  // An answer to HEAD may announce a length but carries no body, so reading one would wait for
  // bytes that do not come.
  if (verb != http::verb::head) {
    co_await http::async_read(stream, buffer, parser, net::redirect_error(use_awaitable, ec));
    if (ec) failWith(ec, "reading the answer", request.headTimeout);
  }

  EngineHttpResponse response;
  response.status = static_cast<int>(parser.get().result_int());
  response.body = std::move(parser.get().body());
  // The answer is already complete, so an error from the shutdown is ignored.
  stream.socket().shutdown(Protocol::socket::shutdown_both, ec);
  stream.close();
  co_return response;
}

}  // namespace

QFuture<EngineHttpResponse> sendEngineRequest(const QString& socketPath, EngineHttpRequest request) {
  auto promise = std::make_shared<QPromise<EngineHttpResponse>>();
  promise->start();
  QFuture<EngineHttpResponse> future = promise->future();
  IoThread& io = IoThread::shared();
  if (io.isStopped()) {
    promise->setException(std::make_exception_ptr(EngineSocketError("The engine connection thread has stopped.")));
    promise->finish();
    return future;
  }
  // The handler runs on the connection thread and shares ownership of the promise, which keeps it
  // alive until the request ends.
  net::co_spawn(io.context(), runRequest(encodedPath(socketPath), std::move(request)),
                [promise](std::exception_ptr error, EngineHttpResponse response) {
                  if (error) {
                    promise->setException(error);
                  } else {
                    promise->addResult(std::move(response));
                  }
                  promise->finish();
                });
  return future;
}

namespace detail {

// What the connection's coroutine shares with its `EngineEventSocket`. The
// receiver pointer is cleared, under the lock, when the object is destroyed;
// queued calls to a destroyed object are dropped by Qt.
struct EventLink {
  // Guards the receiver pointer; the fields from the stream down do not rely on it.
  std::mutex mutex;
  EngineEventSocket* receiver = nullptr;
  // Used on the connection thread only.
  Stream* stream = nullptr;
  bool closeRequested = false;
  bool finished = false;
  QPromise<void> closed;

  template <class F>
  void deliver(F call) {
    // The lock is held until the call is queued, so the receiver's destructor cannot run past its
    // own locked step between the null check and the post.
    std::lock_guard lock(mutex);
    if (!receiver) return;
    EngineEventSocket* target = receiver;
    QMetaObject::invokeMethod(target, [target, call = std::move(call)]() mutable { call(target); },
                              Qt::QueuedConnection);
  }
  void deliverEnd(int closeCode, const QString& reason) {
    deliver([closeCode, reason](EngineEventSocket* socket) { socket->onEnded(closeCode, reason); });
  }
};

}  // namespace detail

namespace {

using detail::EventLink;

// Closing the socket makes a pending connect, handshake or read complete with an error, which
// wakes runEvents so that it can finish. No WebSocket close frame is sent. Before the stream
// exists and after it ends, the pointer is null and nothing happens.
void closeLowestLayer(EventLink& link) {
  if (!link.stream) return;
  ErrorCode ignored;
  link.stream->socket().shutdown(Protocol::socket::shutdown_both, ignored);
  link.stream->socket().close(ignored);
}

// Holds its own reference to the link, so it can finish after the EngineEventSocket is gone.
awaitable<void> runEvents(std::shared_ptr<EventLink> link, std::string socketPath, std::string target,
                          EngineHeaders headers) {
  int closeCode = 0;
  QString reason;
  try {
    const Protocol::endpoint endpoint = endpointFor(socketPath);
    websocket::stream<Stream> ws(co_await net::this_coro::executor);
    // Points into a local object, so it is reset on both ways out before another handler can use
    // it.
    link->stream = &beast::get_lowest_layer(ws);
    ErrorCode ec;
    if (!link->closeRequested) {
      beast::get_lowest_layer(ws).expires_after(kWebSocketOpenTimeout);
      co_await beast::get_lowest_layer(ws).async_connect(endpoint, net::redirect_error(use_awaitable, ec));
    }
    // A connect can succeed and a close still run before this coroutine resumes, so the flag is
    // checked as well as the error.
    if (!ec && !link->closeRequested) {
      // Adds the caller's headers to the upgrade request, so it must be set before the handshake.
      ws.set_option(websocket::stream_base::decorator([headers](websocket::request_type& request) {
        for (const auto& [name, value] : headers) request.set(name, value);
      }));
      ws.read_message_max(kMaxEventBytes);
      beast::get_lowest_layer(ws).expires_after(kWebSocketHandshakeTimeout);
      co_await ws.async_handshake("localhost", target, net::redirect_error(use_awaitable, ec));
    }
    if (ec || link->closeRequested) {
      reason = link->closeRequested ? QStringLiteral("closed")
                                    : QString::fromStdString("Event stream connection failed: " + ec.message());
    } else {
      // An event stream may stay silent for long; the handshake's 5 s deadline would otherwise end
      // it.
      beast::get_lowest_layer(ws).expires_never();
      link->deliver([](EngineEventSocket* socket) { Q_EMIT socket->connected(); });
      beast::flat_buffer buffer;
      for (;;) {
        // Reads append to the buffer, so without this each message would begin with the previous
        // one.
        buffer.clear();
        co_await ws.async_read(buffer, net::redirect_error(use_awaitable, ec));
        if (ec) break;
        if (!ws.got_text()) continue;
        QString text = QString::fromUtf8(static_cast<const char*>(buffer.data().data()), qsizetype(buffer.size()));
        link->deliver([text = std::move(text)](EngineEventSocket* socket) { Q_EMIT socket->textMessage(text); });
      }
      closeCode = ws.reason().code;
      reason = link->closeRequested ? QStringLiteral("closed") : QString::fromStdString(ec.message());
    }
    closeLowestLayer(*link);
    link->stream = nullptr;
  } catch (const std::exception& e) {
    link->stream = nullptr;
    reason = QString::fromUtf8(e.what());
  }
  link->finished = true;
  // The end is queued for the receiver before the future finishes.
  link->deliverEnd(closeCode, reason);
  link->closed.finish();
}

}  // namespace

EngineEventSocket::EngineEventSocket(const QString& socketPath, const std::string& target,
                                     const EngineHeaders& headers, QObject* parent)
    : QObject(parent), link_(std::make_shared<EventLink>()) {
  // The receiver and the promise are set up before the coroutine is spawned, since it may use them
  // at once on the other thread.
  link_->receiver = this;
  link_->closed.start();
  IoThread& io = IoThread::shared();
  if (io.isStopped()) {
    link_->finished = true;
    link_->closed.finish();
    // Queued rather than called directly, so the creator can connect to the signals first.
    QMetaObject::invokeMethod(
        this, [this] { onEnded(0, QStringLiteral("The engine connection thread has stopped.")); },
        Qt::QueuedConnection);
    return;
  }
  net::co_spawn(io.context(), runEvents(link_, encodedPath(socketPath), target, headers), net::detached);
}

EngineEventSocket::~EngineEventSocket() {
  {
    std::lock_guard lock(link_->mutex);
    // Cleared before closing, so the end caused by this close is not delivered to a dying object.
    // The destructor does not wait for the connection to finish.
    link_->receiver = nullptr;
  }
  close();
}

QFuture<void> EngineEventSocket::close() {
  QFuture<void> done = link_->closed.future();
  IoThread& io = IoThread::shared();
  if (io.isStopped()) return done;
  // The stream belongs to the connection thread, so the close is posted there. It captures the
  // link and not this object, which may be destroyed before it runs. Repeated calls do no harm and
  // share one outcome.
  net::post(io.context(), [link = link_] {
    link->closeRequested = true;
    closeLowestLayer(*link);
  });
  return done;
}

// Emits the signal at most once, with the flag already set so that a handler sees isEnded() as
// true.
void EngineEventSocket::onEnded(int closeCode, const QString& reason) {
  if (ended_) return;
  ended_ = true;
  Q_EMIT ended(closeCode, reason);
}

}  // namespace korvel
