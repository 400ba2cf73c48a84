// A 50 MB text copied by another application (xclip) while Korvel captures:
// the host's channel, the clipboard service and the real ingest on a real
// database, with a shown window. A second X connection pings the window
// (_NET_WM_PING) every few milliseconds from the copy until the capture has
// dealt with it; reports the longest and the 99th-percentile answer time of
// the window and the process's peak resident memory. Needs an X display
// (run under xvfb-run); skipped without one.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "clipboard_channel.h"
#include "core/platform/channel_providers.h"
#include "core/services/clipboard_service.h"
#include "core/providers/provider_container.h"
#include "core/utils/logger.h"

namespace korvel {
namespace {

// Matches `field` at the start of a line, so callers pass the label with its colon. `std::stol`
// skips the padding after it and stops before the unit; a missing field gives 0.
long statusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  return 0;
}

// Runs the calling thread's event loop while it waits, so the window can go on answering pings and
// the capture can proceed. The condition is tested before the clock, and the short sleep keeps the
// loop from spinning.
bool waitFor(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::usleep(200);
  }
  return true;
}

// Passing 0 creates the atom if no client has named it yet. The reply belongs to the caller, and
// freeing a null one is harmless.
xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
  auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}

// Pings `window` from a connection of its own until stopped; the answer times in milliseconds.
class PingProbe {
 public:
  explicit PingProbe(xcb_window_t window) : window_(window) {
    thread_ = std::thread([this] { run(); });
  }
  ~PingProbe() { stop(); }
  // May be called twice: the destructor calls it again, and `joinable` makes that a no-op.
  void stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Read this only after `stop()`: the vector has no lock, and the join is what makes the probe
  // thread's writes visible.
  std::vector<double> latencies() const { return latencies_; }

 private:
  void run() {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    // Leaves the latencies empty, which the benchmark reports as an error.
    if (xcb_connection_has_error(c)) return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t protocols = internAtom(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = internAtom(c, "_NET_WM_PING");
    // The window answers by sending the ping back to the root window.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    uint32_t sequence = 1;
    while (!stopping_) {
      xcb_client_message_event_t event{};
      event.response_type = XCB_CLIENT_MESSAGE;
      event.format = 32;
      event.window = window_;
      event.type = protocols;
      event.data.data32[0] = ping;
      // The number travels back with the answer, so a late reply to an earlier ping is not taken
      // for this one.
      event.data.data32[1] = sequence;
      event.data.data32[2] = window_;
      QElapsedTimer clock;
      clock.start();
      // With an empty event mask the server delivers the event to the client that created the
      // window.
      xcb_send_event(c, 0, window_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
      xcb_flush(c);
      bool answered = false;
      // A ping without an answer is still recorded, at about 10 000 ms, instead of being dropped
      // from the figures.
      while (!answered && clock.elapsed() < 10000) {
        xcb_generic_event_t* e = xcb_poll_for_event(c);
        if (!e) {
          std::this_thread::sleep_for(std::chrono::microseconds(200));
          continue;
        }
        // The server sets the top bit on events sent by another client, as the answer is;
        // unmasked, the type would not compare equal.
        if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
          const auto* reply = reinterpret_cast<xcb_client_message_event_t*>(e);
          answered = reply->data.data32[0] == ping && reply->data.data32[1] == sequence;
        }
        std::free(e);
      }
      latencies_.push_back(double(clock.nsecsElapsed()) / 1e6);
      ++sequence;
      // The next ping goes out only after the last one is settled, so one long stall gives one
      // large sample, not many.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    xcb_disconnect(c);
  }

  xcb_window_t window_;
  std::atomic<bool> stopping_{false};
  std::vector<double> latencies_;
  std::thread thread_;
};

void BM_FiftyMegabyteCopy(benchmark::State& state) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    state.SkipWithError("needs an X display (run under xvfb-run)");
    return;
  }
  QTemporaryDir dir;
  const QString big = dir.filePath("big.txt");
  // 52428800 is 50 × 1024 × 1024 bytes. The file is written before the probe starts, so making it
  // costs no measured time.
  QProcess::execute("sh", {"-c", "yes 'lorem ipsum dolor sit amet consectetur' | head -c 52428800 > '" + big + "'"});

  ChannelMessenger messenger;
  QObject channels;
  host::registerClipboardChannel(messenger, &channels);
  ProviderContainer container;
  container.overrideValue(channelMessengerProvider, &messenger);
  QWidget window;
  window.resize(400, 300);
  window.show();
  waitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 5000);
  bool refused = false;
  // The refusal line in the log is the signal that the capture has dealt with the copy; if its
  // wording changes, the wait below runs to its 60 s limit. The writer refers to a local, so the
  // previous one must be put back before returning.
  ConsoleWriter previous = logger().setConsoleWriter([&](const QString& line) {
    if (line.contains("Refused clipboard content over the size limit")) refused = true;
  });
  ClipboardService service(container);
  service.start();
  waitFor([&] { return service.lastChangeCount() >= 0; }, 5000);

  for (auto _ : state) {
    PingProbe probe(xcb_window_t(window.winId()));
    // Detached, so this thread returns to its event loop at once while xclip serves the selection.
    QProcess::startDetached("sh", {"-c", "xclip -selection clipboard -t UTF8_STRING -i < '" + big + "'"});
    const bool done = waitFor([&] { return refused; }, 60000);
    // The condition is never true, so this simply keeps the event loop running for 500 ms under
    // the probe.
    waitFor([] { return false; }, 500);  // and a little after
    probe.stop();
    std::vector<double> latencies = probe.latencies();
    std::sort(latencies.begin(), latencies.end());
    if (!done || latencies.empty()) {
      state.SkipWithError("the copy was not dealt with");
      break;
    }
    state.counters["pings"] = double(latencies.size());
    state.counters["max_ping_ms"] = latencies.back();
    // The index is rounded down: with 200 samples, 199 × 0.99 gives 197, the third largest.
    state.counters["p99_ping_ms"] = latencies[size_t(double(latencies.size() - 1) * 0.99)];
    // The kernel's high-water mark covers the process since its start, setup included, but not
    // xclip, which is a process of its own.
    state.counters["peak_rss_mb"] = double(statusKilobytes("VmHWM:")) / 1024.0;
  }
  service.stop();
  logger().setConsoleWriter(previous);
  container.dispose();
}
// One iteration only: `refused` is never reset, so a second would end its wait at once. Real time
// is used because the work is mostly waiting.
BENCHMARK(BM_FiftyMegabyteCopy)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace korvel

int main(int argc, char** argv) {
  // Set before the application and the services exist, so paths they derive from these variables
  // fall in the temporary folder; declared first, it is also removed last.
  QTemporaryDir home;
  for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
    qputenv(name, home.path().toUtf8());
  // Lets the application start without a display, so the benchmark can reach its own check and
  // report the skip.
  if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
