// The analysis bus under its largest loads: clustering the 100 clips the
// triage service sends (2 KB each) while the UI thread keeps ticking,
// process_clip against a full store of 2,000 vectors, and the checksum of a
// 100 MB file. Counters: the UI thread's longest gap during clustering, and
// the peak resident memory during the checksum.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include "peak_rss.h"
#include "../support/ui_gap.h"
#include "core/insights/local_analysis_bus.h"
#include "core/utils/json.h"

namespace korvel {
namespace {

// Runs the event loop on the calling thread in slices of up to 5 ms, so that answers and timers
// are handled while a benchmark waits. It has no time limit: `done` must be something an event can
// make true.
template <class Done>
void spinUntil(Done done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The 5000 words of 3 to 10 letters come from a seed of their own, so the vocabulary is the same
// whatever generator the caller passes; that one only picks the words. Text ends after a whole
// word and its space, so asking for 2048 gives 2048 to 2058 characters.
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
  while (text.size() < approximateLength) text += vocabulary[int(random.bounded(vocabulary.size()))] + u' ';
  return text;
}

void BM_ClusterHundredClips(benchmark::State& state) {
  QRandomGenerator random(42);
  OrderedJson clips = OrderedJson::array();
  for (int i = 0; i < 100; ++i) {
    OrderedJson clip = OrderedJson::object();
    clip["id"] = QString::number(i);
    clip["payload"] = randomText(random, 2048);
    clip["contentType"] = "text";
    clips.push_back(clip);
  }
  const QString clipsJson = dumpJson(clips);
  double worstGapMs = 0.0;
  int n = 0;
  for (auto _ : state) {
    const QString id = QStringLiteral("cluster-%1").arg(n++);
    bool answered = false;
    QObject context;
    // The listener is in place before the request is sent, so the answer cannot be missed. Only
    // the answer with this iteration's id ends the wait, and |= keeps it ended if others follow.
    ClusterResponse::localSignalStream().listen(&context, [&](const ClusterResponse& r) { answered |= r.requestId == id; });
    // Created before the request goes out, so the sending is watched as well as the wait.
    bench::UiGapWatch watch(worstGapMs);
    ClusterRequest{id, clipsJson, std::nullopt, 0.25, 2}.sendLocalSignal();
    spinUntil([&] { return answered; });
  }
  state.counters["ui_max_gap_ms"] = worstGapMs;
}
BENCHMARK(BM_ClusterHundredClips)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ProcessClipAgainstFullStore(benchmark::State& state) {
  QRandomGenerator random(9);
  QObject context;
  int answered = 0;
  AnalyticalEnrichedResponse::localSignalStream().listen(&context, [&](const auto&) { ++answered; });
  // All 2000 clips have their own ids and are answered before the timing starts, so no leftover
  // work from the filling runs into the first probe.
  for (int i = 0; i < 2000; ++i)
    ProcessClipRequest{QString::number(i), randomText(random, 2048), QStringLiteral("stored-%1").arg(i)}.sendLocalSignal();
  spinUntil([&] { return answered == 2000; });
  const QString text = randomText(random, 2048);
  int n = 0;
  for (auto _ : state) {
    const int before = answered;
    // The probe ids repeat after 16, probe 16 being probe-0 again, so a long run brings in at most
    // 16 ids beyond the stored 2000.
    ProcessClipRequest{QStringLiteral("p%1").arg(n), text, QStringLiteral("probe-%1").arg(n % 16)}.sendLocalSignal();
    ++n;
    spinUntil([&] { return answered > before; });
  }
}
BENCHMARK(BM_ProcessClipAgainstFullStore)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ChecksumOf100MB(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath("big.bin");
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
      state.SkipWithError("cannot write the test file");
      return;
    }
    // 100 chunks of 1 MiB are 104,857,600 bytes, the same product that SetBytesProcessed uses
    // below. The scope closes the file, and so flushes it, before the checksum reads it.
    const QByteArray chunk(1 << 20, 'k');
    for (int i = 0; i < 100; ++i) file.write(chunk);
  }
  long worstGrowthKb = 0;
  int n = 0;
  for (auto _ : state) {
    // Resetting in each iteration keeps an earlier peak from hiding this one. A base of 60,000 KB
    // and a later peak of 61,024 KB give a growth of 1,024 KB, shown as 1.0.
    bench::resetPeakRss();
    const long base = bench::peakRssKb();
    const QString id = QStringLiteral("sum-%1").arg(n++);
    bool answered = false;
    QObject context;
    FileChecksumResponse::localSignalStream().listen(&context, [&](const FileChecksumResponse& r) {
      // An answer without a checksum does not count, so a failed read is never timed as a finished
      // one.
      answered |= r.requestId == id && r.checksum.has_value();
    });
    FileChecksumRequest{id, path}.sendLocalSignal();
    spinUntil([&] { return answered; });
    worstGrowthKb = std::max(worstGrowthKb, bench::peakRssKb() - base);
  }
  state.counters["peak_rss_growth_mb"] = double(worstGrowthKb) / 1024.0;
  state.SetBytesProcessed(state.iterations() * 100LL * (1 << 20));
}
BENCHMARK(BM_ChecksumOf100MB)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace korvel

// Written out in place of BENCHMARK_MAIN because the application object must exist before
// spinUntil processes events. The bus is fetched before the benchmarks run, so whatever its first
// call costs stays out of their times.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  korvel::analysisBus();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
