// Opening the text and code panes on a large file's text, as the preview
// section does: the pane is made, shown and opened, painted, and the events
// run until the code's highlighting has arrived (or twenty seconds passed;
// `highlighted` says which).
// `longest_stall_ms` is the longest the UI thread went without returning to
// its event loop on the way (the hitch a user feels); `total_ms` the whole.
// The text pane also prints its longest stall against its target.
// Run: build/default/bench/bench_large_text_panes_bench
// (the arguments are the text's size in MiB)

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>

#include "core/providers/provider_container.h"
#include "features/triage/presentation/widgets/previews/code_artifact_preview.h"
#include "features/triage/presentation/widgets/previews/code_preview.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/shared/code_render_surface.h"
#include "features/triage/presentation/widgets/previews/shared/markdown_view.h"
#include "features/triage/presentation/widgets/previews/text_artifact_preview.h"

#include "../support/peak_memory.h"

using namespace korvel;
using bench::peakRiseMiB;
using bench::startPeak;

namespace {

QString pythonSource(qsizetype length) {
  const QString unit = QStringLiteral(
      "class Station:\n"
      "    \"\"\"A gauge on the river, read every ten minutes.\"\"\"\n"
      "\n"
      "    def __init__(self, name: str, level: float = 0.0):\n"
      "        self.name = name  # shown in reports\n"
      "        self.level = level\n"
      "\n"
      "    def rise(self, by: float) -> float:\n"
      "        if by < 0:\n"
      "            raise ValueError(f\"cannot rise by {by}\")\n"
      "        self.level += by * 1.5\n"
      "        return self.level\n\n");
  QString code;
  code.reserve(length + unit.size());
  while (code.size() < length) code += unit;
  code.truncate(length);
  return code;
}

QString prose(qsizetype length) {
  const QString unit = QStringLiteral(
      "The river rose overnight and the gauge at the north pier read higher than on any morning this spring; "
      "the ferry kept to its timetable, and the harbour office posted the readings at seven.\n\n");
  QString text;
  text.reserve(length + unit.size());
  while (text.size() < length) text += unit;
  text.truncate(length);
  return text;
}

// The processor time the calling thread has used, in milliseconds.
double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Times each step the UI thread takes in one go: on the clock, and in the
// processor time the thread used (what the step costs on a machine that is
// not busy with other work).
class StallClock {
 public:
  template <class Step>
  void step(Step&& run) {
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = threadCpuMs();
    run();
    longest_ = qMax(longest_, double(clock.nsecsElapsed()) / 1e6);
    longestCpu_ = qMax(longestCpu_, threadCpuMs() - cpuBefore);
  }
  double longestCpu() const { return longestCpu_; }
  // Runs events, one batch at a time, until `done` holds or `timeoutMs` passed.
  template <class Done>
  void runEventsUntil(Done done, int timeoutMs) {
    QElapsedTimer total;
    total.start();
    while (!done() && total.elapsed() < timeoutMs)
      step([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); });
  }
  double longest() const { return longest_; }

 private:
  double longest_ = 0;
  double longestCpu_ = 0;
};

ClipEvent fileClip() {
  ClipEvent clip;
  clip.id = "bench";
  clip.contentType = "filePath";
  clip.payload = "/tmp/stations.py";
  return clip;
}

void BM_OpenCodePane(benchmark::State& state) {
  static ProviderContainer container;
  const QString code = pythonSource(state.range(0) * 1024 * 1024);
  double longest = 0, total = 0, peak = 0;
  bool highlighted = false;
  for (auto _ : state) {
    const qint64 start = startPeak();
    QElapsedTimer clock;
    clock.start();
    StallClock stalls;
    std::unique_ptr<ExecutedCodePreview> pane;
    stalls.step([&] { pane = std::make_unique<ExecutedCodePreview>(container, code, QStringLiteral("python"), false); });
    stalls.step([&] {
      pane->resize(900, 800);
      pane->show();
    });
    stalls.step([&] { pane->shell()->setOpen(true); });
    stalls.step([&] { benchmark::DoNotOptimize(pane->grab().cacheKey()); });
    stalls.runEventsUntil([&] { return pane->sourcePanel() && pane->sourcePanel()->isHighlightReady(); }, 20000);
    highlighted = pane->sourcePanel() && pane->sourcePanel()->isHighlightReady();
    stalls.step([&] { benchmark::DoNotOptimize(pane->grab().cacheKey()); });
    total = double(clock.nsecsElapsed()) / 1e6;
    longest = stalls.longest();
    peak = peakRiseMiB(start);
    stalls.step([&] { pane.reset(); });
  }
  state.counters["longest_stall_ms"] = longest;
  state.counters["total_ms"] = total;
  state.counters["highlighted"] = highlighted ? 1 : 0;
  state.counters["peak_rise_MiB"] = peak;
}

// A text of one line (a minified file, a long log line), words and all.
QString oneLine(qsizetype length) {
  QString text = prose(length);
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return text;
}

// The text pane on `MiB` of prose (0) or of one line (1): made, shown,
// painted, its rest let in, then made narrower (the text laid out again) and
// scrolled to the end. No step may hold the UI thread 100 ms or more.
void BM_OpenTextPane(benchmark::State& state) {
  const bool singleLine = state.range(1) == 1;
  const qsizetype length = state.range(0) * 1024 * 1024;
  const QString text = singleLine ? oneLine(length) : prose(length);
  double longest = 0, total = 0, resized = 0, longestCpu = 0;
  bool whole = false;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    StallClock stalls;
    std::unique_ptr<TextArtifactPreview> pane;
    stalls.step([&] { pane = std::make_unique<TextArtifactPreview>(text, fileClip()); });
    stalls.step([&] {
      pane->resize(900, 300);
      pane->show();
    });
    stalls.step([&] { benchmark::DoNotOptimize(pane->grab().cacheKey()); });
    // The rest of the text arrives after a short delay, fades in and comes in whole.
    stalls.runEventsUntil([&] { return pane->isRevealed() && pane->restOpacity() == 1.0; }, 2000);
    stalls.runEventsUntil([&] { return pane->textView()->document()->characterCount() > text.size(); }, 30000);
    whole = pane->textView()->document()->characterCount() > text.size();
    stalls.step([&] { benchmark::DoNotOptimize(pane->grab().cacheKey()); });
    total = double(clock.nsecsElapsed()) / 1e6;
    StallClock narrower;
    narrower.step([&] { pane->resize(700, 300); });
    narrower.runEventsUntil([] { return false; }, 1500);
    narrower.step([&] { pane->textView()->verticalScrollBar()->setValue(pane->textView()->verticalScrollBar()->maximum()); });
    narrower.step([&] { benchmark::DoNotOptimize(pane->grab().cacheKey()); });
    narrower.runEventsUntil([] { return false; }, 500);
    resized = narrower.longest();
    longest = std::max(stalls.longest(), resized);
    longestCpu = std::max(stalls.longestCpu(), narrower.longestCpu());
    stalls.step([&] { pane.reset(); });
  }
  std::fprintf(stderr,
               "text pane, %lld MiB of %s: longest stall %.0f ms (on a change of width %.0f ms), "
               "of the UI thread's processor time %.0f ms%s (target: under 100 ms)\n",
               static_cast<long long>(state.range(0)), singleLine ? "one line" : "prose", longest, resized,
               longestCpu, whole ? "" : ", the text did not come in whole");
  state.counters["longest_stall_ms"] = longest;
  state.counters["resize_stall_ms"] = resized;
  state.counters["longest_stall_cpu_ms"] = longestCpu;
  state.counters["total_ms"] = total;
  state.counters["whole"] = whole ? 1 : 0;
}

}  // namespace

BENCHMARK(BM_OpenCodePane)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_OpenTextPane)->Args({1, 0})->Args({1, 1})->Args({4, 0})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
