// A copied or picked list of files through the Ingestion Monitor, as the
// clipboard service and "Import Content" run it: every file through the real
// ingest into a real database, with its bookmark and the batch's record,
// while the monitor shows each one. Reports files per second, the longest
// time the UI thread could not answer (a 1 ms timer measures the gaps) and
// how many files reached the database. The arguments are the number of
// files (2,002: a folder selected whole in the file dialog) and their kind.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>

#include "core/database/korvel_database.h"
#include "core/platform/preference_store.h"
#include "core/services/isolate_pool.h"
#include "core/services/pipeline_activity.h"
#include "core/services/security_bookmarks.h"
#include "core/utils/workload_queue.h"
#include "features/ingestion/data/repositories/clip_repository.h"
#include "features/ingestion/domain/services/content_hash_registry.h"
#include "features/ingestion/domain/services/import_service.h"
#include "features/ingestion/domain/usecases/ingest_clip.h"
#include "features/ingestion/presentation/widgets/import_progress_dialog.h"

namespace korvel {
namespace {

template <class T>
T await(QFuture<T> future) {
  while (!future.isFinished()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!future.isFinished()) QThread::usleep(50);
  }
  if constexpr (!std::is_void_v<T>) return future.result();
}

void BM_CopiedFilesThroughTheMonitor(benchmark::State& state) {
  const int count = int(state.range(0));
  const bool pictures = state.range(1) == 1;
  QTemporaryDir dir;
  QList<ImportJob> jobs;
  for (int i = 0; i < count; ++i) {
    if (pictures) {
      // Blocks of greys of their own: every picture is checked against the
      // ones stored before it and is like none of them.
      QRandomGenerator random(quint32(i) + 1);
      int greys[8][8];
      for (auto& row : greys)
        for (int& grey : row) grey = int(random.bounded(256));
      QImage image(64, 64, QImage::Format_RGB32);
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) image.setPixel(x, y, qRgb(greys[y / 8][x / 8], greys[y / 8][x / 8], 128));
      const QString path = dir.filePath(QStringLiteral("picture-%1.png").arg(i));
      image.save(path, "PNG");
      jobs << ImportJob{path, std::nullopt};
      continue;
    }
    QFile file(dir.filePath(QStringLiteral("file-%1.txt").arg(i)));
    file.open(QIODevice::WriteOnly);
    file.write(QStringLiteral("notes of file %1\nwith a second line\n").arg(i).toUtf8());
    jobs << ImportJob{file.fileName(), std::nullopt};
  }

  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir data;
    DatabaseOptions options;
    options.path = data.path() + "/bench.sqlite";
    KorvelDatabase db(options);
    ClipRepository repository(db);
    IsolatePool pool(2, std::chrono::seconds(10));
    TriageGate gate(pool, TriageConfig{});
    PreferenceStore store(data.path() + "/preferences.json");
    ContentHashRegistry registry(store);
    PipelineActivityNotifier activity;
    WorkloadQueue queue;
    IngestClipUseCase useCase(IngestDependencies{&repository, &db, &gate, &registry, &activity, &queue, nullptr});
    ImportService::Dependencies deps;
    deps.ingest = [&](const QString& content, std::optional<QString> bookmark) {
      return useCase.execute(content, std::move(bookmark));
    };
    deps.addToFolder = [](const QString&, qint64) { return QtFuture::makeReadyFuture(); };
    deps.createBookmark = [](const QString& path) { return LocalBookmarkService().createBookmark(path); };
    deps.journalFolder = data.path() + "/imports";
    ImportService service(deps);
    await(db.select<ClipEventsTable>());  // the database is open before the clock starts

    QElapsedTimer sinceTick;
    qint64 longestGapMs = 0;
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
      longestGapMs = std::max(longestGapMs, sinceTick.restart());
    });
    state.ResumeTiming();

    QElapsedTimer clock;
    clock.start();
    sinceTick.start();
    probe.start();
    const std::optional<ImportBatchResult> result =
        await(ImportProgressDialog::show(nullptr, service, jobs, /*autoClose=*/true));
    probe.stop();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;

    state.PauseTiming();
    const auto stored = await(db.select<ClipEventsTable>());
    state.counters["files_per_s"] = double(count) / seconds;
    state.counters["longest_ui_stall_ms"] = double(longestGapMs);
    state.counters["stored"] = double(stored.size());
    state.counters["imported"] = result ? double(result->imported) : 0.0;
    db.close();
    state.ResumeTiming();
  }
}
// {files, kind}: kind 0 is text files, 1 pictures; a per-file cost that
// grows with the library shows as fewer files per second at 2,002 than at 500.
BENCHMARK(BM_CopiedFilesThroughTheMonitor)
    ->ArgNames({"files", "pictures"})
    ->Args({1000, 0})
    ->Args({2002, 0})
    ->Args({500, 1})
    ->Args({2002, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace korvel

int main(int argc, char** argv) {
  QTemporaryDir home;
  for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
    qputenv(name, home.path().toUtf8());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
