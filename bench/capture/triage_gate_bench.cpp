// The triage gate against the largest candidate set it meets: 500 recent
// clips of about 50 KB each, the payload itself 50 KB.
#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <QStringList>

#include <vector>

#include "features/triage/domain/triage_gate.h"

namespace {

// Words come from one vocabulary of 5000, built on the first call from its own fixed seed, so the
// payload and all candidates share words whichever generator is passed in. The loop overshoots by
// at most 10 characters (a 10-letter word plus a space begun one short of the length), which the
// 16 spare characters in the reserve cover.
QString randomText(QRandomGenerator& random, int approximateLength) {
  static const QStringList vocabulary = [] {
    QStringList words;
    QRandomGenerator seed(7);
    for (int i = 0; i < 5000; ++i) {
      QString word;
      const int length = 3 + int(seed.bounded(8));
      for (int j = 0; j < length; ++j) word += QChar('a' + int(seed.bounded(26)));
      words << word;
    }
    return words;
  }();
  QString text;
  text.reserve(approximateLength + 16);
  while (text.size() < approximateLength) {
    text += vocabulary[int(random.bounded(vocabulary.size()))];
    text += QLatin1Char(' ');
  }
  return text;
}

void BM_TriageGateWith500Candidates(benchmark::State& state) {
  QRandomGenerator random(42);
  std::vector<korvel::RecentClipSnapshot> candidates;
  for (int i = 0; i < 500; ++i) candidates.push_back({QString::number(i), randomText(random, 50 * 1024)});
  const QString payload = randomText(random, 50 * 1024);
  const korvel::TriageConfig config;
  for (auto _ : state) {
    benchmark::DoNotOptimize(korvel::TriageGate::evaluateNow(payload, candidates, config));
  }
  // Counts each candidate as an item, so the reported rate is candidates per second, not gate
  // calls.
  state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_TriageGateWith500Candidates)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
