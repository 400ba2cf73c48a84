// File text extraction through the dispatcher and the real engine: files per
// second for a mixed folder (PDF, DOCX, XLSX, text, image; documents on the
// heavy pool, one parse at a time), and the peak memory of extracting 1 GB
// text files (many lines, and one line without end).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <vector>

#include "core/engine_client/gravelock_engine_client.h"
#include "core/services/isolate_pool.h"
#include "core/utils/file_type_utils.h"
#include "features/ingestion/domain/services/file_extractor.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;

// Keeps this thread's event loop turning while it waits, so results delivered through that loop
// can arrive; a blocking wait would hold them back. For a void future it only waits.
template <class T>
T await(QFuture<T> future) {
  while (!future.isFinished()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!future.isFinished()) QThread::usleep(50);
  }
  if constexpr (!std::is_void_v<T>) return future.result();
}

// The highest resident memory this process has had so far, in kilobytes on Linux. It never falls,
// and it leaves out the engine, which is a process of its own.
long peakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Member order matters: the dispatcher is destroyed first, then the pools and the client it points
// to, and the folder with the files last.
struct Extraction {
  QTemporaryDir dir;
  std::unique_ptr<GravelockEngineClient> client;
  IsolatePool heavy{1, 30s};
  IsolatePool general{4, 12s};
  std::unique_ptr<FileExtractorDispatcher> dispatcher;

  Extraction() {
    EngineClientOptions options;
    options.supportDir = dir.filePath("support");
    options.resolveExecutable = [] { return QStringLiteral(KORVEL_BINARY_DIR "/bin/korvel-hub-engine"); };
    client = std::make_unique<GravelockEngineClient>(options);
    // The engine is started here, so its start-up falls outside the timed loops.
    await(client->ensureRunning());
    FileExtractorOptions extractor;
    GravelockEngineClient* engine = client.get();
    extractor.engineExtract = [engine](const QString& format, const QString& path) { return engine->extract(format, path); };
    extractor.heavyPool = &heavy;
    extractor.generalPool = &general;
    dispatcher = std::make_unique<FileExtractorDispatcher>(extractor);
  }
  // Runs before any member is destroyed, so the engine is shut down while its support folder still
  // exists.
  ~Extraction() { await(client->dispose()); }
};

// Copies five samples 20 times into one folder, then times the extraction of all 100 files in each
// iteration.
void BM_MixedFolder(benchmark::State& state) {
  Extraction extraction;
  const QString fixtures = QStringLiteral(KORVEL_SOURCE_DIR "/tests/fixtures/");
  struct Sample {
    QString source;
    QString subtype;
  };
  const QString text = extraction.dir.filePath("notes.txt");
  QFile notes(text);
  notes.open(QIODevice::WriteOnly);
  notes.write(QByteArray("Meeting notes on the quarterly plan and its open questions.\n").repeated(200));
  notes.close();
  const std::vector<Sample> samples = {
      {fixtures + "documents/two-pages.pdf", resolveFileSubtype("x.pdf")},
      {fixtures + "documents/document.docx", resolveFileSubtype("x.docx")},
      // Routed as a document so that the engine reads the workbook.
      {fixtures + "documents/workbook.xlsx", QStringLiteral("file_doc")},
      {text, resolveFileSubtype(text)},
      {fixtures + "recognition/invoice.png", resolveFileSubtype("x.png")},
  };
  // Twenty different files of each kind, so that no two share an id.
  std::vector<Sample> folder;
  for (int copy = 0; copy < 20; ++copy) {
    for (const Sample& sample : samples) {
      QFile source(sample.source);
      source.open(QIODevice::ReadOnly);
      QByteArray bytes = source.readAll();
      // Only the text copies change in content: copy 7 ends in "7". The others keep their bytes
      // and differ by path, such as "7-two-pages.pdf".
      if (sample.subtype == QLatin1String("file_text")) bytes += QByteArray::number(copy);
      const QString path = extraction.dir.filePath(QString::number(copy) + '-' + QFileInfo(sample.source).fileName());
      QFile target(path);
      target.open(QIODevice::WriteOnly);
      target.write(bytes);
      folder.push_back({path, sample.subtype});
    }
  }
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    std::vector<QFuture<std::optional<QString>>> running;
    // Every extraction is started before the first is awaited, so the pools can overlap their work
    // and the order of waiting does not limit it.
    for (const Sample& file : folder) running.push_back(extraction.dispatcher->extract(file.source, std::nullopt, file.subtype));
    int withText = 0;
    // A file that yields no text adds 0, so 100 means that every file was read.
    for (auto& future : running) withText += await(future).has_value() ? 1 : 0;
    // Taken by hand from the first request to the last result, and used as the iteration's time
    // because of UseManualTime.
    state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    state.counters["files_with_text"] = withText;
  }
  // The library multiplies this value by the iterations and divides by the total time: 100 files,
  // 3 iterations and 6 s give 50 files per second.
  state.counters["files_per_s"] =
      benchmark::Counter(double(folder.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MixedFolder)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// 1 GB on disk: the first megabyte written, the rest a hole that reads as
// NUL characters (valid UTF-8 without line breaks).
QString hugeFile(const QString& path, bool lines) {
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  // The line is 50 bytes, so 20000 of them make 1,000,000 bytes, just under the 1,048,576 that
  // left() allows, and the block ends on a whole line. The other kind fills the megabyte exactly,
  // without a break.
  const QByteArray block = lines ? QByteArray("A line of ordinary text in a very large log file.\n").repeated(20000)
                                 : QByteArray(1 << 20, 'x');
  file.write(block.left(1 << 20));
  file.resize(qint64(1) << 30);
  return path;
}

void BM_HugeTextFile(benchmark::State& state) {
  Extraction extraction;
  const bool lines = state.range(0) == 1;
  const QString path = hugeFile(extraction.dir.filePath("huge.txt"), lines);
  // Read after the engine has started and the file is written, so the growth counts only what
  // extraction adds above the peak reached by then.
  const long before = peakRssKb();
  for (auto _ : state) {
    const std::optional<QString> text = await(extraction.dispatcher->extract(path, std::nullopt, "file_text"));
    // Fewer than 50,000 characters fails the run, so an empty or early-ended read cannot pass as a
    // cheap one.
    if (!text || text->size() < 50000) state.SkipWithError("no text");
  }
  state.counters["peak_rss_mb"] = double(peakRssKb()) / 1024.0;
  // Kilobytes to megabytes: a peak 51,200 KB higher reports 50. Zero means the earlier peak was
  // not passed, not that no memory was used.
  state.counters["peak_rss_growth_mb"] = double(peakRssKb() - before) / 1024.0;
  state.SetLabel(lines ? "many lines" : "one line");
}
// The case with many lines runs first. The peak belongs to the whole process, so the second case
// starts from the one the first left.
BENCHMARK(BM_HugeTextFile)->Arg(1)->Arg(0)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvel

// Redirects the home and XDG folders before the application object is made. No widgets are used,
// so a core application is enough to give await its event loop.
int main(int argc, char** argv) {
  QTemporaryDir home;
  for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
    qputenv(name, home.path().toUtf8());
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
