// Composing briefs of 3, 50 and 500 sections, and exporting a brief of 50
// sections to PDF through the export service (the writer program's run and
// the write to disk), with the UI thread's longest gap meanwhile.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <vector>

#include "../support/ui_gap.h"
#include "core/database/korvel_database.h"
#include "core/platform/desktop_files.h"
#include "features/brief_studio/data/brief_studio_repository.h"
#include "features/brief_studio/domain/services/brief_composer.h"
#include "features/brief_studio/domain/services/export_service.h"

namespace korvel {
namespace {

// Waits by running the event loop, so work that the future needs on this thread can still finish;
// a plain blocking wait would stall it. The second check skips the 50 µs sleep once the result is
// there. For void there is no value to return.
template <class T>
T await(QFuture<T> future) {
  while (!future.isFinished()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!future.isFinished()) QThread::usleep(50);
  }
  if constexpr (!std::is_void_v<T>) return future.result();
}

// The index decides the variety: section 5 gets the type of value 2 (5 % 3) and a PDF content type
// (5 % 5 == 0), section 6 type 0 and plain text. Both spellings of the placeholder occur, with and
// without inner spaces.
BriefSectionModel section(int i) {
  BriefSectionModel s;
  s.id = QString::number(i);
  s.type = static_cast<BriefSectionType>(i % 3);
  s.title = QStringLiteral("Section {{topic}} %1").arg(i);
  s.content = QStringLiteral("Paragraph %1 about {{ topic }} with a few sentences of reference text. ").arg(i).repeated(8);
  s.outlineOrder = i;
  s.metadata = OrderedJson{{"sourceKind", "clipboard"}, {"contentType", i % 5 == 0 ? "application/pdf" : "text"},
                           {"sourceLabel", "Browser"}, {"sourceUrl", "https://example.org/page"}};
  return s;
}

// Sections and options are built before the loop, so only the composing is timed.
void BM_Compose(benchmark::State& state) {
  std::vector<BriefSectionModel> sections;
  for (int i = 0; i < state.range(0); ++i) sections.push_back(section(i));
  BriefComposerOptions options;
  options.minifyContext = true;
  options.variableValues = {{"topic", "solar storage"}};
  for (auto _ : state) benchmark::DoNotOptimize(BriefComposer::compileDocument(BriefDocumentModel{}, sections, options));
}

void BM_ExportPdf(benchmark::State& state) {
  QTemporaryDir dir;
  // Set before the database and the service exist, so that folders looked up through these
  // variables lie in the temporary directory and not in the real home.
  qputenv("HOME", dir.path().toUtf8());
  qputenv("XDG_DATA_HOME", (dir.path() + "/data").toUtf8());
  QDir().mkpath(dir.path() + "/Desktop");
  KorvelDatabase db(DatabaseOptions{dir.path() + "/brief.sqlite"});
  BriefStudioRepository repository(db);
  const QString id = await(repository.createDocument());
  for (int i = 0; i < state.range(0); ++i) {
    const BriefSectionModel s = section(i);
    await(repository.createBlock(id, s.type, s.title, s.content, s.metadata, i));
  }
  ExportService service(db, systemDesktopFiles());
  double worstGapMs = 0.0;
  // One worst value is shared by all iterations, while each export gets its own watch.
  for (auto _ : state) {
    bench::UiGapWatch watch(worstGapMs);
    benchmark::DoNotOptimize(await(service.exportBriefToUserFolder(id, false, {})));
  }
  state.counters["ui_max_gap_ms"] = worstGapMs;
}

}  // namespace

BENCHMARK(BM_Compose)->Arg(3)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);
// Wall time, because waiting for work outside this thread hardly shows in its CPU time.
BENCHMARK(BM_ExportPdf)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace korvel

int main(int argc, char** argv) {
  // Must precede the application object, which picks its platform plugin when constructed;
  // offscreen needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
