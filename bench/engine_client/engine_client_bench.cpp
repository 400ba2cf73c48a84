// The engine client against the real engine program: round-trip p50/p99 of
// GET /health and of a small POST /v1/extract through the client, and
// events per second over the WebSocket event stream (notebook nudges, each
// produced by one analysis request, 8 requests in flight).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/engine_client/engine_transport.h"
#include "core/engine_client/gravelock_engine_client.h"

namespace korvel {
namespace {

const QString kEngine = QStringLiteral(KORVEL_BINARY_DIR "/bin/korvel-hub-engine");

// Runs this thread's event loop until the future is done, so work delivered through that loop can
// go on meanwhile. A failure stored in a non-void future is thrown again by result(), which the
// startup retries in BM_EventStream rely on.
template <class T>
T await(QFuture<T> future) {
  while (!future.isFinished()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // processEvents returns at once when nothing is pending, so the short sleep keeps the wait
    // from spinning. The second check skips it once the future is done, so no needless 20 µs lands
    // in a measured sample.
    if (!future.isFinished()) QThread::usleep(20);
  }
  if constexpr (!std::is_void_v<T>) return future.result();
}

// Sorts the caller's samples in place, so their order in time is lost afterwards. With 2000
// samples p50 is the one at index 1000 and p99 the one at index 1980; with none, no counters are
// set.
void reportPercentiles(benchmark::State& state, std::vector<double>& samples) {
  std::sort(samples.begin(), samples.end());
  if (samples.empty()) return;
  state.counters["p50_us"] = samples[samples.size() / 2];
  state.counters["p99_us"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
}

// dir is declared before client and so is destroyed after it: the engine's support folder outlasts
// both the dispose() awaited in the destructor and the client itself.
struct RunningClient {
  QTemporaryDir dir;
  std::unique_ptr<GravelockEngineClient> client;
  RunningClient() {
    EngineClientOptions options;
    options.supportDir = dir.filePath("support");
    options.resolveExecutable = [] { return kEngine; };
    client = std::make_unique<GravelockEngineClient>(options);
    // Waiting here keeps the engine's start out of the samples, since each benchmark builds this
    // object before its loop.
    await(client->ensureRunning());
  }
  ~RunningClient() { await(client->dispose()); }
};

void BM_HealthRoundTrip(benchmark::State& state) {
  RunningClient running;
  EngineHttpRequest request;
  request.target = "/health";
  std::vector<double> samples;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    // Only the socket path comes from the client; the request itself goes straight to the
    // transport function, without a token header.
    const EngineHttpResponse response = await(sendEngineRequest(running.client->socketPath(), request));
    samples.push_back(double(clock.nsecsElapsed()) / 1000.0);
    if (response.status != 200) state.SkipWithError("health failed");
  }
  reportPercentiles(state, samples);
}
BENCHMARK(BM_HealthRoundTrip)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_ExtractSmallText(benchmark::State& state) {
  RunningClient running;
  const QString path = running.dir.filePath("small.txt");
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(QByteArray("Quarterly figures for the northern region, with notes on shipping.\n").repeated(20));
  // Closing flushes the 1340 bytes (20 lines of 67) to disk before the engine is asked to read the
  // path.
  file.close();
  std::vector<double> samples;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    const GravelockExtractResult result = await(running.client->extract("txt", path));
    samples.push_back(double(clock.nsecsElapsed()) / 1000.0);
    if (!result.hasText()) state.SkipWithError("extraction failed");
  }
  reportPercentiles(state, samples);
}
BENCHMARK(BM_ExtractSmallText)->Iterations(500)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_EventStream(benchmark::State& state) {
  // An engine of its own, so the bench knows the token.
  QTemporaryDir dir;
  const QString socket = dir.filePath("engine.sock");
  const std::string token = "bench-token-0123456789abcdefghijklmnop";  // at least 32 characters
  QProcess engine;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("BRAIN_TOKEN", QString::fromStdString(token));
  environment.insert("SOCKET_PATH", socket);
  environment.insert("KORVEL_ENGINE_DB", dir.filePath("engine.sqlite"));
  environment.insert("KORVEL_TELEMETRY_DB", dir.filePath("telemetry.sqlite"));
  engine.setProcessEnvironment(environment);
  engine.start(kEngine, {});
  const EngineHeaders auth = {{"Brain_Token", token}};
  EngineHttpRequest health;
  health.target = "/health";
  // Until the engine listens, a request throws and the next try comes 20 ms later, so 100 such
  // tries allow it at least 2 s.
  for (int i = 0; i < 100; ++i) {
    try {
      if (await(sendEngineRequest(socket, health)).status == 200) break;
    } catch (const std::exception&) {
      QThread::msleep(20);
    }
  }
  EngineEventSocket events(socket, "/ws", auth);
  bool connected = false;
  qint64 received = 0;
  QObject::connect(&events, &EngineEventSocket::connected, [&] { connected = true; });
  QObject::connect(&events, &EngineEventSocket::textMessage, [&](const QString&) { ++received; });
  while (!connected && !events.isEnded()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

  EngineHttpRequest analyze;
  analyze.method = "POST";
  analyze.target = "/api/notebook/analyze";
  analyze.headers = {{"Brain_Token", token}, {"Content-Type", "application/json"}};
  int notebook = 0;
  constexpr int kBurst = 400;
  for (auto _ : state) {
    // received runs on across iterations, so each burst is measured by its difference from this
    // value. The notebook number runs on as well: the second burst starts at nb-401.
    const qint64 before = received;
    QElapsedTimer clock;
    clock.start();
    std::vector<QFuture<EngineHttpResponse>> inFlight;
    for (int sent = 0; sent < kBurst; ++sent) {
      // Each notebook is new, so no nudge is held back as already dismissed.
      analyze.body = "{\"notebookId\":\"nb-" + std::to_string(++notebook) +
                     "\",\"content\":\"Saved under C:\\\\Users\\\\me\\\\notes.txt\"}";
      inFlight.push_back(sendEngineRequest(socket, analyze));
      // Waits for the oldest request once eight are open, leaving seven before the next is sent. A
      // younger one that finishes first frees no place. Events that arrive during these waits are
      // counted too.
      if (inFlight.size() >= 8) {
        await(inFlight.front());
        inFlight.erase(inFlight.begin());
      }
    }
    // The last seven requests are still open here; their replies are collected before the wait for
    // the remaining events, which ends 10 s after the burst began at the latest.
    for (auto& future : inFlight) await(future);
    while (received - before < kBurst && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    // The library multiplies this value by the iterations and divides by the summed manual time:
    // three bursts of 400 events at 0.5 s each give 1200 / 1.5 = 800 per second. Each iteration
    // overwrites the counter, so the last burst's count stands for all.
    state.counters["events_per_s"] =
        benchmark::Counter(double(received - before), benchmark::Counter::kIsIterationInvariantRate);
  }
  engine.kill();
  // Waits until the killed process is gone, so that it no longer has files open in dir when the
  // folder is removed.
  engine.waitForFinished();
}
BENCHMARK(BM_EventStream)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvel

int main(int argc, char** argv) {
  // Set before the application object and any engine exist, so child processes inherit these
  // folders too; BM_EventStream copies the same environment for its own engine.
  QTemporaryDir home;
  for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
    qputenv(name, home.path().toUtf8());
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
