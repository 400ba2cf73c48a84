// Keywords on text other people wrote and labelled: the public keyphrase sets
// in ../shared/keywords beside the checkout (KORVEL_KEYWORD_SETS names another
// folder). Each set's texts go through the analysis as a copied clip does, and
// the five leading keywords are scored as the sets' own scorer scores them:
// word-level precision at 5, a keyword counting when it is a word of one of
// the text's keyphrases, in lower case, equal or sharing a prefix of at least
// five letters with at most three letters left on either side.
//
// Prints a line per set with the figure beside the standard extractor's and
// the figure to beat; KORVEL_KEYWORD_PREDICTIONS names a folder to write each
// set's keywords into (one {"id", "keywords"} line per text), for the scorer.
// The timing is the extraction of a whole set.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cstdio>
#include <map>
#include <vector>

#include "core/insights/term_vectors.h"
#include "core/state/halvex_exclusion_lexicon_asset.h"

namespace korvel {
namespace {

struct LabelledText {
  QString id;
  QString text;
  QStringList goldWords;
};

struct KeywordSet {
  QString name;
  std::vector<LabelledText> texts;
};

// What the sets' README gives for the standard extractor, and the figure this
// project holds itself to on each (three points ahead of it).
struct Reference {
  double standardExtractor;
  double target;
};
const std::map<QString, Reference>& references() {
  static const std::map<QString, Reference> figures{
      {"KPCrowd-en-news", {76.1, 79.1}},
      {"SemEval2017-en-paragraphs", {81.0, 84.0}},
      {"WikiNews-fr-news", {73.2, 76.2}},
      {"110-PT-BN-KP-pt-news", {80.9, 83.9}},
  };
  return figures;
}

QString setsFolder() {
  const QByteArray given = qgetenv("KORVEL_KEYWORD_SETS");
  if (!given.isEmpty()) return QString::fromLocal8Bit(given);
  return QDir::cleanPath(QStringLiteral(KORVEL_SOURCE_DIR "/../shared/keywords"));
}

// The scorer's words: letters and digits, joined by a hyphen or apostrophe.
QStringList scorerWords(const QString& phrase) {
  static const QRegularExpression word(QStringLiteral("[^\\W_]+(?:[-'\u2019][^\\W_]+)*"),
                                       QRegularExpression::UseUnicodePropertiesOption);
  QStringList out;
  for (auto it = word.globalMatch(phrase); it.hasNext();) out << it.next().captured().toLower();
  return out;
}

bool sameWord(const QString& given, const QString& gold) {
  if (given == gold) return true;
  qsizetype shared = 0;
  while (shared < given.size() && shared < gold.size() && given.at(shared) == gold.at(shared)) ++shared;
  return shared >= 5 && given.size() - shared <= 3 && gold.size() - shared <= 3;
}

std::vector<KeywordSet> loadSets() {
  std::vector<KeywordSet> sets;
  const QDir folder(setsFolder());
  for (const QFileInfo& info : folder.entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly)) continue;
    KeywordSet set{info.completeBaseName(), {}};
    for (const QJsonValue& value : QJsonDocument::fromJson(file.readAll()).array()) {
      const QJsonObject o = value.toObject();
      LabelledText t{o["id"].toVariant().toString(), o["text"].toString(), {}};
      for (const QJsonValue& phrase : o["keyphrases"].toArray()) t.goldWords << scorerWords(phrase.toString());
      set.texts.push_back(std::move(t));
    }
    if (!set.texts.empty()) sets.push_back(std::move(set));
  }
  return sets;
}

// The filter the app analyses with: the shipped exclusion lexicon, the
// adult-content filter on.
analysis::TokenFilter appFilter() {
  QFile file(QStringLiteral(KORVEL_SOURCE_DIR "/app/assets/lexicon/halvex_exclusion_lexicon.json"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QStringList words = HalvexExclusionLexiconAsset::parse(file.readAll()).words;
  return analysis::TokenFilter{QSet<QString>(words.begin(), words.end()), true};
}

struct Score {
  int given = 0;
  int right = 0;
  double percent() const { return given == 0 ? 0.0 : 100.0 * right / given; }
};

Score scoreSet(const KeywordSet& set, const analysis::TokenFilter& filter, QFile* predictions) {
  Score score;
  for (const LabelledText& t : set.texts) {
    const QStringList top = analysis::clipKeywords(analysis::tfidfVector(t.text, filter)).mid(0, 5);
    for (const QString& keyword : top) {
      ++score.given;
      const QString lower = keyword.toLower();
      if (std::any_of(t.goldWords.begin(), t.goldWords.end(), [&](const QString& g) { return sameWord(lower, g); }))
        ++score.right;
    }
    if (predictions) {
      QJsonObject line{{"id", t.id}, {"keywords", QJsonArray::fromStringList(top)}};
      predictions->write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    }
  }
  return score;
}

std::map<QString, Score>& results() {
  static std::map<QString, Score> scores;
  return scores;
}

void BM_KeywordSet(benchmark::State& state, const KeywordSet* set) {
  const analysis::TokenFilter filter = appFilter();
  Score score;
  for (auto _ : state) score = scoreSet(*set, filter, nullptr);
  results()[set->name] = score;
  state.counters["p_at_5"] = score.percent();
  state.counters["texts"] = double(set->texts.size());
}

void writePredictions(const std::vector<KeywordSet>& sets) {
  const QByteArray folder = qgetenv("KORVEL_KEYWORD_PREDICTIONS");
  if (folder.isEmpty()) return;
  QDir().mkpath(QString::fromLocal8Bit(folder));
  const analysis::TokenFilter filter = appFilter();
  for (const KeywordSet& set : sets) {
    QFile out(QString::fromLocal8Bit(folder) + u'/' + set.name + QStringLiteral(".jsonl"));
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) scoreSet(set, filter, &out);
  }
}

void printSummary() {
  std::printf("\nP@5 on keyphrase sets written by others (word level, as their scorer counts)\n");
  std::printf("%-28s %7s %9s %9s %7s\n", "set", "Korvel", "standard", "target", "");
  for (const auto& [name, score] : results()) {
    const auto reference = references().find(name);
    if (reference == references().end()) {
      std::printf("%-28s %6.1f%%\n", qPrintable(name), score.percent());
      continue;
    }
    const bool met = score.percent() >= reference->second.target;
    std::printf("%-28s %6.1f%% %8.1f%% %8.1f%% %7s\n", qPrintable(name), score.percent(),
                reference->second.standardExtractor, reference->second.target, met ? "met" : "BELOW");
  }
}

}  // namespace
}  // namespace korvel

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  static const std::vector<korvel::KeywordSet> sets = korvel::loadSets();
  if (sets.empty()) {
    std::fprintf(stderr, "no keyphrase sets in %s (set KORVEL_KEYWORD_SETS)\n", qPrintable(korvel::setsFolder()));
    return 1;
  }
  for (const korvel::KeywordSet& set : sets)
    benchmark::RegisterBenchmark(qPrintable(QStringLiteral("BM_KeywordSet/") + set.name), korvel::BM_KeywordSet, &set)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  korvel::writePredictions(sets);
  korvel::printSummary();
  return 0;
}
