// The only translation unit that includes the networking library: accepting
// connections, reading requests, the WebSocket stream and the worker pool.
#include <utility>  // Asio's awaitable uses std::exchange without including it

#include "server/engine_server.h"

#include <sys/stat.h>
#include <unistd.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "core/private_files.h"
#include "events/engine_event.h"
#include "events/event_channel.h"
#include "http/authorize.h"
#include "http/engine_error.h"
#include "routes/ws_handler.h"
#include "server/socket_claim.h"

namespace hub {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using net::awaitable;
using net::use_awaitable;
using Socket = net::generic::stream_protocol::socket;
using Clock = std::chrono::steady_clock;

awaitable<HttpResponse> run_route(const Route* route, HttpRequest request) {
  co_return Router::dispatch(*route, request);
}

HttpRequest to_request(const http::request<http::string_body>& message) {
  HttpRequest request;
  request.method = std::string(message.method_string());
  request.target = std::string(message.target());
  const auto question = request.target.find('?');
  request.path = request.target.substr(0, question);
  if (question != std::string::npos) request.query = request.target.substr(question + 1);
  for (const auto& field : message) {
    request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  }
  request.body = message.body();
  return request;
}

// 401 when the headers do not carry the engine's token.
std::optional<HttpResponse> token_refusal(const http::request<http::string_body>& header, const AppState& state) {
  HttpRequest request;
  for (const auto& field : header) request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  try {
    authorize(request, state);
  } catch (const EngineError& error) {
    return error_response(error);
  }
  return std::nullopt;
}

awaitable<void> write_response(Socket& socket, const HttpResponse& response, bool head, bool keep_alive,
                               unsigned version) {
  http::response<http::string_body> message{static_cast<http::status>(response.status), version};
  if (!response.content_type.empty()) message.set(http::field::content_type, response.content_type);
  for (const auto& [name, value] : response.headers) message.set(name, value);
  message.keep_alive(keep_alive);
  message.content_length(response.body.size());
  if (!head) message.body() = response.body;
  boost::system::error_code ec;
  co_await http::async_write(socket, message, net::redirect_error(use_awaitable, ec));
}

// One WebSocket connection: the reading half runs here, the forwarding half
// as a separate coroutine on the same strand.
struct WsConnection {
  explicit WsConnection(Socket socket) : ws(std::move(socket)) {}
  websocket::stream<Socket> ws;
  std::unique_ptr<EventSubscription> subscription;
  std::unique_ptr<net::steady_timer> signal;
  bool stopped = false;
};

awaitable<void> forward_events(std::shared_ptr<WsConnection> conn) {
  for (;;) {
    if (conn->stopped) co_return;
    ReceiveResult received = conn->subscription->try_receive();
    if (std::holds_alternative<Lagged>(received)) {
      // Events were lost: the client is told so by a close, and reconnects
      // instead of waiting for events that will never come. The subscription
      // ends at once, whatever the client does with the close.
      conn->subscription->set_waker(nullptr);
      conn->subscription.reset();
      boost::system::error_code ec;
      co_await conn->ws.async_close(websocket::close_reason(websocket::close_code::policy_error, "fell behind the event stream"),
                                    net::redirect_error(use_awaitable, ec));
      co_return;
    }
    if (std::holds_alternative<Empty>(received)) {
      conn->signal->expires_at(Clock::time_point::max());
      boost::system::error_code ec;
      co_await conn->signal->async_wait(net::redirect_error(use_awaitable, ec));
      continue;
    }
    const std::string text = event_to_json(std::get<EngineEvent>(received));
    conn->ws.text(true);
    boost::system::error_code ec;
    co_await conn->ws.async_write(net::buffer(text), net::redirect_error(use_awaitable, ec));
    if (ec) co_return;
  }
}

awaitable<void> run_websocket(Socket socket, http::request<http::string_body> upgrade, AppState state) {
  auto conn = std::make_shared<WsConnection>(std::move(socket));
  conn->ws.read_message_max(kMaxClientMessage);
  // The closing handshake is bounded; an open stream has no idle limit.
  websocket::stream_base::timeout timeouts{};
  timeouts.handshake_timeout = std::chrono::seconds(30);
  timeouts.idle_timeout = websocket::stream_base::none();
  timeouts.keep_alive_pings = false;
  conn->ws.set_option(timeouts);
  // Subscribed before the 101 goes out, so that a client sees every event
  // sent after its upgrade was answered.
  conn->subscription = state.events->subscribe();
  boost::system::error_code ec;
  co_await conn->ws.async_accept(upgrade, net::redirect_error(use_awaitable, ec));
  if (ec) co_return;

  auto executor = co_await net::this_coro::executor;
  conn->signal = std::make_unique<net::steady_timer>(executor, Clock::time_point::max());
  std::weak_ptr<WsConnection> weak = conn;
  conn->subscription->set_waker([weak, executor] {
    net::post(executor, [weak] {
      if (auto c = weak.lock()) c->signal->cancel();
    });
  });
  net::co_spawn(executor, forward_events(conn), net::detached);

  beast::flat_buffer buffer;
  for (;;) {
    buffer.clear();
    co_await conn->ws.async_read(buffer, net::redirect_error(use_awaitable, ec));
    if (ec) break;  // close, read error or end of stream
  }
  conn->stopped = true;
  if (conn->subscription) conn->subscription->set_waker(nullptr);
  conn->signal->cancel();
  beast::get_lowest_layer(conn->ws).close(ec);
}

// What a connection is doing, for its time-outs and for choosing which
// connection gives way when too many are open.
enum class Phase { Idle, Reading, Busy, Writing, Streaming };

// One accepted connection. Its session runs on the connection's strand; the
// server's sweeper reads the phase and the deadline from another thread.
struct Connection {
  Connection(Socket s, net::strand<net::io_context::executor_type> st) : strand(st), socket(std::move(s)) {}

  net::strand<net::io_context::executor_type> strand;
  Socket socket;
  std::atomic<Clock::rep> deadline{Clock::time_point::max().time_since_epoch().count()};
  std::atomic<Phase> phase{Phase::Idle};
  std::atomic<Clock::rep> since{0};
  bool evicting = false;   // guarded by the server's connection lock
  bool timed_out = false;  // on the strand: the sweeper cancelled a read that overran
  bool finished = false;   // on the strand
  std::list<std::shared_ptr<Connection>>::iterator slot;

  // Enters a phase that may last `limit` (max: no limit). Nothing is armed
  // here: the sweeper compares deadlines on its own tick, so a request costs
  // no timer work.
  void enter(Phase next, Clock::duration limit) {
    const auto now = Clock::now();
    phase = next;
    since = now.time_since_epoch().count();
    deadline = limit == Clock::duration::max() ? Clock::time_point::max().time_since_epoch().count()
                                               : (now + limit).time_since_epoch().count();
  }
  bool overdue(Clock::time_point now) const { return now.time_since_epoch().count() >= deadline; }

  // On the strand: ends a phase that overran. A request still being read is
  // cancelled first, so that the session can answer 408; anything else is
  // closed.
  void expire(Clock::duration write_timeout) {
    if (finished || !overdue(Clock::now())) return;
    boost::system::error_code ec;
    if (phase == Phase::Reading && !timed_out) {
      timed_out = true;
      deadline = (Clock::now() + write_timeout).time_since_epoch().count();
      socket.cancel(ec);
      return;
    }
    socket.close(ec);
  }
};

constexpr auto kNoLimit = Clock::duration::max();
// What one read between requests takes in at most: a whole usual request.
constexpr std::size_t kFirstRead = 4096;

// Connections served at once: below the soft descriptor limit, keeping room
// for the databases, files and pipes the handlers open.
std::size_t default_connection_cap() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 65536;
  const auto soft = static_cast<std::size_t>(limit.rlim_cur);
  const std::size_t reserve = std::min<std::size_t>(256, soft / 4);
  return std::max<std::size_t>(16, soft - reserve);
}

}  // namespace

struct EngineServer::Impl {
  Impl(Router r, AppState s, ServerOptions o)
      : router(std::move(r)),
        state(std::move(s)),
        options(o),
        inline_slots(o.inline_workers),
        pool(o.worker_threads ? o.worker_threads : std::max(4u, std::thread::hardware_concurrency())),
        max_connections(o.max_connections ? o.max_connections : default_connection_cap()),
        sweep_tick(std::clamp<Clock::duration>(
            std::min({o.idle_timeout, o.header_timeout, o.body_timeout, o.write_timeout}) / 4,
            std::chrono::milliseconds(10), std::chrono::seconds(1))) {}

  awaitable<void> session(std::shared_ptr<Connection> conn);
  awaitable<void> guarded_session(std::shared_ptr<Connection> conn) {
    try {
      co_await session(conn);
    } catch (const std::exception&) {
      // A fault ends this connection only.
    }
    conn->finished = true;
    boost::system::error_code ec;
    conn->socket.close(ec);
    std::lock_guard lock(connections_mutex);
    if (conn->evicting) --evicting;
    connections.erase(conn->slot);
  }
  // Every tick, hands each connection past its deadline to its own strand.
  awaitable<void> sweep();
  template <class Acceptor>
  awaitable<void> accept_loop(Acceptor& acceptor);
  // Registers a new connection; false when there is no room for it.
  bool admit(const std::shared_ptr<Connection>& conn);

  Router router;
  AppState state;
  ServerOptions options;
  net::io_context ioc;
  // Blocking work runs on a connection thread while fewer than
  // `inline_slots` requests do so; the io_threads stay free for accepting,
  // reading and the non-blocking routes. Past the slots, blocking work goes
  // to the pool. (Each idle connection thread makes every wake-up dearer, so
  // the slots are few.)
  const unsigned inline_slots;
  std::atomic<unsigned> inline_busy{0};
  net::thread_pool pool;
  std::unique_ptr<SocketClaim> socket_claim;  // held while this engine serves at the socket
  std::optional<net::local::stream_protocol::acceptor> unix_acceptor;
  std::optional<net::ip::tcp::acceptor> tcp_acceptor;
  std::vector<std::thread> threads;
  std::atomic<bool> stopping{false};
  bool started = false;

  const std::size_t max_connections;
  // How often deadlines are checked: a fraction of the shortest time-out.
  const Clock::duration sweep_tick;
  std::mutex connections_mutex;
  std::list<std::shared_ptr<Connection>> connections;
  std::size_t evicting = 0;  // connections being closed to make room; guarded by connections_mutex
};

awaitable<void> EngineServer::Impl::sweep() {
  net::steady_timer timer(co_await net::this_coro::executor);
  std::vector<std::shared_ptr<Connection>> overdue;
  for (;;) {
    timer.expires_after(sweep_tick);
    boost::system::error_code ec;
    co_await timer.async_wait(net::redirect_error(use_awaitable, ec));
    if (stopping) co_return;
    const auto now = Clock::now();
    {
      std::lock_guard lock(connections_mutex);
      for (const auto& c : connections) {
        if (c->overdue(now)) overdue.push_back(c);
      }
    }
    for (auto& c : overdue) {
      net::post(c->strand, [c, write_timeout = options.write_timeout] { c->expire(write_timeout); });
    }
    overdue.clear();
  }
}

bool EngineServer::Impl::admit(const std::shared_ptr<Connection>& conn) {
  std::shared_ptr<Connection> victim;
  {
    std::lock_guard lock(connections_mutex);
    if (connections.size() - evicting >= max_connections) {
      // The connection that has waited longest for a request gives way; one
      // in the middle of reading a request only when none is idle.
      for (const Phase wanted : {Phase::Idle, Phase::Reading}) {
        for (const auto& c : connections) {
          if (c->evicting || c->phase != wanted) continue;
          if (!victim || c->since < victim->since) victim = c;
        }
        if (victim) break;
      }
      if (!victim) return false;
      victim->evicting = true;
      ++evicting;
    }
    connections.push_back(conn);
    conn->slot = std::prev(connections.end());
  }
  if (victim) {
    net::post(victim->strand, [this, victim] {
      const Phase phase = victim->phase;
      if (phase == Phase::Idle || phase == Phase::Reading) {
        boost::system::error_code ec;
        victim->socket.close(ec);
        return;
      }
      // It got busy meanwhile: it stays.
      std::lock_guard lock(connections_mutex);
      if (victim->evicting) {
        victim->evicting = false;
        --evicting;
      }
    });
  }
  return true;
}

awaitable<void> EngineServer::Impl::session(std::shared_ptr<Connection> conn) {
  Socket& socket = conn->socket;
  beast::flat_buffer buffer;
  boost::system::error_code ec;
  const auto timed_out = [&]() -> awaitable<void> {
    conn->enter(Phase::Writing, options.write_timeout);
    co_await write_response(socket, text_response(408, "Request timeout"), false, false, 11);
  };
  for (;;) {
    // Between requests: the first bytes of the next one, within the idle
    // time-out; the rest of its headers within the header time-out.
    if (buffer.size() == 0) {
      conn->enter(Phase::Idle, options.idle_timeout);
      const std::size_t n =
          co_await socket.async_read_some(buffer.prepare(kFirstRead), net::redirect_error(use_awaitable, ec));
      if (ec) co_return;
      buffer.commit(n);
    }
    conn->enter(Phase::Reading, options.header_timeout);
    http::request_parser<http::string_body> parser;
    // The announced length is judged after routing, so that 404, 405 and 415
    // come first; the limit itself applies to the body as it is read.
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    co_await http::async_read_header(socket, buffer, parser, net::redirect_error(use_awaitable, ec));
    if (ec) {
      if (conn->timed_out) {
        co_await timed_out();
      } else if (ec != http::error::end_of_stream && ec != net::error::eof && ec != net::error::operation_aborted &&
                 ec != net::error::connection_reset && ec != net::error::bad_descriptor) {
        conn->enter(Phase::Writing, options.write_timeout);
        co_await write_response(socket, text_response(400, "Bad request: " + ec.message()), false, false, 11);
      }
      co_return;
    }
    auto& header = parser.get();
    const unsigned version = header.version();
    const bool head = header.method() == http::verb::head;
    bool keep_alive = header.keep_alive();
    const std::string target(header.target());
    const std::string path = target.substr(0, target.find('?'));
    const RouteMatch match = router.match(std::string(header.method_string()), path);

    // A refusal of the routing or of the content type, answered once the
    // body is out of the way.
    std::optional<HttpResponse> refusal;
    bool token_refused = false;
    if (!match.route) {
      refusal = empty_response(match.status);
      if (match.status == 405) refusal->headers.emplace_back("Allow", match.allow);
    } else if (match.route->needs_token && (refusal = token_refusal(header, state))) {
      // A caller without the token learns nothing about how its body or its
      // upgrade would have been read: not a byte of the body is read.
      token_refused = true;
    } else if (match.route->input == RouteInput::JsonBody &&
               !is_json_content_type(std::string(header[http::field::content_type]))) {
      refusal = text_response(415, "Expected request with `Content-Type: application/json`");
    }
    const bool wants_body = match.route && match.route->input == RouteInput::JsonBody && !refusal;
    // An upgrade must not leave a body behind: its bytes would be read as the
    // first frames of the stream. Its body is held to the limit and read
    // (then dropped) like one a route reads.
    const bool upgrade = match.route && match.route->input == RouteInput::WebSocket && !refusal;
    const bool reads_body = wants_body || upgrade;
    const auto too_large = [] { return text_response(413, "Failed to buffer the request body: length limit exceeded"); };
    const auto answer_and_close = [&](const HttpResponse& response) -> awaitable<void> {
      conn->enter(Phase::Writing, options.write_timeout);
      co_await write_response(socket, response, head, false, version);
      // The answer goes out before the connection ends, even with the
      // request's own bytes still unread.
      boost::system::error_code ignored;
      socket.shutdown(net::socket_base::shutdown_send, ignored);
    };
    if (token_refused && !parser.is_done()) {
      co_await answer_and_close(*refusal);
      co_return;
    }

    bool close_after = !keep_alive;
    if (!parser.is_done()) {
      const auto length = parser.content_length();
      const bool expect_continue = beast::iequals(header[http::field::expect], "100-continue");
      if (reads_body && length && *length > kMaxRequestBody) {
        co_await answer_and_close(too_large());
        co_return;
      }
      // A body nobody reads (a refused request, a route without input) is
      // read and dropped when it is within the limit and on its way, so that
      // the connection serves the requests behind it; otherwise it is left
      // unread and the connection closes after the answer.
      if (!reads_body && (expect_continue || (length && *length > kMaxRequestBody))) {
        close_after = true;
      } else {
        conn->enter(Phase::Reading, options.body_timeout);
        if (reads_body && expect_continue) {
          http::response<http::empty_body> go_on{http::status::continue_, version};
          co_await http::async_write(socket, go_on, net::redirect_error(use_awaitable, ec));
          if (ec) co_return;
        }
        parser.body_limit(kMaxRequestBody);
        co_await http::async_read(socket, buffer, parser, net::redirect_error(use_awaitable, ec));
        if (conn->timed_out) {
          co_await timed_out();
          co_return;
        }
        if (ec == http::error::body_limit) {
          if (reads_body) {
            co_await answer_and_close(too_large());
            co_return;
          }
          close_after = true;
        } else if (ec == http::error::partial_message || ec == http::error::end_of_stream || ec == net::error::eof ||
                   ec == net::error::connection_reset || ec == net::error::operation_aborted ||
                   ec == net::error::bad_descriptor) {
          co_return;  // the client is gone
        } else if (ec) {
          // Damaged framing (a bad chunk): nothing after it can be trusted.
          co_await answer_and_close(text_response(400, "Bad request: " + ec.message()));
          co_return;
        }
      }
    }
    if (refusal) {
      conn->enter(Phase::Writing, options.write_timeout);
      co_await write_response(socket, *refusal, head, !close_after, version);
      if (close_after) co_return;
      continue;
    }
    const Route& route = *match.route;
    keep_alive = !close_after && parser.get().keep_alive();
    HttpRequest request = to_request(parser.get());

    if (route.input == RouteInput::WebSocket) {
      std::optional<HttpResponse> refusal;
      if (head) {
        refusal = empty_response(405);  // an upgrade needs GET
        refusal->headers.emplace_back("Allow", "GET");
      } else {
        refusal = ws_handler(request, state);
      }
      if (refusal) {
        conn->enter(Phase::Writing, options.write_timeout);
        co_await write_response(socket, *refusal, head, keep_alive, version);
        if (!keep_alive) co_return;
        continue;
      }
      // The stream lives as long as the client keeps it: no time-out.
      conn->enter(Phase::Streaming, kNoLimit);
      co_await run_websocket(std::move(socket), parser.release(), state);
      co_return;
    }

    HttpResponse response;
    conn->enter(Phase::Busy, kNoLimit);
    if (route.blocking && inline_busy.fetch_add(1) >= inline_slots) {
      // The connection threads' slots are taken: the request goes to the
      // worker pool.
      inline_busy.fetch_sub(1);
      response = co_await net::co_spawn(pool.get_executor(), run_route(&route, std::move(request)), use_awaitable);
    } else {
      // Answered on this connection thread: a hand-over to a worker and back
      // would cost two thread wake-ups, more than most answers take.
      response = Router::dispatch(route, request);
      if (route.blocking) inline_busy.fetch_sub(1);
    }
    conn->enter(Phase::Writing, options.write_timeout);
    co_await write_response(socket, response, head, keep_alive, version);
    if (!keep_alive) co_return;
  }
}

template <class Acceptor>
awaitable<void> EngineServer::Impl::accept_loop(Acceptor& acceptor) {
  for (;;) {
    boost::system::error_code ec;
    auto socket = co_await acceptor.async_accept(net::redirect_error(use_awaitable, ec));
    if (stopping) co_return;
    if (ec) {
      if (ec == net::error::connection_aborted || ec == net::error::connection_reset ||
          ec == net::error::connection_refused || ec == net::error::operation_aborted) {
        continue;
      }
      // Anything else (such as running out of descriptors) pauses accepting.
      net::steady_timer pause(co_await net::this_coro::executor, std::chrono::seconds(1));
      co_await pause.async_wait(net::redirect_error(use_awaitable, ec));
      continue;
    }
    auto conn = std::make_shared<Connection>(Socket(std::move(socket)), net::make_strand(ioc));
    if (!admit(conn)) continue;  // every connection is busy: this one is closed unanswered
    net::co_spawn(conn->strand, guarded_session(conn), net::detached);
  }
}

EngineServer::EngineServer(Router router, AppState state, ServerOptions options)
    : impl_(std::make_unique<Impl>(std::move(router), std::move(state), options)) {}

EngineServer::~EngineServer() { stop(); }

void EngineServer::listen_unix(const std::filesystem::path& path) {
  const auto parent = path.parent_path();
  if (!parent.empty()) {
    // Missing directories are private to the user; existing ones are left as they are.
    if (const std::error_code ec = create_private_directories(parent)) throw std::system_error(ec);
  }
  // A live engine's socket is left to it; a stale one is removed.
  impl_->socket_claim = SocketClaim::take(path);
  // Created 0600 from the start: no moment in which another user could connect.
  const mode_t previous = ::umask(0177);
  try {
    impl_->unix_acceptor.emplace(impl_->ioc, net::local::stream_protocol::endpoint(path.string()));
  } catch (const boost::system::system_error& error) {
    ::umask(previous);
    throw std::system_error(error.code().value(), std::generic_category());
  }
  ::umask(previous);
  ::chmod(path.c_str(), 0600);
}

void EngineServer::listen_tcp(std::uint16_t port) {
  try {
    net::ip::tcp::endpoint endpoint(net::ip::make_address_v4("127.0.0.1"), port);
    impl_->tcp_acceptor.emplace(impl_->ioc, endpoint);
  } catch (const boost::system::system_error& error) {
    throw std::system_error(error.code().value(), std::generic_category());
  }
}

std::uint16_t EngineServer::tcp_port() const {
  return impl_->tcp_acceptor ? impl_->tcp_acceptor->local_endpoint().port() : 0;
}

void EngineServer::start() {
  if (impl_->started) return;
  impl_->started = true;
  if (impl_->unix_acceptor) {
    net::co_spawn(impl_->ioc, impl_->accept_loop(*impl_->unix_acceptor), net::detached);
  }
  if (impl_->tcp_acceptor) {
    net::co_spawn(impl_->ioc, impl_->accept_loop(*impl_->tcp_acceptor), net::detached);
  }
  net::co_spawn(impl_->ioc, impl_->sweep(), net::detached);
  const unsigned count = std::max(1u, impl_->options.io_threads) + impl_->inline_slots;
  for (unsigned i = 0; i < count; ++i) {
    impl_->threads.emplace_back([this] { impl_->ioc.run(); });
  }
}

void EngineServer::stop() {
  if (!impl_ || impl_->stopping.exchange(true)) return;
  impl_->ioc.stop();
  for (auto& thread : impl_->threads) {
    if (thread.joinable()) thread.join();
  }
  impl_->pool.stop();
  impl_->pool.join();
}

void EngineServer::run() {
  start();
  for (auto& thread : impl_->threads) {
    if (thread.joinable()) thread.join();
  }
}

}  // namespace hub
