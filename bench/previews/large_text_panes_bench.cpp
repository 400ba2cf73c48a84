// Opening the text and code panes on a large file's text, as the preview
// section does: the pane is made, shown and opened, painted, and the events
// run until the code's highlighting has arrived (or twenty seconds passed;
// `highlighted` says which).
// `longest_stall_ms` is the longest the UI thread went without returning to
// its event loop on the way (the hitch a user feels); `total_ms` the whole.
// Run: build/default/bench/bench_large_text_panes_bench
// (the arguments are the text's size in MiB)

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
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

// Times each step the UI thread takes in one go.
class StallClock {
 public:
  template <class Step>
  void step(Step&& run) {
    QElapsedTimer clock;
    clock.start();
    run();
    longest_ = qMax(longest_, double(clock.nsecsElapsed()) / 1e6);
  }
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

void BM_OpenTextPane(benchmark::State& state) {
  const QString text = prose(state.range(0) * 1024 * 1024);
  double longest = 0, total = 0;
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
    // The rest of the text arrives after a short delay and fades in.
    stalls.runEventsUntil([] { return false; }, 600);
    stalls.step([&] { benchmark::DoNotOptimize(pane->grab().cacheKey()); });
    total = double(clock.nsecsElapsed()) / 1e6;
    longest = stalls.longest();
    stalls.step([&] { pane.reset(); });
  }
  state.counters["longest_stall_ms"] = longest;
  state.counters["total_ms"] = total;
}

}  // namespace

BENCHMARK(BM_OpenCodePane)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_OpenTextPane)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
