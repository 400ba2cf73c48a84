/*
 * Runs a real EngineServer and talks to it over a Unix socket, with raw bytes where framing
 * matters and with small HTTP and WebSocket clients elsewhere. The first tests follow events from
 * state_.events to connected clients, including clients that send too much or read too slowly.
 * Others cover busy workers, timeouts, the connection cap and request bodies that a route does not
 * read. The last one checks the TCP listener against the kernel's socket tables. Options have to
 * be chosen before serve(), which creates, binds and starts the server in one go.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/unix_http_client.h"
#include "routes/route_table.h"
#include "routes/ws_handler.h"
#include "server/engine_server.h"

namespace hub {
namespace {

using hub_test::WsClient;

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvel-server-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    state_.brain_token = "T";
    state_.engine_db_path = dir_ / "engine.sqlite";
    state_.telemetry_db_path = dir_ / "telemetry.sqlite";
    socket_ = (dir_ / "engine.sock").string();
  }
  void TearDown() override {
    // The server goes first, while the folder with its socket and the state it was built from
    // still exist.
    server_.reset();
    std::filesystem::remove_all(dir_);
  }
  void serve(Router router, ServerOptions options = {}) {
    server_ = std::make_unique<EngineServer>(std::move(router), state_, options);
    server_->listen_unix(socket_);
    server_->start();
  }
  // Polls up to 500 times at 10 ms, about five seconds. Tests call it between connecting and
  // sending, because an event sent before the subscription exists is not replayed to that client.
  bool wait_for_subscribers(std::size_t count) {
    for (int i = 0; i < 500 && state_.events->subscriber_count() != count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return state_.events->subscriber_count() == count;
  }

  std::filesystem::path dir_;
  std::string socket_;
  AppState state_;
  std::unique_ptr<EngineServer> server_;
};

TEST_F(ServerTest, EveryConnectedClientReceivesEveryLaterEventInOrder) {
  serve(build_engine_router(state_));
  WsClient first, second;
  ASSERT_EQ(first.connect(socket_, {{"Brain_Token", "T"}}), 101);
  ASSERT_TRUE(wait_for_subscribers(1));
  // Sent while only the first client is subscribed, so the first reads event 1 and then the shared
  // events, and the second starts at event 2.
  state_.events->send(GarbageCollectorFinished{1});
  ASSERT_EQ(second.connect(socket_, {{"Brain_Token", "T"}}), 101);
  ASSERT_TRUE(wait_for_subscribers(2));
  state_.events->send(GarbageCollectorFinished{2});
  state_.events->send(NotebookNudge{"nb", "text", "convert_path", "id"});

  // Event 1 has to be read off here, so that both clients stand at the same point when the loop
  // starts.
  EXPECT_EQ(first.read_text(5000), R"({"type":"garbage_collector_finished","active_bytes":1})");
  for (WsClient* client : {&first, &second}) {
    EXPECT_EQ(client->read_text(5000), R"({"type":"garbage_collector_finished","active_bytes":2})");
    EXPECT_EQ(client->read_text(5000),
              R"({"type":"notebook_nudge","notebook_id":"nb","nudge":"text","action":"convert_path","nudge_id":"id"})");
  }
  EXPECT_FALSE(second.read_text(100)) << "the event before it connected is not replayed";

  first.close();
  EXPECT_TRUE(wait_for_subscribers(1)) << "a closed client's subscription ends at once";
  state_.events->send(GarbageCollectorFinished{3});
  EXPECT_EQ(second.read_text(5000), R"({"type":"garbage_collector_finished","active_bytes":3})");
}

TEST_F(ServerTest, AnOversizedClientMessageEndsOnlyThatConnection) {
  serve(build_engine_router(state_));
  WsClient noisy, quiet;
  ASSERT_EQ(noisy.connect(socket_, {{"Brain_Token", "T"}}), 101);
  ASSERT_EQ(quiet.connect(socket_, {{"Brain_Token", "T"}}), 101);
  ASSERT_TRUE(wait_for_subscribers(2));
  // Opcode 0x2 marks a binary message. Exactly kMaxClientMessage bytes leave the connection open,
  // and one byte more ends it.
  noisy.send_text(std::string(kMaxClientMessage, 'x'), 0x2);  // within the limit: discarded
  EXPECT_FALSE(noisy.closed_by_server(200));
  noisy.send_text(std::string(kMaxClientMessage + 1, 'x'));
  EXPECT_TRUE(noisy.closed_by_server(5000));
  EXPECT_TRUE(wait_for_subscribers(1));
  state_.events->send(GarbageCollectorFinished{7});
  EXPECT_EQ(quiet.read_text(5000), R"({"type":"garbage_collector_finished","active_bytes":7})");
}

// Fills all four workers with requests that wait inside a handler, then expects /health to be
// answered all the same. One mutex guards both entered and released, and one condition variable
// carries both signals: handlers report their arrival, and the test later lets them go.
TEST_F(ServerTest, HealthIsAnsweredWhileEveryWorkerIsBusy) {
  std::mutex mutex;
  std::condition_variable released_cv;
  bool released = false;
  int entered = 0;
  Router router = build_engine_router(state_);
  // The handler holds references to locals of this test, so each blocked request must have
  // finished before the test returns. Collecting the futures at the end sees to that.
  router.add(Route{"GET", "/block", RouteInput::None, true, [&](const HttpRequest&) {
                     std::unique_lock lock(mutex);
                     ++entered;
                     // Wakes the test thread, which waits for entered to reach 4. Handlers already
                     // waiting wake too, find released still false and go back to sleep.
                     released_cv.notify_all();
                     released_cv.wait(lock, [&] { return released; });
                     return empty_response(200);
                   },
                   /*needs_token=*/false});
  ServerOptions options;
  options.worker_threads = 4;
  serve(std::move(router), options);

  std::vector<std::future<std::optional<hub_test::Response>>> blocked;
  for (int i = 0; i < 4; ++i) {
    // request() waits for its answer, so each blocked call needs a thread of its own, which
    // std::launch::async guarantees.
    blocked.push_back(std::async(std::launch::async, [&] {
      return hub_test::request(socket_, hub_test::build_request("GET", "/block"), false, 30000);
    }));
  }
  {
    std::unique_lock lock(mutex);
    // Only when all four handlers have been entered are the workers known to be occupied, and only
    // then does the health request prove anything.
    ASSERT_TRUE(released_cv.wait_for(lock, std::chrono::seconds(20), [&] { return entered == 4; }));
  }
  // The result is checked after the release, not here. An ASSERT that returned now would leave the
  // handlers waiting, and the destructors of the async futures would block on them. The limit of
  // 20 s is also shorter than the 30 s of the blocked requests.
  auto health = hub_test::request(socket_, hub_test::build_request("GET", "/health"), false, 20000);
  {
    std::lock_guard lock(mutex);
    released = true;
    released_cv.notify_all();
  }
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  for (auto& f : blocked) EXPECT_EQ(f.get()->status, 200);
}

TEST_F(ServerTest, ASubscriberThatFallsBehindIsClosedWithPolicyViolation) {
  serve(build_engine_router(state_));
  WsClient slow, other;
  ASSERT_EQ(slow.connect(socket_, {{"Brain_Token", "T"}}), 101);
  ASSERT_TRUE(wait_for_subscribers(1));
  // The slow client reads nothing while far more events are sent than the
  // socket buffers and the channel's 128 slots hold.
  for (std::uint64_t i = 0; i < 20000; ++i) state_.events->send(GarbageCollectorFinished{i});
  // Messages sent before the server gave up on this client can still arrive, so they are read
  // until the close. Only then is the close code available, and 1008 is WebSocket's policy
  // violation.
  std::uint64_t received = 0;
  while (slow.read_text(5000)) ++received;
  EXPECT_LT(received, 20000u);
  EXPECT_EQ(slow.close_code(), 1008);
  // A new connection receives new events.
  ASSERT_EQ(other.connect(socket_, {{"Brain_Token", "T"}}), 101);
  // The slow client's subscription has ended, so a count of 1 stands for the new client alone.
  ASSERT_TRUE(wait_for_subscribers(1));
  state_.events->send(GarbageCollectorFinished{1});
  EXPECT_EQ(other.read_text(5000), R"({"type":"garbage_collector_finished","active_bytes":1})");
}

// Connects and sends `raw`; the server's reply up to its close, or nothing
// when the connection is still open after `timeout_ms`.
std::optional<std::string> reply_until_closed(const std::string& socket, const std::string& raw, int timeout_ms) {
  // The result separates two outcomes: an empty string means the server closed without sending
  // anything, and nullopt means it never closed in time or the connection could not be made.
  const int fd = hub_test::connect_unix(socket);
  if (fd < 0) return std::nullopt;
  hub_test::send_all(fd, raw);
  std::string data;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::optional<std::string> result;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    // Waiting in slices of 50 ms returns control to the loop condition, so the deadline is noticed
    // even when no data comes.
    if (::poll(&p, 1, 50) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // Zero is an orderly close and a negative value an error such as a reset. Both end the
    // connection, and what was received so far is the reply.
    if (n <= 0) {
      result = data;
      break;
    }
    data.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return result;
}

TEST_F(ServerTest, RequestsThatStallAreAnsweredAndIdleConnectionsClosed) {
  ServerOptions options;
  // Each limit is 300 ms while the client waits up to 10 s, so a connection still open at the end
  // was not timed out at all.
  options.idle_timeout = std::chrono::milliseconds(300);
  options.header_timeout = std::chrono::milliseconds(300);
  options.body_timeout = std::chrono::milliseconds(300);
  serve(build_engine_router(state_), options);
  const std::string timeout_answer = "HTTP/1.1 408 Request Timeout";
  // The third request announces 10 body bytes and sends 4, so the server is left waiting for the
  // rest. The fourth is complete, and there the idle limit must close the connection after its
  // answer.
  const struct {
    const char* what;
    std::string raw;
    std::string reply_start;
  } cases[] = {
      {"nothing sent", "", ""},
      {"headers cut short", "GET /health HTTP/1.1\r\nHost: x\r\n", timeout_answer},
      {"body cut short",
       "POST /api/ingest HTTP/1.1\r\nBrain_Token: T\r\nContent-Type: application/json\r\nContent-Length: 10\r\n\r\n{\"a\"",
       timeout_answer},
      {"kept alive after an answer", "GET /health HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto reply = reply_until_closed(socket_, c.raw, 10000);
    ASSERT_TRUE(reply) << "the connection stayed open";
    // Only the start of the reply is compared. For the case that sends nothing this prefix is
    // empty, so that case checks the close and not the content.
    EXPECT_EQ(reply->substr(0, c.reply_start.size()), c.reply_start);
  }
}

TEST_F(ServerTest, ConnectionsPastTheCapReplaceTheLongestIdleOnes) {
  ServerOptions options;
  options.max_connections = 8;
  serve(build_engine_router(state_), options);
  std::vector<int> idle;
  for (int i = 0; i < 20; ++i) {
    idle.push_back(hub_test::connect_unix(socket_));
    ASSERT_GE(idle.back(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // an order of age
  }
  // This is the 21st connection against a cap of 8, so an answer shows that newcomers are let in
  // at the expense of older ones.
  auto health = hub_test::request(socket_, hub_test::build_request("GET", "/health"), false, 5000);
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  // The oldest were closed to make room; the newest are still served.
  char c;
  pollfd oldest{idle.front(), POLLIN, 0};
  // The socket turns readable either for data or for a close, and the recv of 0 bytes that follows
  // confirms the close.
  ASSERT_EQ(::poll(&oldest, 1, 5000), 1);
  EXPECT_EQ(::recv(idle.front(), &c, 1, 0), 0);
  ASSERT_TRUE(hub_test::send_all(idle.back(), hub_test::build_request("GET", "/health")));
  std::string data;
  std::optional<hub_test::Response> answer;
  // Parses before it reads, so the loop ends as soon as data holds a whole answer, or when
  // read_some fails or times out.
  while (!(answer = hub_test::parse_response(data)) && hub_test::read_some(idle.back(), data, 5000)) {
  }
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  for (const int fd : idle) ::close(fd);
}

// Sends `raw` on one connection and collects the answers until the server
// closes it or `count` answers came.
std::vector<hub_test::Response> exchange(const std::string& socket, const std::string& raw, std::size_t count) {
  std::vector<hub_test::Response> answers;
  const int fd = hub_test::connect_unix(socket);
  if (fd < 0) return answers;
  hub_test::send_all(fd, raw);
  std::string data;
  while (answers.size() < count) {
    // Several answers can arrive in one read, so those already buffered are taken before more is
    // read. This relies on parse_response removing the answer it returns from data, as the same
    // one would otherwise be counted again.
    if (auto answer = hub_test::parse_response(data)) {
      answers.push_back(std::move(*answer));
      continue;
    }
    // Ends the collection on a close or after 5 s without data, and the answers gathered so far
    // are returned.
    if (!hub_test::read_some(fd, data, 5000)) break;
  }
  ::close(fd);
  return answers;
}

TEST_F(ServerTest, BodiesNobodyReadsAreDrainedAndBadFramingIsAnswered) {
  serve(build_engine_router(state_));
  // Placed behind other requests as a probe. Its Connection: close lets the server end the
  // connection, so exchange() does not have to wait for its timeout.
  const std::string health = "GET /health HTTP/1.1\r\nConnection: close\r\n\r\n";
  // A second status shows that the first body was consumed exactly. If the bytes abc were left
  // behind, the next request line would begin with abcGET and could not be answered with 200. In
  // the byte-order mark case, three mark bytes and {} make up the announced length of 5.
  const struct {
    const char* what;
    std::string raw;
    std::vector<int> statuses;
  } cases[] = {
      // A route without input ignores a body: one too large to read is left
      // unread and the connection closes after the answer.
      {"health with a huge announced body", "GET /health HTTP/1.1\r\nContent-Length: 5000000\r\n\r\n", {200}},
      {"health with a small body", "GET /health HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc" + health, {200, 200}},
      // Refusals drain the body, so the requests behind them are served.
      {"not found with a body", "POST /nope HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc" + health, {404, 200}},
      {"wrong method with a body", "PUT /health HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}" + health, {405, 200}},
      {"wrong content type with a chunked body",
       "POST /v1/extract HTTP/1.1\r\nBrain_Token: T\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n" +
           health,
       {415, 200}},
      // An upgrade never starts with a body left unread behind it.
      {"upgrade with a huge announced body",
       "GET /ws HTTP/1.1\r\nHost: localhost\r\nConnection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nBrain_Token: T\r\nContent-Length: 5000000\r\n\r\n",
       {413}},
      // Damaged chunked framing is answered, not dropped.
      {"malformed chunk", "POST /api/ingest HTTP/1.1\r\nBrain_Token: T\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
       {400}},
      // A byte-order mark before JSON is a syntax error.
      {"byte-order mark",
       "POST /api/ingest HTTP/1.1\r\nBrain_Token: T\r\nContent-Type: application/json\r\nContent-Length: 5\r\n\r\n\xEF\xBB\xBF{}" + health,
       {400, 200}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Asks for one answer more than expected, so that a surplus answer makes the size check fail.
    const auto answers = exchange(socket_, c.raw, c.statuses.size() + 1);
    ASSERT_EQ(answers.size(), c.statuses.size());
    for (std::size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i].status, c.statuses[i]) << i;
  }
}

// The local addresses of the sockets listening on `port`, as the kernel
// lists them ("0100007F" is 127.0.0.1; IPv6 ones are 32 digits).
std::vector<std::string> listening_addresses(std::uint16_t port) {
  std::vector<std::string> found;
  char wanted[5];
  // The kernel prints ports as four upper-case hex digits, so 80 becomes 0050 and 8080 becomes
  // 1F90. Four digits and the terminator fill the five bytes.
  std::snprintf(wanted, sizeof wanted, "%04X", port);
  // Both tables are searched, so a listener on an IPv6 address would appear in the result as well
  // and break the comparison with a single IPv4 address.
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      const auto colon = local.find(':');
      // State 0A is the listening state. Without this test, connections that use the same local
      // port would be reported too.
      if (state == "0A" && colon != std::string::npos && local.substr(colon + 1) == wanted)
        found.push_back(local.substr(0, colon));
    }
  }
  return found;
}

TEST_F(ServerTest, TcpListenerBindsLoopbackOnAChosenPort) {
  // Built without serve(), which would bind the Unix socket and start the server. The listening
  // socket exists once listen_tcp returns, so start() is not needed.
  server_ = std::make_unique<EngineServer>(build_engine_router(state_), state_);
  // Port 0 lets the kernel pick a free port, which avoids clashes with other processes. tcp_port()
  // then has to report the port picked and not the 0 that was asked for.
  server_->listen_tcp(0);
  ASSERT_NE(server_->tcp_port(), 0);
  // Read back from the kernel: one listener, on 127.0.0.1 only.
  EXPECT_EQ(listening_addresses(server_->tcp_port()), std::vector<std::string>{"0100007F"});
}

}  // namespace
}  // namespace hub
