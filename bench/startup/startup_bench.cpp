// Start to first frame of the main window: start values, the database's first
// read (the artifact tag repair), the root application and the main layout,
// until the window has painted once. Measured with libraries of 200, 10k and
// 100k clips (bench/support/clip_library.h). Each round starts a fresh
// process state as far as the application holds any: a new container, a new
// database object, the fonts the first frame draws.
// Run: build/default/bench/bench_startup_bench
// Everything lives in a temporary folder for the run only.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <vector>

#include "../support/clip_library.h"
#include "core/database/korvel_database.h"
#include "core/platform/app_paths.h"
#include "core/platform/method_channel.h"
#include "core/platform/preference_store.h"
#include "core/providers/provider_container.h"
#include "core/theme/korvel_fonts.h"
#include "main.h"
#include "root_application.h"

using namespace korvel;

namespace {

// Points the application data folder at a fresh place holding `clips` clips.
void prepareLibrary(int clips) {
  static std::map<int, QString> roots;
  static std::vector<std::unique_ptr<QTemporaryDir>> dirs;
  if (!roots.count(clips)) {
    dirs.push_back(std::make_unique<QTemporaryDir>());
    roots[clips] = dirs.back()->path();
  }
  qputenv("XDG_DATA_HOME", roots[clips].toUtf8());
  const QString path = AppPaths::appDataDir() + "/korvel_event_log.sqlite";
  if (clips == 0 || QFile::exists(path)) return;
  QDir().mkpath(AppPaths::appDataDir());
  bench::createLibrary(path);
  bench::appendClips(path, 0, clips);
}

// `allFonts`: register every bundled font first, as start-up did before the
// fonts were registered on first use.
// One start, until the first frame has painted; its duration in milliseconds.
double startOnce(ChannelMessenger& messenger, bool allFonts) {
  forgetBundledFonts();  // as in a new process
  QElapsedTimer timer;
  timer.start();
  if (allFonts) ensureBundledFonts();
  ProviderContainer container;
  std::unique_ptr<KorvelApp> app = startApplication(container, messenger, {"--testing-mode"});
  bool painted = false;
  QObject::connect(app->window(), &KorvelMainWindow::firstFrame, [&] { painted = true; });
  while (!painted) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  const double ms = timer.nsecsElapsed() / 1e6;
  app.reset();
  container.dispose();
  return ms;
}

void startToFirstFrame(benchmark::State& state, bool allFonts) {
  const int clips = static_cast<int>(state.range(0));
  prepareLibrary(clips);
  PreferenceStore::shared().setBool("korvel_first_run_boot", false);
  ChannelMessenger messenger;
  // A first, untimed start loads what a process loads once whatever it starts
  // (plugins, the platform's own fonts) and warms the file's pages.
  startOnce(messenger, allFonts);
  std::vector<double> millis;
  for (auto _ : state) {
    millis.push_back(startOnce(messenger, allFonts));
    state.SetIterationTime(millis.back() / 1e3);
  }
  std::sort(millis.begin(), millis.end());
  state.counters["clips"] = clips;
  state.counters["p50_ms"] = millis[millis.size() / 2];
}

// Registering the bundled fonts alone: every file (the start-up before), or
// the families of the default theme's first frame (Space Grotesk, Inter).
void BM_RegisterFonts(benchmark::State& state) {
  const bool all = state.range(0) != 0;
  for (auto _ : state) {
    forgetBundledFonts();
    QElapsedTimer timer;
    timer.start();
    if (all) {
      ensureBundledFonts();
    } else {
      ensureBundledFamilies({QStringLiteral("Space Grotesk"), QStringLiteral("Inter")});
    }
    state.SetIterationTime(timer.nsecsElapsed() / 1e9);
  }
  state.SetLabel(all ? "every bundled file" : "the first frame's families");
}

void BM_StartToFirstFrame(benchmark::State& state) { startToFirstFrame(state, false); }
void BM_StartToFirstFrameAllFonts(benchmark::State& state) { startToFirstFrame(state, true); }

BENCHMARK(BM_RegisterFonts)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_StartToFirstFrame)
    ->Arg(200)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_StartToFirstFrameAllFonts)
    ->Arg(200)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home;
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"}) {
    const QString dir = home.path() + "/" + name;
    QDir().mkpath(dir);
    qputenv(name, dir.toUtf8());
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PreferenceStore::resetShared();
  return 0;
}
