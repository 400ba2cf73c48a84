// The analysis on short texts labelled by readers outside this project,
// ../shared/insights/corpus.json beside the checkout, and on the texts of
// bench/insights/corpus/ in the languages and programming languages it lacks
// (KORVEL_INSIGHTS_CORPUS names other corpus files of the same shape,
// separated by ':'). Each text goes through the analysis as a copied clip does.
//
// Sections, one after another, each printing its own figures:
//   Keywords: the share of a text's first five keywords that a reader
//     accepts (a plural or a hyphen-less form of an accepted word counts), in
//     all, by language and by topic; then the code snippets whose first five
//     hold a syntax or built-in word of their language, as an independent
//     highlighter (Pygments, through bench/insights/syntax_judge.py) reads
//     the snippet; a word the reader accepts is never counted as syntax.
//
// Every figure is printed for the tuning part and, apart, for the held-out
// part: the texts whose id (as a number, else its digits) leaves 2 when
// divided by 3, and those a corpus marks "heldOut" (all of bench/insights/
// corpus/). Nothing may be tuned on the held-out part.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>

#include <cstdio>
#include <map>
#include <vector>

#include "core/insights/term_vectors.h"
#include "core/state/halvex_exclusion_lexicon_asset.h"

namespace korvel {
namespace {

struct LabelledText {
  QString id;
  QString topic;
  QString language;
  QString text;
  QSet<QString> acceptable;
  bool heldOut = false;
  QStringList keywords;  // the first five, filled by the keyword section
};

struct Corpus {
  QString name;
  std::vector<LabelledText> texts;
};

QStringList corpusFiles() {
  const QByteArray given = qgetenv("KORVEL_INSIGHTS_CORPUS");
  if (!given.isEmpty()) return QString::fromLocal8Bit(given).split(u':', Qt::SkipEmptyParts);
  return {QDir::cleanPath(QStringLiteral(KORVEL_SOURCE_DIR "/../shared/insights/corpus.json")),
          QStringLiteral(KORVEL_SOURCE_DIR "/bench/insights/corpus/own_corpus.json")};
}

// The fixed split: an id that leaves 2 when divided by 3 is held out.
bool isHeldOut(const QString& id) {
  QString digits;
  for (const QChar c : id)
    if (c.isDigit()) digits += c;
  return !digits.isEmpty() && digits.right(9).toLongLong() % 3 == 2;
}

std::vector<Corpus> loadCorpora() {
  std::vector<Corpus> corpora;
  for (const QString& path : corpusFiles()) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
      continue;
    }
    Corpus corpus{QFileInfo(path).completeBaseName(), {}};
    for (const QJsonValue& value : QJsonDocument::fromJson(file.readAll()).array()) {
      const QJsonObject o = value.toObject();
      LabelledText t{o["id"].toVariant().toString(), o["topic"].toString(), o["lang"].toString(),
                     o["text"].toString(), {}, false, {}};
      for (const QJsonValue& word : o["acceptable"].toArray()) t.acceptable.insert(word.toString().toLower());
      t.heldOut = o["heldOut"].toBool() || isHeldOut(t.id);
      corpus.texts.push_back(std::move(t));
    }
    if (!corpus.texts.empty()) corpora.push_back(std::move(corpus));
  }
  return corpora;
}

// The filter the app analyses with: the shipped exclusion lexicon, the
// adult-content filter on.
analysis::TokenFilter appFilter() {
  QFile file(QStringLiteral(KORVEL_SOURCE_DIR "/app/assets/lexicon/halvex_exclusion_lexicon.json"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QStringList words = HalvexExclusionLexiconAsset::parse(file.readAll()).words;
  return analysis::TokenFilter{QSet<QString>(words.begin(), words.end()), true};
}

QStringList pluralsOf(const QString& word) {
  QStringList out{word + u's', word + QStringLiteral("es")};
  if (word.endsWith(u'y')) out << word.chopped(1) + QStringLiteral("ies");
  return out;
}

// Whether a reader accepts `keyword`: it, its singular or its hyphen-less form
// is an accepted word.
bool accepted(const QString& keyword, const QSet<QString>& acceptable) {
  const QString lower = keyword.toLower();
  if (acceptable.contains(lower)) return true;
  QString bare = lower;
  bare.remove(u'-');
  for (const QString& word : acceptable) {
    QString acceptedBare = word;
    acceptedBare.remove(u'-');
    if (acceptedBare == bare || pluralsOf(word).contains(lower) || pluralsOf(lower).contains(word)) return true;
  }
  return false;
}

struct Tally {
  int given = 0;
  int right = 0;
  int texts = 0;
  void add(const LabelledText& t) {
    ++texts;
    for (const QString& keyword : t.keywords) {
      ++given;
      right += accepted(keyword, t.acceptable) ? 1 : 0;
    }
  }
  double percent() const { return given == 0 ? 0.0 : 100.0 * right / given; }
};

// Per corpus, the tuning part and the held-out part.
struct PartTallies {
  Tally all;
  std::map<QString, Tally> byLanguage;
  std::map<QString, Tally> byTopic;
};

void extractKeywords(std::vector<Corpus>& corpora) {
  const analysis::TokenFilter filter = appFilter();
  for (Corpus& corpus : corpora)
    for (LabelledText& t : corpus.texts)
      t.keywords = analysis::clipKeywords(analysis::tfidfVector(t.text, filter)).mid(0, 5);
}

void BM_Keywords(benchmark::State& state, std::vector<Corpus>* corpora) {
  for (auto _ : state) extractKeywords(*corpora);
  qsizetype texts = 0;
  for (const Corpus& corpus : *corpora) texts += qsizetype(corpus.texts.size());
  state.counters["texts"] = double(texts);
}

void printTallies(const char* heading, const std::map<QString, Tally>& tallies) {
  std::printf("  %s\n", heading);
  for (const auto& [name, tally] : tallies)
    std::printf("    %-14s %6.1f%%  (%d texts)\n", qPrintable(name), tally.percent(), tally.texts);
}

void printKeywordFigures(const std::vector<Corpus>& corpora) {
  for (const Corpus& corpus : corpora) {
    PartTallies parts[2];
    for (const LabelledText& t : corpus.texts) {
      PartTallies& part = parts[t.heldOut ? 1 : 0];
      part.all.add(t);
      part.byLanguage[t.language].add(t);
      part.byTopic[t.topic].add(t);
    }
    for (int held = 0; held < 2; ++held) {
      const PartTallies& part = parts[held];
      if (part.all.texts == 0) continue;
      std::printf("\nKeywords of %s, %s (id %% 3 %s 2): top-5 precision %.1f%% over %d texts\n",
                  qPrintable(corpus.name), held ? "held-out part" : "tuning part", held ? "==" : "!=",
                  part.all.percent(), part.all.texts);
      printTallies("by language", part.byLanguage);
      printTallies("by topic", part.byTopic);
    }
  }
}

// The words of each snippet that an independent highlighter reads as its
// language's syntax or built-in names, by the judge script; empty when python3
// or Pygments is missing.
struct Judged {
  bool available = false;
  std::map<QString, QSet<QString>> syntaxOf;  // by "<corpus>/<id>"
};

Judged judgeSyntax(const std::vector<Corpus>& corpora) {
  QJsonArray request;
  for (const Corpus& corpus : corpora) {
    for (const LabelledText& t : corpus.texts) {
      if (t.topic != QLatin1String("code") || t.keywords.isEmpty()) continue;
      request.append(QJsonObject{{"key", corpus.name + u'/' + t.id},
                                 {"lang", t.language},
                                 {"text", t.text},
                                 {"words", QJsonArray::fromStringList(t.keywords)}});
    }
  }
  Judged judged;
  QProcess judge;
  judge.start(QStringLiteral("python3"), {QStringLiteral(KORVEL_SOURCE_DIR "/bench/insights/syntax_judge.py")});
  if (!judge.waitForStarted()) return judged;
  judge.write(QJsonDocument(request).toJson(QJsonDocument::Compact));
  judge.closeWriteChannel();
  if (!judge.waitForFinished(120000) || judge.exitCode() != 0) {
    std::fprintf(stderr, "syntax judge failed: %s\n", judge.readAllStandardError().constData());
    return judged;
  }
  const QJsonObject answer = QJsonDocument::fromJson(judge.readAllStandardOutput()).object();
  for (auto it = answer.constBegin(); it != answer.constEnd(); ++it) {
    QSet<QString> words;
    for (const QJsonValue& word : it.value().toArray()) words.insert(word.toString());
    judged.syntaxOf[it.key()] = std::move(words);
  }
  judged.available = true;
  return judged;
}

void printSyntaxFigures(const std::vector<Corpus>& corpora) {
  const Judged judged = judgeSyntax(corpora);
  if (!judged.available) {
    std::printf("\nSnippets with a syntax word: not judged (python3 with Pygments is needed)\n");
    return;
  }
  for (const Corpus& corpus : corpora) {
    for (int held = 0; held < 2; ++held) {
      int snippets = 0;
      QStringList leading;
      for (const LabelledText& t : corpus.texts) {
        if (t.topic != QLatin1String("code") || t.heldOut != bool(held)) continue;
        ++snippets;
        const auto found = judged.syntaxOf.find(corpus.name + u'/' + t.id);
        if (found == judged.syntaxOf.end()) continue;
        QStringList syntax;
        for (const QString& keyword : t.keywords)
          if (found->second.contains(keyword) && !accepted(keyword, t.acceptable)) syntax << keyword;
        if (!syntax.isEmpty())
          leading << t.id + u' ' + t.language + QStringLiteral(": ") + syntax.join(QStringLiteral(", ")) +
                         QStringLiteral("  [") + t.keywords.join(u' ') + u']';
      }
      if (snippets == 0) continue;
      std::printf("\nSnippets of %s, %s, with a syntax or built-in word in their top 5: %lld of %d\n",
                  qPrintable(corpus.name), held ? "held-out part" : "tuning part",
                  static_cast<long long>(leading.size()), snippets);
      for (const QString& line : leading) std::printf("    %s\n", qPrintable(line));
    }
  }
}

}  // namespace
}  // namespace korvel

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  static std::vector<korvel::Corpus> corpora = korvel::loadCorpora();
  if (corpora.empty()) {
    std::fprintf(stderr, "no labelled corpus (set KORVEL_INSIGHTS_CORPUS)\n");
    return 1;
  }
  benchmark::RegisterBenchmark("BM_Keywords", korvel::BM_Keywords, &corpora)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  korvel::extractKeywords(corpora);
  korvel::printKeywordFigures(corpora);
  korvel::printSyntaxFigures(corpora);
  return 0;
}
