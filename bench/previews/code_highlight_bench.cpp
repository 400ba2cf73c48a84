// Highlighting 100 000 characters of Python: the tokeniser's time on its own
// thread (request to result, the engine already loaded), and the UI thread's
// share: laying the spans over a shown code view and laying it out again.
// Run: build/default/bench/bench_code_highlight_bench

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextEdit>

#include "features/triage/domain/previews/code_highlighter.h"
#include "features/triage/presentation/widgets/previews/shared/highlighted_code.h"

using namespace korvel;

namespace {

QString pythonSource(qsizetype length) {
  const QString unit = QStringLiteral(
      "class Station:\n"
      "    \"\"\"A gauge on the river.\"\"\"\n"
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
  while (code.size() < length) code += unit;
  code.truncate(length);
  return code;
}

template <class Pred>
void spinUntil(Pred done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

HighlightedCode highlightNow(CodeHighlighter& highlighter, const QString& code) {
  QFuture<HighlightedCode> future = highlighter.highlight(code, QStringLiteral("python"), darkHighlightTheme());
  spinUntil([&] { return future.isFinished(); });
  return future.result();
}

void BM_HighlightOnTheHighlighterThread(benchmark::State& state) {
  CodeHighlighter highlighter;
  const QString code = pythonSource(100000);
  highlightNow(highlighter, QStringLiteral("x = 1"));  // loads the tokeniser
  qsizetype spans = 0;
  for (auto _ : state) spans = highlightNow(highlighter, code).spans.size();
  state.counters["spans"] = double(spans);
}

void BM_ApplyHighlightOnTheUiThread(benchmark::State& state) {
  CodeHighlighter highlighter;
  const QString code = pythonSource(100000);
  const HighlightedCode highlighted = highlightNow(highlighter, code);
  QTextEdit view;
  view.setLineWrapMode(QTextEdit::NoWrap);
  view.resize(600, 400);
  view.setPlainText(code);
  view.show();
  view.document()->size();  // laid out once as plain text
  for (auto _ : state) {
    applyHighlight(view.document(), highlighted);
    benchmark::DoNotOptimize(view.document()->size());  // laid out again with the formats
  }
}

}  // namespace

BENCHMARK(BM_HighlightOnTheHighlighterThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_ApplyHighlightOnTheUiThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
