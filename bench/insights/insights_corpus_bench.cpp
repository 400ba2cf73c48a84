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
//   Themes: the texts of each part are copied in a mixed order (the same on
//     every run) into a fresh library, and the workspace map clusters the
//     100 newest clips each time 20 more arrive, as the review does while a
//     user copies, with the library's word weights and the shipped subject
//     codex. For every topic of five clips or more in a window: whether it
//     forms a theme of its own (one where it is more than half of the clips,
//     three at least) and into how many it splits; how pure the themes are
//     (the share of their clips of their topic), and whether a theme's name
//     is a word a reader accepts for one of its topic's clips (for code,
//     "code" or the snippet's language).
//
// Every figure is printed for the tuning part and, apart, for the held-out
// part: the texts whose id (as a number, else its digits) leaves 2 when
// divided by 3, and those a corpus marks "heldOut" (all of bench/insights/
// corpus/). Nothing may be tuned on the held-out part. KORVEL_INSIGHTS_PRINT
// prints each text's keywords first.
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
#include <random>
#include <vector>

#include "core/database/term_queries.h"
#include "core/insights/clustering.h"
#include "core/insights/taxonomy_classifier.h"
#include "core/insights/term_vectors.h"
#include "core/state/halvex_exclusion_lexicon_asset.h"
#include "features/triage/domain/services/idf_service.h"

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

// With KORVEL_INSIGHTS_PRINT set, each text's five keywords, an accepted one
// marked with "+".
void printEachText(const std::vector<Corpus>& corpora) {
  if (qgetenv("KORVEL_INSIGHTS_PRINT").isEmpty()) return;
  for (const Corpus& corpus : corpora) {
    for (const LabelledText& t : corpus.texts) {
      QStringList shown;
      for (const QString& keyword : t.keywords) shown << (accepted(keyword, t.acceptable) ? u'+' + keyword : keyword);
      std::printf("%s/%s %s %s: %s\n", qPrintable(corpus.name), qPrintable(t.id), qPrintable(t.language),
                  qPrintable(t.topic), qPrintable(shown.join(u' ')));
    }
  }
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


// ---- themes ----

analysis::TaxonomyCodex shippedCodex() {
  QFile asset(QStringLiteral(KORVEL_SOURCE_DIR "/app/assets/codex/subject_codex.json"));
  if (!asset.open(QIODevice::ReadOnly)) return {};
  return analysis::parseTaxonomyCodex(QString::fromUtf8(asset.readAll()));
}

// The library's keyword counts once `texts` are stored, as the analysis
// records them: each clip's first kTermsPerClip keywords, once per clip.
KeywordFrequencies libraryFrequencies(const std::vector<const LabelledText*>& texts,
                                      const analysis::TokenFilter& filter) {
  std::map<QString, qint64> counts;
  for (const LabelledText* t : texts) {
    QStringList terms;
    for (const QString& keyword : analysis::clipKeywords(analysis::tfidfVector(t->text, filter))) {
      const QString term = keyword.trimmed().toLower();
      if (term.size() >= 2 && !terms.contains(term)) terms << term;
      if (terms.size() == kTermsPerClip) break;
    }
    for (const QString& term : terms) ++counts[term];
  }
  return KeywordFrequencies(counts.begin(), counts.end());
}

struct Theme {
  QString label;
  QStringList keywords;
  std::vector<const LabelledText*> clips;
  QString topic;  // the topic most of its clips are of
  int ofTopic = 0;
};

std::vector<Theme> themesOf(const std::vector<const LabelledText*>& window,
                            const std::vector<const LabelledText*>& library, const analysis::TokenFilter& filter) {
  static const analysis::TaxonomyCodex codex = shippedCodex();
  QHash<QString, const LabelledText*> byId;
  OrderedJson clips = OrderedJson::array();
  for (const LabelledText* t : window) {
    byId.insert(t->id, t);
    OrderedJson clip = OrderedJson::object();
    clip["id"] = t->id;
    clip["payload"] = t->text;
    clip["contentType"] = "text";
    clips.push_back(std::move(clip));
  }
  analysis::ClusterInput input;
  input.clipsJson = dumpJson(clips);
  input.idfStatsJson = IdfService::idfStatsJson(libraryFrequencies(library, filter));
  input.externalExclusions = QStringList(filter.exclusions.begin(), filter.exclusions.end());
  input.subjectCodex = codex;
  std::vector<Theme> themes;
  for (const auto& atom : parseJson(analysis::clusterPayload(input).atomsJson)) {
    Theme theme;
    theme.label = fromStd(atom["label"].get<std::string>());
    for (const auto& keyword : atom["commonKeywords"]) theme.keywords << fromStd(keyword.get<std::string>());
    std::map<QString, int> counts;
    for (const auto& clip : atom["clips"]) {
      theme.clips.push_back(byId.value(fromStd(clip["id"].get<std::string>())));
      ++counts[theme.clips.back()->topic];
    }
    for (const auto& [topic, n] : counts)
      if (n > theme.ofTopic) {
        theme.topic = topic;
        theme.ofTopic = n;
      }
    themes.push_back(std::move(theme));
  }
  return themes;
}

// Whether a theme's name is a word a reader accepts for the clip.
bool namesClip(const QString& label, const LabelledText& t) {
  const QString word = label.toLower();
  if (t.topic == QLatin1String("code") && (word == QLatin1String("code") || word == t.language)) return true;
  return accepted(word, t.acceptable);
}

struct ThemeTally {
  int topics = 0;  // of five clips or more
  int withTheme = 0;
  int split = 0;
  int clustered = 0;
  int ofTopic = 0;
  int themes = 0;
  int named = 0;
  void add(const ThemeTally& o) {
    topics += o.topics, withTheme += o.withTheme, split += o.split, clustered += o.clustered;
    ofTopic += o.ofTopic, themes += o.themes, named += o.named;
  }
  double purity() const { return clustered == 0 ? 0.0 : 100.0 * ofTopic / clustered; }
};

ThemeTally scoreThemes(const std::vector<const LabelledText*>& window, const std::vector<Theme>& themes,
                       QStringList& missing, QStringList& splits) {
  ThemeTally tally;
  std::map<QString, int> clipsOf;
  for (const LabelledText* t : window) ++clipsOf[t->topic];
  std::map<QString, int> themesOf;
  for (const Theme& theme : themes) {
    if (theme.ofTopic * 2 > int(theme.clips.size()) && theme.ofTopic >= 3) ++themesOf[theme.topic];
    tally.clustered += int(theme.clips.size());
    tally.ofTopic += theme.ofTopic;
    ++tally.themes;
    tally.named += std::any_of(theme.clips.begin(), theme.clips.end(), [&](const LabelledText* t) {
      return t->topic == theme.topic && namesClip(theme.label, *t);
    });
  }
  for (const auto& [topic, n] : clipsOf) {
    if (n < 5) continue;
    ++tally.topics;
    const int own = themesOf[topic];
    if (own == 0) missing << QStringLiteral("%1 (%2)").arg(topic).arg(n);
    tally.withTheme += own > 0 ? 1 : 0;
    if (own > 1) splits << QStringLiteral("%1 (%2 themes)").arg(topic).arg(own);
    tally.split += own > 1 ? 1 : 0;
  }
  return tally;
}

// A mixed order, the same on every run.
void mix(std::vector<const LabelledText*>& texts) {
  std::mt19937 random(122);
  for (size_t i = texts.size(); i > 1; --i) std::swap(texts[i - 1], texts[size_t(random() % i)]);
}

void printThemeFigures(const std::vector<Corpus>& corpora) {
  const analysis::TokenFilter filter = appFilter();
  constexpr size_t kWindow = 100;
  constexpr size_t kStep = 20;
  for (const Corpus& corpus : corpora) {
    for (int held = 0; held < 2; ++held) {
      std::vector<const LabelledText*> part;
      for (const LabelledText& t : corpus.texts)
        if (t.heldOut == bool(held)) part.push_back(&t);
      if (part.size() < 10) continue;
      mix(part);
      std::printf("\nThemes of %s, %s, %zu texts copied one after another (the 100 newest clustered every 20):\n",
                  qPrintable(corpus.name), held ? "held-out part" : "tuning part", part.size());
      ThemeTally all;
      for (size_t end = std::min(part.size(), kStep);; end = std::min(part.size(), end + kStep)) {
        const std::vector<const LabelledText*> library(part.begin(), part.begin() + std::ptrdiff_t(end));
        const std::vector<const LabelledText*> window(library.end() - std::ptrdiff_t(std::min(end, kWindow)),
                                                      library.end());
        const std::vector<Theme> themes = themesOf(window, library, filter);
        QStringList missing;
        QStringList splits;
        const ThemeTally tally = scoreThemes(window, themes, missing, splits);
        all.add(tally);
        const bool last = end == part.size();
        std::printf("  clips %3zu-%3zu: %d of %d topics of 5+ clips with a theme of their own, %d split; "
                    "purity %.1f%% of %d clustered; %d of %d names a reader's word\n",
                    end - window.size(), end - 1, tally.withTheme, tally.topics, tally.split, tally.purity(),
                    tally.clustered, tally.named, tally.themes);
        if (last) {
          for (const Theme& theme : themes)
            std::printf("    %-18s %2zu clips, %2d of %-11s [%s]\n", qPrintable(theme.label), theme.clips.size(),
                        theme.ofTopic, qPrintable(theme.topic), qPrintable(theme.keywords.mid(0, 5).join(u' ')));
          std::printf("    without a theme: %s; split: %s\n", qPrintable(missing.join(QStringLiteral(", "))),
                      qPrintable(splits.join(QStringLiteral(", "))));
          break;
        }
      }
      std::printf("  every window: %d of %d topics of 5+ clips with a theme of their own, %d split; purity %.1f%%\n",
                  all.withTheme, all.topics, all.split, all.purity());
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
  korvel::printEachText(corpora);
  korvel::printKeywordFigures(corpora);
  korvel::printSyntaxFigures(corpora);
  korvel::printThemeFigures(corpora);
  return 0;
}
