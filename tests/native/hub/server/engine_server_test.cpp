#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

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
    server_.reset();
    std::filesystem::remove_all(dir_);
  }
  void serve(Router router, ServerOptions options = {}) {
    server_ = std::make_unique<EngineServer>(std::move(router), state_, options);
    server_->listen_unix(socket_);
    server_->start();
  }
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
  state_.events->send(GarbageCollectorFinished{1});
  ASSERT_EQ(second.connect(socket_, {{"Brain_Token", "T"}}), 101);
  ASSERT_TRUE(wait_for_subscribers(2));
  state_.events->send(GarbageCollectorFinished{2});
  state_.events->send(NotebookNudge{"nb", "text", "convert_path", "id"});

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
  noisy.send_text(std::string(kMaxClientMessage, 'x'), 0x2);  // within the limit: discarded
  EXPECT_FALSE(noisy.closed_by_server(200));
  noisy.send_text(std::string(kMaxClientMessage + 1, 'x'));
  EXPECT_TRUE(noisy.closed_by_server(5000));
  EXPECT_TRUE(wait_for_subscribers(1));
  state_.events->send(GarbageCollectorFinished{7});
  EXPECT_EQ(quiet.read_text(5000), R"({"type":"garbage_collector_finished","active_bytes":7})");
}

TEST_F(ServerTest, HealthIsAnsweredWhileEveryWorkerIsBusy) {
  std::mutex mutex;
  std::condition_variable released_cv;
  bool released = false;
  int entered = 0;
  Router router = build_engine_router(state_);
  router.add(Route{"GET", "/block", RouteInput::None, true, [&](const HttpRequest&) {
                     std::unique_lock lock(mutex);
                     ++entered;
                     released_cv.notify_all();
                     released_cv.wait(lock, [&] { return released; });
                     return empty_response(200);
                   }});
  ServerOptions options;
  options.worker_threads = 4;
  serve(std::move(router), options);

  std::vector<std::future<std::optional<hub_test::Response>>> blocked;
  for (int i = 0; i < 4; ++i) {
    blocked.push_back(std::async(std::launch::async, [&] {
      return hub_test::request(socket_, hub_test::build_request("GET", "/block"), false, 30000);
    }));
  }
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(released_cv.wait_for(lock, std::chrono::seconds(20), [&] { return entered == 4; }));
  }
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

TEST_F(ServerTest, TcpListenerBindsLoopbackOnAChosenPort) {
  server_ = std::make_unique<EngineServer>(build_engine_router(state_), state_);
  server_->listen_tcp(0);
  EXPECT_NE(server_->tcp_port(), 0);
}

}  // namespace
}  // namespace hub
