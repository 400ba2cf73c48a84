// Extractive summaries of long article text: 50,000 units (one pass) and
// 1 MB (windows, then a pass over thousands of joined window sentences).
// Counter: the peak resident memory growth of a run.
#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>

#include "peak_rss.h"
#include "core/services/summarizer_engine.h"

namespace {

// Both generators have fixed seeds, so a given length yields the same text on every call and
// timings stay comparable between runs.
QString articleText(qsizetype length) {
  static const QStringList vocabulary = [] {
    QStringList words;
    QRandomGenerator seed(3);
    for (int i = 0; i < 6000; ++i) {
      QString word;
      // bounded(8) gives 0 to 7, so words have 3 to 10 letters.
      const int letters = 3 + int(seed.bounded(8));
      for (int j = 0; j < letters; ++j) word += QChar('a' + int(seed.bounded(26)));
      words << word;
    }
    return words;
  }();
  QRandomGenerator random(11);
  QString text;
  text.reserve(length + 200);
  while (text.size() < length) {
    // Sentences have 6 to 30 words; about one in eight ends with a question mark and a line break,
    // the others with a full stop and a space.
    const int words = 6 + int(random.bounded(25));
    QStringList sentence;
    for (int i = 0; i < words; ++i) sentence << vocabulary[int(random.bounded(vocabulary.size()))];
    sentence[0][0] = sentence[0][0].toUpper();
    text += sentence.join(u' ') + (random.bounded(8) == 0 ? QStringLiteral("?\n") : QStringLiteral(". "));
  }
  // The loop stops only after a whole sentence has reached the length, so the surplus is cut off,
  // often mid-sentence.
  text.truncate(length);
  return text;
}

void BM_Summarize(benchmark::State& state) {
  const QString text = articleText(state.range(0));
  const korvel::SummarizerEngine engine;
  long worstGrowthKb = 0;
  for (auto _ : state) {
    // Without the reset, the peak of an earlier iteration would be in the base and hide this one's
    // growth.
    korvel::bench::resetPeakRss();
    const long base = korvel::bench::peakRssKb();
    benchmark::DoNotOptimize(engine.summarize(text));
    worstGrowthKb = std::max(worstGrowthKb, korvel::bench::peakRssKb() - base);
  }
  state.counters["peak_rss_growth_mb"] = double(worstGrowthKb) / 1024.0;
  // A QString unit takes two bytes, so 50,000 units count as 100,000 bytes per iteration.
  state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_Summarize)->Arg(50'000)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
