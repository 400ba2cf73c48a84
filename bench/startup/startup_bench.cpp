// Start to first frame of the main window: start values, the database's first
// read (the artifact tag repair), the root application and the main layout,
// until the window has painted once. Measured with an empty library and with
// 100k clips.
// Run: build/default/bench/bench_startup_bench
// Everything lives in a temporary folder for the run only.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <map>

#include "core/database/korvel_database.h"
#include "core/platform/app_paths.h"
#include "core/platform/method_channel.h"
#include "core/platform/preference_store.h"
#include "core/state/provider_container.h"
#include "main.h"
#include "root_application.h"

using namespace korvel;

namespace {

template <class T>
void await(QFuture<T> future) {
  while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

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
  KorvelDatabase db({.path = path});
  await(db.transaction([clips](DatabaseConnection& c) {
    for (int i = 0; i < clips; ++i) {
      const QString id = QString("clip-%1").arg(i);
      c.execute("INSERT INTO clip_events (id, timestamp, event_type, content_type, payload, content_hash, tag) "
                "VALUES (?, ?, 'created', ?, ?, ?, ?)",
                {id, qint64{1600000000 + i}, i % 20 == 0 ? "file" : "text",
                 QString("note %1 about the garden and the harbour").arg(i), "hash-" + id,
                 i % 10 == 0 ? SqlValue(QString("#Note")) : SqlValue()});
    }
    return 0;
  }));
}

void BM_StartToFirstFrame(benchmark::State& state) {
  const int clips = static_cast<int>(state.range(0));
  prepareLibrary(clips);
  PreferenceStore::shared().setBool("korvel_first_run_boot", false);
  ChannelMessenger messenger;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    ProviderContainer container;
    std::unique_ptr<KorvelApp> app = startApplication(container, messenger, {"--testing-mode"});
    bool painted = false;
    QObject::connect(app->window(), &KorvelMainWindow::firstFrame, [&] { painted = true; });
    while (!painted) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    app.reset();
    container.dispose();
  }
  state.counters["clips"] = clips;
}
BENCHMARK(BM_StartToFirstFrame)->Arg(0)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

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
