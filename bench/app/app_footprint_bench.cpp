// What the application costs while the user does nothing, and what it holds.
//
//   Idle CPU: the real root application on the X display, with a 10k-clip
//   library, measured as this process's CPU time (/proc/self/stat, user +
//   system) over 60 s, in % of one core. CPU time counts only what the
//   application itself runs, so it holds on a machine busy with other work,
//   where wall-clock load figures do not.
//     hub_inactive       the review view (insight hub, nudge cards) shown, another program's window active
//     map_active         the history view's keyword map turning (78 words), the window active
//     map_active_selection  the same with one of its words selected
//     map_inactive       the same with another window active
//   First page: the real root application in this process, started on a
//   library of 0, 10k and 100k clips (a fresh copy each round, so SQLite starts
//   cold as at a real start), from its first frame until the history list
//   shows its first page (with no clips: until it knows the list is empty).
//   Target: within 50 ms.
//   Start footprint: the program `korvel` started as a user starts it, in a
//   private home, with 0, 100k and 1M clips: the time until its window shows,
//   then, 5 s later, resident and private memory (/proc/<pid>/smaps_rollup)
//   and how many of the large libraries loaded on first use (web engine,
//   media, PDF, text recognition, the OpenGL stack, the PDF export's qpdf,
//   the archive readers and the highlighter's script engine) are mapped.
//   Settled footprint: the same 60 s after the window shows, once the
//   history view's map has turned for a minute and start-up's background
//   work is done (anonymous memory too: what the process itself allocated).
//
// Run under an X server, e.g.
//   xvfb-run -a -s "-screen 0 1440x900x24" build/default/bench/bench_app_footprint_bench
// Targets: hub_inactive < 1 %, map_active <= 10 % at 78 words, the first page
// within 50 ms of the first frame at 100k clips, resident memory
// at most 80 MiB at 100k clips and flat to 1M. KORVEL_BENCH_LIBRARIES keeps the
// clip libraries between runs (bench/support/clip_library.h); KORVEL_BENCH_PROGRAM
// points the footprint cases at another build's `korvel`.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <functional>
#include <unistd.h>

#include "../support/clip_library.h"
#include "../support/event_loop.h"
#include "../support/in_process_app.h"
#include "../support/private_home.h"
#include "core/services/insight_services.h"
#include "core/platform/app_paths.h"
#include "core/platform/method_channel.h"
#include "core/platform/preference_store.h"
#include "core/state/clips_state.h"
#include "core/widgets/history_list_pane.h"
#include "core/state/app_state.h"
#include "core/providers/provider_container.h"
#include "core/state/halvex_dna_settings.h"
#include "features/history/presentation/widgets/history_map_backdrop.h"
#include "features/triage/presentation/widgets/context_map/context_visualization.h"
#include "features/triage/presentation/widgets/nudge_card.h"
#include "main.h"
#include "root_application.h"

using namespace korvel;

namespace {

constexpr int kIdleSeconds = 60;

using bench::cpuSeconds;
using bench::hasDisplay;
using bench::InProcessApp;
using bench::prepareHome;
using bench::runEventsFor;
using bench::runEventsUntil;
using bench::environmentFor;
using bench::rollupKb;
using bench::shownMap;

enum class MapCase { none, words, selection };

void measureIdle(benchmark::State& state, ViewType view, bool active, MapCase map = MapCase::none) {
  if (!hasDisplay()) {
    state.SkipWithError("needs an X display (run under xvfb-run)");
    return;
  }
  InProcessApp run;
  selectedViewProvider(run.container).select(view);
  if (map != MapCase::none) halvexDnaSettingsProvider(run.container).setGraphScale(HalvexGraphScale::large);
  // Let the first frames, the triage result and the map's layout settle.
  runEventsFor(8000);
  if (map != MapCase::none) {
    // The map shows once the library's themes are found (slower on a busy machine).
    runEventsUntil([&] { return shownMap(run) != nullptr; }, 120'000);
    if (map == MapCase::selection) {
      if (ContextVisualization* shown = shownMap(run)) toggleHistoryKeyword(run.container, shown->model().words.front().keyword);
    }
    runEventsFor(3000);
  }
  bool otherProgram = false;
  if (active)
    run.activateApp();
  else
    otherProgram = run.activateOther();
  runEventsFor(2000);
  for (auto _ : state) {
    const double before = cpuSeconds(QStringLiteral("/proc/self/stat"));
    QElapsedTimer wall;
    wall.start();
    runEventsFor(kIdleSeconds * 1000);
    const double used = cpuSeconds(QStringLiteral("/proc/self/stat")) - before;
    state.SetIterationTime(wall.nsecsElapsed() / 1e9);
    state.counters["cpu_percent"] = 100.0 * used / (wall.nsecsElapsed() / 1e9);
  }
  const ContextVisualization* shown = shownMap(run);
  state.counters["map_words"] = shown ? double(shown->model().words.size()) : 0;
  state.counters["map_selected"] = shown ? double(shown->currentSelection().size()) : 0;
  state.counters["nudge_cards"] = run.app->window()->findChildren<NudgeCard*>().size();
  state.counters["window_active"] = run.app->window()->isActiveWindow() ? 1 : 0;
  if (!active) state.counters["other_program"] = otherProgram ? 1 : 0;
}

void BM_IdleHubInactive(benchmark::State& state) { measureIdle(state, ViewType::triage, false); }
void BM_IdleMapActive(benchmark::State& state) { measureIdle(state, ViewType::clipboard, true, MapCase::words); }
void BM_IdleMapActiveSelection(benchmark::State& state) {
  measureIdle(state, ViewType::clipboard, true, MapCase::selection);
}
void BM_IdleMapInactive(benchmark::State& state) { measureIdle(state, ViewType::clipboard, false, MapCase::words); }

void BM_FirstPage(benchmark::State& state) {
  if (!hasDisplay()) {
    state.SkipWithError("needs an X display (run under xvfb-run)");
    return;
  }
  const int clips = int(state.range(0));
  if (clips > 0) bench::clipLibrary(clips);  // made before the clock starts
  const size_t pageRows = size_t(std::min(clips, 50));
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    qint64 frameAtNs = -1;
    qint64 pageAtNs = -1;
    std::function<bool()> pageShown;
    InProcessApp run(clips, [&](KorvelMainWindow* window) {
      QObject::connect(window, &KorvelMainWindow::firstFrame, [&] {
        frameAtNs = clock.nsecsElapsed();
        pageShown();  // a page that came before the frame shows in it
      });
    });
    pageShown = [&] {
      if (pageAtNs >= 0) return true;
      auto* list = run.app->window()->findChild<ClipboardHistoryList*>();
      const bool shown = frameAtNs >= 0 && list && clipsProvider(run.container).state().hasData() &&
                         list->shownResults().size() >= pageRows;
      if (shown) pageAtNs = clock.nsecsElapsed();
      return shown;
    };
    // Checked after every event, so the moment is not rounded to a poll.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] { pageShown(); });
    poll.start(0);
    const bool shown = runEventsUntil(pageShown, 20000);
    poll.stop();
    if (!shown) {
      state.SkipWithError("the first page did not show");
      return;
    }
    const double ms = (pageAtNs - frameAtNs) / 1e6;
    state.SetIterationTime(ms / 1e3);
    state.counters["frame_to_page_ms"] = ms;
    state.counters["start_to_frame_ms"] = frameAtNs / 1e6;
    runEventsFor(1000);  // let the boot after the first frame finish before the next round
  }
  state.counters["clips"] = clips;
}

// The heavy libraries that the window should start without.
int heavyLibrariesMapped(qint64 pid) {
  QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
  if (!maps.open(QIODevice::ReadOnly)) return -1;
  const QByteArray text = maps.readAll();
  int count = 0;
  for (const char* name : {"libQt6WebEngineCore", "libQt6Multimedia.", "libQt6Pdf.", "libtesseract", "libLLVM",
                           "swrast_dri", "libGLX_mesa", "libqpdf", "libzip.", "libarchive.", "libQt6Qml."})
    if (text.contains(name)) ++count;
  return count;
}

// The program started on `clips` clips, measured `settleMs` after its window shows.
void measureFootprint(benchmark::State& state, int settleMs) {
  if (!hasDisplay()) {
    state.SkipWithError("needs an X display (run under xvfb-run)");
    return;
  }
  const int clips = int(state.range(0));
  if (clips > 0) bench::clipLibrary(clips);  // made before the clock starts
  for (auto _ : state) {
    QTemporaryDir home;
    prepareHome(home, clips);
    QProcess korvel;
    korvel.setProcessEnvironment(environmentFor(home));
    // KORVEL_BENCH_PROGRAM: another build's program, to hold a change against.
    korvel.setProgram(qEnvironmentVariable("KORVEL_BENCH_PROGRAM", QStringLiteral(KORVEL_BINARY_DIR "/bin/korvel")));
    QElapsedTimer timer;
    timer.start();
    korvel.start();
    if (!korvel.waitForStarted(10000)) {
      state.SkipWithError("korvel did not start");
      return;
    }
    const qint64 pid = korvel.processId();
    // Ready: its window is mapped on the display.
    double readyMs = -1;
    while (timer.elapsed() < 30000 && readyMs < 0) {
      QProcess search;
      search.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(pid)});
      search.waitForFinished(2000);
      if (!search.readAllStandardOutput().trimmed().isEmpty()) readyMs = timer.nsecsElapsed() / 1e6;
    }
    state.SetIterationTime(std::max(readyMs, 0.0) / 1e3);
    runEventsFor(settleMs);
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    rollup.open(QIODevice::ReadOnly);
    const QByteArray numbers = rollup.readAll();
    state.counters["ready_ms"] = readyMs;
    state.counters["rss_mib"] = rollupKb(numbers, "Rss") / 1024.0;
    state.counters["private_mib"] = (rollupKb(numbers, "Private_Clean") + rollupKb(numbers, "Private_Dirty")) / 1024.0;
    state.counters["anonymous_mib"] = rollupKb(numbers, "Anonymous") / 1024.0;
    state.counters["heavy_libs"] = heavyLibrariesMapped(pid);
    ::kill(pid_t(pid), SIGTERM);
    if (!korvel.waitForFinished(10000)) korvel.kill();
    korvel.waitForFinished(5000);
  }
  state.counters["clips"] = clips;
}

void BM_StartFootprint(benchmark::State& state) { measureFootprint(state, 5000); }
void BM_SettledFootprint(benchmark::State& state) { measureFootprint(state, 60000); }

BENCHMARK(BM_IdleHubInactive)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_IdleMapActive)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_IdleMapActiveSelection)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_IdleMapInactive)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_FirstPage)
    ->Arg(0)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_StartFootprint)
    ->Arg(0)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_SettledFootprint)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
