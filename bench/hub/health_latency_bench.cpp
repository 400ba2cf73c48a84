// /health latency (p50/p99) while four slow requests keep every worker of
// the blocking pool occupied, and without load for comparison.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "../../tests/native/hub/support/unix_http_client.h"
#include "routes/route_table.h"
#include "server/engine_server.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each call starts a server of its own and tears it down, so the busy and the idle run share no
// state; they differ only in the number of slow clients, 4 or 0.
void measure(benchmark::State& state, int slow_clients) {
  char pattern[] = "/tmp/korvel-bench-XXXXXX";
  const std::filesystem::path dir = ::mkdtemp(pattern);
  hub::AppState app;
  app.brain_token = "T";
  app.engine_db_path = dir / "engine.sqlite";
  app.telemetry_db_path = dir / "telemetry.sqlite";
  hub::Router router = hub::build_engine_router(app);
  // Added before the router is moved into the server below. A handler sleeps for 250 ms, which
  // holds its worker for that long without using the processor.
  router.add(hub::Route{"GET", "/slow", hub::RouteInput::None, true, [](const hub::HttpRequest&) {
                          std::this_thread::sleep_for(std::chrono::milliseconds(250));
                          return hub::empty_response(200);
                        },
                        /*needs_token=*/false});
  hub::ServerOptions options;
  // Equal to the slow client count of BM_HealthWhileWorkersBusy; with more workers than slow
  // clients, some would stay free and the busy case would no longer be measured.
  options.worker_threads = 4;
  const std::string socket = (dir / "engine.sock").string();
  std::atomic<bool> stop{false};
  std::vector<std::thread> load;
  {
    // The inner scope destroys the server before the directory with its socket and databases is
    // removed.
    hub::EngineServer server(std::move(router), app, options);
    server.listen_unix(socket);
    server.start();
    for (int i = 0; i < slow_clients; ++i) {
      load.emplace_back([&] {
        while (!stop) hub_test::request(socket, hub_test::build_request("GET", "/slow"), false, 30000);
      });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the slow requests take the workers

    std::vector<double> samples;
    const std::string health = hub_test::build_request("GET", "/health");
    for (auto _ : state) {
      const auto start = Clock::now();
      auto response = hub_test::request(socket, health);
      // Taken before the status check and the push_back, so neither is part of the sample.
      const auto elapsed = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
      if (!response || response->status != 200) state.SkipWithError("health failed");
      samples.push_back(elapsed);
    }
    std::sort(samples.begin(), samples.end());
    // Without samples, size() - 1 would wrap around and the index would be out of range. With 2000
    // samples the positions are 1000 and 1980.
    if (!samples.empty()) {
      state.counters["p50_us"] = samples[samples.size() / 2];
      state.counters["p99_us"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    }
    // The clients are joined while the server still runs, so a slow request already sent can get
    // its answer.
    stop = true;
    for (auto& t : load) t.join();
  }
  std::filesystem::remove_all(dir);
}

void BM_HealthWhileWorkersBusy(benchmark::State& state) { measure(state, 4); }
void BM_HealthIdle(benchmark::State& state) { measure(state, 0); }

}  // namespace

BENCHMARK(BM_HealthWhileWorkersBusy)->Iterations(2000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_HealthIdle)->Iterations(2000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_MAIN();
