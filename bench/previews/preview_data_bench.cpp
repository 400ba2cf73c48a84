// The cost of a clip's preview data for a 300 KB text file and a 1 GB one
// (from holding the clip's data to its state: row, read, cut, classification),
// and the first paint of a text pane given 100 000 characters.
// Run: build/default/bench/bench_preview_data_bench
// Files live in a temporary folder for the run only; the 1 GB file is sparse.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>

#include <memory>

#include "core/database/korvel_database.h"
#include "core/providers/provider_container.h"
#include "features/triage/domain/previews/clip_preview_data.h"
#include "features/triage/presentation/widgets/previews/text_artifact_preview.h"

using namespace korvel;

namespace {

template <class Pred>
void spinUntil(Pred done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

QString makeFile(const QTemporaryDir& dir, qint64 size) {
  const QString path = dir.filePath(QStringLiteral("notes-%1.txt").arg(size));
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  if (size > 64 * 1024 * 1024) {
    file.resize(size);  // sparse: zeros that take no disk
  } else {
    const QByteArray line = "The quick brown fox jumps over the lazy dog, again and again.\n";
    QByteArray body;
    while (body.size() < size) body += line;
    file.write(body.left(size));
  }
  return path;
}

void BM_PreviewDataOfATextFile(benchmark::State& state) {
  const qint64 size = state.range(0);
  QTemporaryDir dir;
  qputenv("XDG_DATA_HOME", dir.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toUtf8());
  auto container = std::make_unique<ProviderContainer>();
  KorvelDatabase& db = dbProvider(*container);
  const QString path = makeFile(dir, size);
  QFuture<qint64> inserting = db.insert(ClipEventsCompanion::insert("bench", "created", "filePath", path, "h"));
  spinUntil([&] { return inserting.isFinished(); });

  qint64 characters = 0;
  for (auto _ : state) {
    std::shared_ptr<ClipPreviewData> data = clipPreviewDataProvider(*container).watch("bench");
    spinUntil([&] { return !data->state().isLoading(); });
    characters = (*data->state().value())->previewText->size();
    data.reset();
    QCoreApplication::processEvents();  // the released member goes
  }
  state.counters["preview_chars"] = double(characters);
  container.reset();
}

void BM_TextPaneFirstPaint(benchmark::State& state) {
  const QString text(100000, QLatin1Char('w'));
  ClipEvent clip;
  clip.id = "bench";
  clip.contentType = "text";
  for (auto _ : state) {
    TextArtifactPreview pane(text, clip);
    pane.resize(640, 300);
    // The first frame: built, laid out and painted before the reveal timer fires.
    const QPixmap frame = pane.grab();
    benchmark::DoNotOptimize(frame.cacheKey());
  }
}

}  // namespace

BENCHMARK(BM_PreviewDataOfATextFile)
    ->Arg(300 * 1000)
    ->Arg(1024LL * 1024 * 1024)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);
BENCHMARK(BM_TextPaneFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
