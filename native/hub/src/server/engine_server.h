#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "core/app_state.h"
#include "http/router.h"

namespace hub {

struct ServerOptions {
  // Threads that accept connections and answer the non-blocking routes,
  // whatever blocking work runs. Few threads make fast answers: an idle
  // thread that is woken for a step of a request costs more than the step.
  unsigned io_threads = 1;
  // Blocking requests (database, files, parsing) answered at once on a
  // connection thread of their own, added for them: a lone client's request
  // then needs no hand-over between threads.
  unsigned inline_workers = 1;
  // Threads for the blocking requests beyond those.
  unsigned worker_threads = 0;  // 0: one per processor core, at least 4
  // Connections served at once; 0: a margin below the descriptor limit. A new
  // connection past it replaces the connection that has waited longest for
  // its next request, so that a flood of idle clients cannot shut others out.
  std::size_t max_connections = 0;
  // How long a kept-alive connection may wait for its next request.
  std::chrono::milliseconds idle_timeout{std::chrono::seconds(30)};
  // From a request's first byte to the end of its headers, and for its whole
  // body; past either the request is answered 408 and the connection closed.
  std::chrono::milliseconds header_timeout{std::chrono::seconds(10)};
  std::chrono::milliseconds body_timeout{std::chrono::seconds(30)};
  // For an answer to be taken by the client.
  std::chrono::milliseconds write_timeout{std::chrono::seconds(30)};
};

// The engine's HTTP/1.1 and WebSocket server. All of the networking library
// lives behind this interface.
class EngineServer {
 public:
  EngineServer(Router router, AppState state, ServerOptions options = {});
  ~EngineServer();
  EngineServer(const EngineServer&) = delete;
  EngineServer& operator=(const EngineServer&) = delete;

  // Binds a Unix domain socket at `path` (creating missing parent
  // directories 0700; the socket file is made 0600), once it holds the
  // path's claim (socket_claim.h): what is there is removed only when no
  // engine serves on it. Throws SocketInUseError or std::system_error.
  void listen_unix(const std::filesystem::path& path);
  // Binds 127.0.0.1:port; port 0 lets the system choose. Throws std::system_error.
  void listen_tcp(std::uint16_t port);
  std::uint16_t tcp_port() const;

  // Serves on background threads until stop() or destruction.
  void start();
  void stop();
  // Serves on the calling thread too, and never returns while serving.
  void run();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace hub
