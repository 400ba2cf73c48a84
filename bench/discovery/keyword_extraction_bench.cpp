// The discovery controller's keyword count over the most it reads: the 50
// newest clips, here each with 200 KB of article text (words of a skewed
// made-up vocabulary with punctuation, accents and line breaks among them).
// It runs on a worker thread, so this is how long "Analyze Graph" waits
// before its suggestions appear.
#include <benchmark/benchmark.h>

#include <QStringList>

#include <random>
#include <vector>

#include "features/triage/presentation/providers/discovery_provider.h"

namespace korvel {
namespace {

std::vector<ClipEvent> fiftyLongClips() {
  std::mt19937 random(11);
  QStringList vocabulary;
  std::uniform_int_distribution<int> letter(0, 25);
  std::uniform_int_distribution<int> length(2, 11);
  for (int i = 0; i < 20000; ++i) {
    QString word;
    const int n = length(random);
    for (int j = 0; j < n; ++j) word += QChar('a' + letter(random));
    vocabulary << word;
  }
  vocabulary << QString::fromUtf8("Übersicht") << QString::fromUtf8("café") << "don't" << "e-mail";
  // A few words very often, most rarely.
  std::geometric_distribution<int> pick(0.002);
  const QStringList marks{" ", " ", " ", " ", ", ", ". ", "\n", " (", ") "};
  std::uniform_int_distribution<int> mark(0, int(marks.size()) - 1);
  std::vector<ClipEvent> clips;
  for (int c = 0; c < 50; ++c) {
    QString text;
    text.reserve(205 * 1024);
    while (text.size() < 200 * 1024) {
      text += vocabulary[std::min<int>(pick(random), int(vocabulary.size()) - 1)];
      text += marks[mark(random)];
    }
    ClipEvent clip;
    clip.id = QStringLiteral("clip-%1").arg(c);
    clip.payload = QStringLiteral("https://example.com/%1").arg(c);
    clip.articleText = text;
    clips.push_back(std::move(clip));
  }
  return clips;
}

void BM_ExtractKeywordsFromFiftyClipsOf200KB(benchmark::State& state) {
  const std::vector<ClipEvent> clips = fiftyLongClips();
  qint64 characters = 0;
  for (const ClipEvent& clip : clips) characters += clip.articleText->size();
  for (auto _ : state) {
    QStringList keywords = DiscoveryNotifier::extractKeywordsFromClips(clips);
    benchmark::DoNotOptimize(keywords);
  }
  state.SetBytesProcessed(state.iterations() * characters * qint64(sizeof(QChar)));
}
BENCHMARK(BM_ExtractKeywordsFromFiftyClipsOf200KB)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace korvel

BENCHMARK_MAIN();
