// The data previews on large files: counting the rows of a 1 GB CSV file,
// reading a 50 MB XLSX workbook, and opening a log pane on a 1 GB log, each
// with its time and the peak memory it added to the process.
// Run: build/default/bench/bench_data_previews_bench
// The files are written to a temporary folder for the run (about 1.1 GB on
// disk; the log is a second name of the CSV file).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include "features/triage/domain/previews/data_table_parsing.h"
#include "features/triage/domain/previews/spreadsheet_parsing.h"

#include "features/triage/presentation/widgets/previews/log_preview.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"

#include "../../tests/support/zip_builder.h"
#include "../support/peak_memory.h"

using namespace korvel;
using bench::peakRiseMiB;
using bench::startPeak;
using test::zipOf;

namespace {

// --- Files ----------------------------------------------------------------

QTemporaryDir& scratch() {
  // Made on the first call and destroyed at normal exit, when QTemporaryDir deletes the folder and
  // the files in it.
  static QTemporaryDir dir;
  return dir;
}

// A CSV file of `bytes` bytes with rows of a few fields, and its second name `*.log`.
const QString& bigCsv() {
  // The lambda runs once, on the first call, so the file is written a single time and later calls
  // only return its path.
  static const QString path = [] {
    const QString csv = scratch().filePath(QStringLiteral("big.csv"));
    QFile file(csv);
    file.open(QIODevice::WriteOnly);
    // This is a floor, not an exact size: whole blocks are written until it is reached, so the
    // file can end up to one block (a little over 4 MiB) beyond it.
    constexpr qint64 kSize = 1024LL * 1024 * 1024;
    file.write("id,name,city,amount,note\n");
    QByteArray block;
    // The block ends on a whole row, so repeating it never splits one. The ids start again at 0 in
    // each copy.
    for (int i = 0; block.size() < 4 * 1024 * 1024; ++i)
      block += QByteArray::number(i) + ",Ada Lovelace,London," + QByteArray::number(i * 7 % 1000) +
               ".25,INFO request served in 12 ms\n";
    while (file.size() < kSize) file.write(block);
    // Closing flushes the rows before the second name is made. That name is a hard link, so a
    // write through either name would change both.
    file.close();
    ::link(QFile::encodeName(csv).constData(), QFile::encodeName(scratch().filePath("big.log")).constData());
    return csv;
  }();
  return path;
}

// --- A workbook of about 50 MB ---------------------------------------------

const QByteArray& bigWorkbook() {
  static const QByteArray bytes = [] {
    const QByteArray ns = "http://schemas.openxmlformats.org/";
    QByteArray strings = "<sst xmlns=\"" + ns + "spreadsheetml/2006/main\">";
    // The cells in columns B and G hold indexes 0 to 4999 into this list, so its length must match
    // the `seed % 5000` below.
    for (int i = 0; i < 5000; ++i) strings += "<si><t>label " + QByteArray::number(i) + "</t></si>";
    strings += "</sst>";
    QByteArray sheet = "<worksheet xmlns=\"" + ns + "spreadsheetml/2006/main\"><sheetData>";
    // Rows of numbers, texts and shared strings; about 50 MB once deflated.
    quint32 seed = 42;
    for (int r = 1; r <= 650000; ++r) {
      const QByteArray row = QByteArray::number(r);
      sheet += "<row r=\"" + row + "\">";
      for (const char* column : {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}) {
        // Unsigned arithmetic wraps, and the fixed seed gives the same workbook on every run. The
        // first step gives 1083814273, so A1 holds 14273.2 (remainders by 100000 and 97).
        seed = seed * 1664525u + 1013904223u;
        const QByteArray ref = QByteArray(column) + row;
        if (column[0] == 'B' || column[0] == 'G') {
          // With `t="s"` the value is an index into the shared strings, not a number to show.
          sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(seed % 5000) + "</v></c>";
        } else {
          sheet += "<c r=\"" + ref + "\"><v>" + QByteArray::number(seed % 100000) + "." +
                   QByteArray::number(seed % 97) + "</v></c>";
        }
      }
      sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    const QByteArray rel = ns + "officeDocument/2006/relationships";
    // The parts are found by following relationships: the root one leads to the workbook, whose
    // sheet names r1, which leads to sheet1.xml; r2 leads to the shared strings. Ids and targets
    // must change together.
    return zipOf({
        {"_rels/.rels", "<Relationships xmlns=\"" + ns + "package/2006/relationships\"><Relationship Id=\"r1\" Type=\"" +
                            rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns=\"" + ns + "spreadsheetml/2006/main\" xmlns:r=\"" + rel +
                                "\"><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"r1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", "<Relationships xmlns=\"" + ns + "package/2006/relationships\">"
                                       "<Relationship Id=\"r1\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                                       "<Relationship Id=\"r2\" Type=\"" + rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                                       "</Relationships>"},
        {"xl/sharedStrings.xml", strings},
        {"xl/worksheets/sheet1.xml", sheet},
    });
  }();
  return bytes;
}

// --- Benchmarks -----------------------------------------------------------

void BM_CountRowsOfA1GbCsv(benchmark::State& state) {
  // Fetched before the loop, so writing the file is not timed.
  const QString& path = bigCsv();
  double peak = 0;
  qint64 total = 0;
  for (auto _ : state) {
    const qint64 start = startPeak();
    const data_table::DataTableResult result = data_table::loadDataTable(path);
    // Overwritten on each pass: the counter reports the last iteration, not the highest.
    peak = peakRiseMiB(start);
    // A count of -1 means the loader gave no total.
    total = result.totalRows.value_or(-1);
  }
  state.counters["rows"] = double(total);
  state.counters["peak_rise_MiB"] = peak;
}

void BM_ReadA50MbXlsx(benchmark::State& state) {
  const QByteArray& bytes = bigWorkbook();
  double peak = 0;
  qint64 total = 0;
  for (auto _ : state) {
    const qint64 start = startPeak();
    const QList<spreadsheet::SheetData> sheets = spreadsheet::parseXlsx(bytes);
    peak = peakRiseMiB(start);
    // Only the first sheet is counted, and -1 means that no sheet was read.
    total = sheets.isEmpty() ? -1 : sheets.first().totalRows;
  }
  state.counters["file_MB"] = double(bytes.size()) / 1e6;
  state.counters["rows"] = double(total);
  state.counters["peak_rise_MiB"] = peak;
}

void BM_OpenALogPaneOnA1GbLog(benchmark::State& state) {
  // Called for its side effect: it creates big.log, which the clip names below.
  bigCsv();
  ClipEvent clip;
  clip.id = "bench";
  clip.contentType = "filePath";
  clip.payload = scratch().filePath("big.log");
  double peak = 0;
  for (auto _ : state) {
    const qint64 start = startPeak();
    LogArtifactPreview pane(clip);
    // No event loop is running here, so the wait below pumps events by hand, up to 5 ms a turn,
    // until loading ends. It has no time limit.
    pane.resize(720, 600);
    while (pane.isLoading()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    pane.shell()->setOpen(true);
    // The pane is never shown; `grab` makes it paint into a pixmap. Using the key keeps the result
    // from being optimized away.
    benchmark::DoNotOptimize(pane.grab().cacheKey());
    peak = peakRiseMiB(start);
  }
  state.counters["peak_rise_MiB"] = peak;
}

}  // namespace

// Wall-clock time also covers work on other threads, which the main thread's processor time would
// miss.
BENCHMARK(BM_CountRowsOfA1GbCsv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ReadA50MbXlsx)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OpenALogPaneOnA1GbLog)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

int main(int argc, char** argv) {
  // Must come before QApplication, which picks the platform plugin as it is constructed. A value
  // already set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt removes the arguments it knows from `argv` first, and the benchmark library then parses the
  // rest.
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
