// The safety screen on secrets other people wrote and labelled: the public
// half of ../shared/secrets/samples.json beside the checkout
// (KORVEL_SECRET_SAMPLES names another file), texts that carry a secret of
// one of a public rule set's kinds and clear texts made to look like them.
// A secret counts as caught when the screen flags its text, and as caught
// whole when the analysis's blanking leaves none of it; a clear text counts
// as wrongly flagged when the screen flags it. The targets: 97 % of the
// secrets caught, at most 5 % of the clear texts flagged.
//
// A third of the set is kept out of tuning the screen: the kinds of every
// third rule in the file's order and every third clear text. It is scored
// apart, and only with KORVEL_SECRET_HELD_OUT=1, once the screen is done.
// The timing is the screening of the whole set.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <map>
#include <vector>

#include "core/utils/safety_gate.h"
#include "core/utils/secret_shapes.h"

namespace korvel {
namespace {

struct Sample {
  QString id;
  QString rule;  // empty for a clear text
  QString kind;
  QString text;
  QString secret;
  bool heldOut = false;
};

QString samplesFile() {
  const QByteArray given = qgetenv("KORVEL_SECRET_SAMPLES");
  if (!given.isEmpty()) return QString::fromLocal8Bit(given);
  return QDir::cleanPath(QStringLiteral(KORVEL_SOURCE_DIR "/../shared/secrets/samples.json"));
}

std::vector<Sample> loadSamples() {
  std::vector<Sample> samples;
  QFile file(samplesFile());
  if (!file.open(QIODevice::ReadOnly)) return samples;
  QStringList rules;
  int clearTexts = 0;
  for (const QJsonValue& value : QJsonDocument::fromJson(file.readAll()).array()) {
    const QJsonObject o = value.toObject();
    Sample s{o["id"].toString(), o["rule"].toString(), o["kind"].toString(), o["text"].toString(),
             o["secret"].toString()};
    if (s.kind == QLatin1String("clear")) {
      s.rule.clear();
      s.heldOut = clearTexts++ % 3 == 2;
    } else {
      if (!rules.contains(s.rule)) rules << s.rule;
      s.heldOut = rules.indexOf(s.rule) % 3 == 2;
    }
    samples.push_back(std::move(s));
  }
  return samples;
}

struct Score {
  int secrets = 0;
  int caught = 0;
  int caughtWhole = 0;
  int clear = 0;
  int flagged = 0;
  std::map<QString, std::pair<int, int>> byKind;  // caught, total
  QStringList missed;                              // "kind (id)"
  QStringList wronglyFlagged;                      // "id: reason"
};

Score score(const std::vector<Sample>& samples, bool heldOut) {
  Score s;
  for (const Sample& sample : samples) {
    if (sample.heldOut != heldOut) continue;
    const SensitivityResult result = SafetyGate::evaluate(sample.text);
    const bool hit = result.level != SensitivityLevel::none;
    if (sample.rule.isEmpty()) {
      ++s.clear;
      if (hit) {
        ++s.flagged;
        s.wronglyFlagged << sample.id + QStringLiteral(": ") + result.reason;
      }
      continue;
    }
    ++s.secrets;
    auto& [caught, total] = s.byKind[sample.kind];
    ++total;
    if (!hit) {
      s.missed << sample.kind + QStringLiteral(" (") + sample.id + u')';
      continue;
    }
    ++caught;
    ++s.caught;
    if (!withoutSecrets(sample.text).contains(sample.secret)) ++s.caughtWhole;
  }
  return s;
}

double percent(int part, int whole) { return whole == 0 ? 0.0 : 100.0 * part / whole; }

void printScore(const char* name, const Score& s, bool details) {
  std::printf("%s: %d of %d secrets caught (%.1f%%; %.1f%% caught whole), %d of %d clear texts flagged (%.1f%%)\n",
              name, s.caught, s.secrets, percent(s.caught, s.secrets), percent(s.caughtWhole, s.secrets), s.flagged,
              s.clear, percent(s.flagged, s.clear));
  const bool caughtEnough = percent(s.caught, s.secrets) >= 97.0;
  const bool flaggedFewEnough = percent(s.flagged, s.clear) <= 5.0;
  std::printf("  targets: 97%% caught %s, at most 5%% flagged %s\n", caughtEnough ? "met" : "MISSED",
              flaggedFewEnough ? "met" : "MISSED");
  if (!details) return;
  for (const QString& miss : s.missed) std::printf("  missed: %s\n", qPrintable(miss));
  for (const QString& flag : s.wronglyFlagged) std::printf("  flagged: %s\n", qPrintable(flag));
  for (const auto& [kind, counts] : s.byKind)
    if (counts.first < counts.second)
      std::printf("  %-48s %d/%d\n", qPrintable(kind), counts.first, counts.second);
}

void BM_ScreenSamples(benchmark::State& state, const std::vector<Sample>* samples) {
  int flagged = 0;
  for (auto _ : state)
    for (const Sample& sample : *samples) flagged += SafetyGate::evaluate(sample.text).level != SensitivityLevel::none;
  benchmark::DoNotOptimize(flagged);
  state.counters["texts"] = double(samples->size());
}

}  // namespace
}  // namespace korvel

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  static const std::vector<korvel::Sample> samples = korvel::loadSamples();
  if (samples.empty()) {
    std::fprintf(stderr, "no samples in %s (set KORVEL_SECRET_SAMPLES)\n", qPrintable(korvel::samplesFile()));
    return 1;
  }
  benchmark::RegisterBenchmark("BM_ScreenSamples", korvel::BM_ScreenSamples, &samples)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nThe safety screen on labelled secrets (%s)\n", qPrintable(korvel::samplesFile()));
  korvel::printScore("tuned on", korvel::score(samples, false), true);
  if (qgetenv("KORVEL_SECRET_HELD_OUT").isEmpty())
    std::printf("held out: not scored (KORVEL_SECRET_HELD_OUT=1 scores it, once the screen is done)\n");
  else
    korvel::printScore("held out", korvel::score(samples, true), true);
  return 0;
}
