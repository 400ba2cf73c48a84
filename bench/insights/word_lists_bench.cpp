// What every analysis reads first, the word lists (assets/lexicon/
// word_lists.json) and the code highlighter's syntax words: how long reading
// them takes, and what the UI thread feels of it at start, when the first
// clip analysis comes at once while workers read them. Counters: the time to
// the word lists and to both, the time to the first analysis's answer, and
// the UI thread's longest gap until then (ticks every millisecond).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

#include "../support/ui_gap.h"
#include "core/insights/local_analysis_bus.h"
#include "core/utils/stopword_lists.h"

namespace korvel {
namespace {

void BM_FirstAnalysisWhileTheWordListsAreRead(benchmark::State& state) {
  for (auto _ : state) {
    QObject context;
    bool answered = false;
    AnalyticalEnrichedResponse::localSignalStream().listen(&context, [&](const AnalyticalEnrichedResponse& r) {
      answered |= r.requestId == QLatin1String("first");
    });
    double worstGapMs = 0.0;
    bench::UiGapWatch watch(worstGapMs);
    QElapsedTimer sinceStart;
    sinceStart.start();
    double wordListsMs = 0.0;
    double readMs = 0.0;
    QFuture<void> reading = readAnalysisData();
    StopwordLists::ready().then(&context, [&] { wordListsMs = double(sinceStart.nsecsElapsed()) / 1e6; });
    reading.then(&context, [&] { readMs = double(sinceStart.nsecsElapsed()) / 1e6; });
    ProcessClipRequest{QStringLiteral("first"),
                       QStringLiteral("Pinch out the sideshoots on cordon tomatoes every few days, and stop the "
                                      "plants after five trusses in an unheated greenhouse."),
                       QStringLiteral("clip-1")}
        .sendLocalSignal();
    while (!answered || readMs == 0.0) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    state.counters["word_lists_read_ms"] = wordListsMs;
    state.counters["all_read_ms"] = readMs;
    state.counters["first_answer_ms"] = double(sinceStart.nsecsElapsed()) / 1e6;
    state.counters["ui_max_gap_ms"] = worstGapMs;
  }
}
// Once per process: they are read once.
BENCHMARK(BM_FirstAnalysisWhileTheWordListsAreRead)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvel

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  korvel::analysisBus();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
