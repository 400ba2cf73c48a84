// The time from opening a preview pane on a large file to its first paint
// of the file's content, and the peak memory it adds to the process: a
// 200 MB CSV table, a 55.7 MB notebook (plots as pictures in its outputs)
// and a 1 GB sparse log (lines, a hole of a gigabyte, lines); and the count
// of a log's lines that the log pane makes after its first paint, on the
// sparse log and on 200 MB of dense lines.
// Run: build/default/bench/bench_large_file_panes_bench
// The files are written to a temporary folder for the run (the log's hole
// takes no room on disk) and removed after it.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/providers/provider_container.h"
#include "features/triage/domain/previews/notebook_document.h"
#include "features/triage/domain/previews/preview_file_reading.h"
#include "features/triage/presentation/widgets/previews/data_table_preview.h"
#include "features/triage/presentation/widgets/previews/log_preview.h"
#include "features/triage/presentation/widgets/previews/notebook_cells.h"
#include "features/triage/presentation/widgets/previews/notebook_preview.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"

#include "../support/peak_memory.h"

using namespace korvel;
using bench::peakRiseMiB;
using bench::startPeak;

namespace {

QTemporaryDir& scratch() {
  static QTemporaryDir dir;
  return dir;
}

ClipEvent fileClip(const QString& path) {
  ClipEvent clip;
  clip.id = "bench";
  clip.contentType = "filePath";
  clip.payload = path;
  return clip;
}

// --- Files ----------------------------------------------------------------

const QString& csv200Mb() {
  static const QString path = [] {
    const QString csv = scratch().filePath(QStringLiteral("stations.csv"));
    QFile file(csv);
    file.open(QIODevice::WriteOnly);
    file.write("id,station,reading,unit,note\n");
    QByteArray block;
    for (int i = 0; block.size() < 4 * 1024 * 1024; ++i)
      block += QByteArray::number(i) + ",North pier," + QByteArray::number(i * 7 % 1000) + ".25,cm,calm sea\n";
    while (file.size() < 200LL * 1000 * 1000) file.write(block);
    return csv;
  }();
  return path;
}

// A notebook as data work leaves it: code cells with a plot each (a PNG in
// base64), a printed table, and an HTML frame; 55.7 MB in all.
const QString& notebook56Mb() {
  static const QString path = [] {
    const QString name = scratch().filePath(QStringLiteral("analysis.ipynb"));
    QFile file(name);
    file.open(QIODevice::WriteOnly);
    QByteArray picture;
    quint32 seed = 7;
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 110 * 1024; ++i) {
      seed = seed * 1664525u + 1013904223u;
      picture += alphabet[(seed >> 24) % 64];
    }
    QByteArray table;
    for (int r = 0; r < 40; ++r) table += "\"" + QByteArray::number(r) + "  North pier  " + QByteArray::number(r * 3) + "\\n\",";
    table.chop(1);
    constexpr qint64 kSize = 55700000;
    file.write(R"j({"metadata":{"kernelspec":{"display_name":"Python 3","language":"python","name":"python3"}},)j"
               R"j("nbformat":4,"nbformat_minor":5,"cells":[)j");
    for (int cell = 0; file.size() < kSize - 200000; ++cell) {
      QByteArray body = cell ? "," : "";
      body += R"j({"cell_type":"markdown","metadata":{},"source":["## Station )j" + QByteArray::number(cell) + R"j("]},)j";
      body += R"j({"cell_type":"code","execution_count":)j" + QByteArray::number(cell + 1) +
              R"j(,"metadata":{},"source":["df = readings[)j" + QByteArray::number(cell) +
              R"j(]\n","df.plot()"],"outputs":[{"output_type":"stream","name":"stdout","text":[)j" + table +
              R"j(]},{"output_type":"display_data","metadata":{},"data":{"image/png":")j" + picture +
              R"j(","text/plain":["<Figure size 640x480 with 1 Axes>"]}},{"output_type":"execute_result",)j"
              R"j("execution_count":)j" + QByteArray::number(cell + 1) +
              R"j(,"metadata":{},"data":{"text/html":["<div><table>)j" + picture.left(8000) +
              R"j(</table></div>"],"text/plain":["   station  reading\n0  North pier  112"]}}]})j";
      file.write(body);
    }
    file.write("]}");
    return name;
  }();
  return path;
}

const QString& sparseLog1Gb() {
  static const QString path = [] {
    const QString name = scratch().filePath(QStringLiteral("harbour.log"));
    QFile file(name);
    file.open(QIODevice::ReadWrite);
    QByteArray lines;
    for (int i = 0; i < 300; ++i)
      lines += "2024-05-01 06:" + QByteArray::number(10 + i % 50) + ":00 INFO reading " + QByteArray::number(i) + "\n";
    file.write(lines);
    file.resize(1024LL * 1024 * 1024);  // a hole up to a gigabyte
    file.seek(file.size());
    file.write(lines);
    return name;
  }();
  return path;
}

// --- Benchmarks -----------------------------------------------------------

// Opens the pane, waits until it has its content, opens its frame and paints it.
template <class Pane, class Make>
void firstPaint(benchmark::State& state, const QString& path, Make make) {
  double peak = 0;
  double firstPaintMs = 0;
  for (auto _ : state) {
    const qint64 start = startPeak();
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<Pane> pane = make(fileClip(path));
    pane->resize(760, 700);
    pane->show();
    while (pane->isLoading()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    pane->shell()->setOpen(true);
    benchmark::DoNotOptimize(pane->grab().cacheKey());
    firstPaintMs = double(clock.nsecsElapsed()) / 1e6;
    peak = peakRiseMiB(start);
  }
  state.counters["file_MB"] = double(QFileInfo(path).size()) / 1e6;
  state.counters["first_paint_ms"] = firstPaintMs;
  state.counters["peak_rise_MiB"] = peak;
}

void BM_FirstPaintOfA200MbCsv(benchmark::State& state) {
  firstPaint<DataTableArtifactPreview>(state, csv200Mb(),
                                       [](const ClipEvent& clip) { return std::make_unique<DataTableArtifactPreview>(clip); });
}

void BM_FirstPaintOfA56MbNotebook(benchmark::State& state) {
  static ProviderContainer container;
  firstPaint<NotebookArtifactPreview>(state, notebook56Mb(), [](const ClipEvent& clip) {
    return std::make_unique<NotebookArtifactPreview>(container, clip);
  });
}

// The notebook's read and parse alone, off the UI thread in the pane.
void BM_ParseA56MbNotebook(benchmark::State& state) {
  const QString& path = notebook56Mb();
  double peak = 0;
  qsizetype cells = 0;
  for (auto _ : state) {
    const qint64 start = startPeak();
    const NotebookResult result = parseNotebookBytes(readPreviewFileBytes(path));
    peak = peakRiseMiB(start);
    cells = result.totalCells.value_or(-1);
  }
  state.counters["cells"] = double(cells);
  state.counters["peak_rise_MiB"] = peak;
}

void BM_FirstPaintOfA1GbSparseLog(benchmark::State& state) {
  firstPaint<LogArtifactPreview>(state, sparseLog1Gb(),
                                 [](const ClipEvent& clip) { return std::make_unique<LogArtifactPreview>(clip); });
}

// The log pane's count of every line, made on a worker after the lines show.
void BM_CountLogLines(benchmark::State& state) {
  const bool sparse = state.range(0) == 0;
  const QString& path = sparse ? sparseLog1Gb() : csv200Mb();
  double peak = 0;
  qint64 lines = 0;
  for (auto _ : state) {
    const qint64 start = startPeak();
    lines = log_preview::countLogLines(path).value_or(-1);
    peak = peakRiseMiB(start);
  }
  state.SetLabel(sparse ? "1 GB sparse log" : "200 MB of dense lines");
  state.counters["lines"] = double(lines);
  state.counters["peak_rise_MiB"] = peak;
}

}  // namespace

BENCHMARK(BM_CountLogLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FirstPaintOfA200MbCsv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FirstPaintOfA56MbNotebook)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ParseA56MbNotebook)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FirstPaintOfA1GbSparseLog)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
