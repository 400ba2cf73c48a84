// The quality of what the analysis makes of a hand-labelled corpus: 200 texts
// in five topics (recipes, finance, licences, system administration, code),
// each with its subject and the words of it that are acceptable keywords
// (tests/fixtures/insights_corpus). Prints the figures and holds them to
// their targets: keyword precision, subject precision, themes per topic.
#include <gtest/gtest.h>

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cstdio>
#include <map>

#include "core/database/term_queries.h"
#include "core/insights/clustering.h"
#include "core/insights/taxonomy_classifier.h"
#include "core/insights/term_vectors.h"
#include "features/triage/domain/services/idf_service.h"

namespace korvel::analysis {
namespace {

struct CorpusText {
  QString id;
  QString topic;
  QString subject;
  QString text;
  QSet<QString> acceptable;
};

std::vector<CorpusText> loadCorpus() {
  QFile file(QString(KORVEL_FIXTURES_DIR) + "/insights_corpus/corpus.json");
  if (!file.open(QIODevice::ReadOnly)) return {};
  std::vector<CorpusText> corpus;
  for (const QJsonValue& value : QJsonDocument::fromJson(file.readAll()).array()) {
    const QJsonObject o = value.toObject();
    CorpusText t{o["id"].toString(), o["topic"].toString(), o["subject"].toString(), o["text"].toString(), {}};
    for (const QJsonValue& word : o["acceptable"].toArray()) t.acceptable.insert(word.toString());
    corpus.push_back(std::move(t));
  }
  return corpus;
}

TaxonomyCodex shippedCodex() {
  QFile asset(":/assets/subject_codex.json");
  if (!asset.open(QIODevice::ReadOnly)) return {};
  return parseTaxonomyCodex(QString::fromUtf8(asset.readAll()));
}

// The topic most of a theme's clips come from.
QString majorityTopic(const OrderedJson& atom, const QHash<QString, QString>& topicOf) {
  std::map<QString, int> counts;
  for (const auto& clip : atom["clips"]) ++counts[topicOf.value(fromStd(clip["id"].get<std::string>()))];
  QString best;
  int most = 0;
  for (const auto& [topic, n] : counts) {
    if (n > most) {
      best = topic;
      most = n;
    }
  }
  return best;
}

// The library's keyword frequencies once `texts` are stored, as the app keeps
// them: each clip's keywords from the analysis, the first kTermsPerClip of
// them counted once per clip.
KeywordFrequencies libraryFrequencies(const std::vector<CorpusText>& texts, const TokenFilter& filter) {
  std::map<QString, qint64> counts;
  for (const CorpusText& t : texts) {
    QStringList terms;
    for (const QString& keyword : topTerms(tfidfVector(t.text, filter))) {
      const QString term = keyword.trimmed().toLower();
      if (term.size() >= 2 && !terms.contains(term)) terms << term;
      if (terms.size() == kTermsPerClip) break;
    }
    for (const QString& term : terms) ++counts[term];
  }
  return KeywordFrequencies(counts.begin(), counts.end());
}

class InsightQualityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    corpus = loadCorpus();
    ASSERT_EQ(corpus.size(), 200u);
  }
  std::vector<CorpusText> corpus;
  const TokenFilter filter{{}, true};
};

TEST_F(InsightQualityTest, KeywordsAreWordsOfTheTopic) {
  int given = 0;
  int right = 0;
  std::map<QString, std::pair<int, int>> perTopic;
  QHash<QString, int> wrong;
  for (const CorpusText& t : corpus) {
    for (const QString& keyword : topTerms(tfidfVector(t.text, filter))) {
      ++given;
      ++perTopic[t.topic].first;
      if (t.acceptable.contains(keyword)) {
        ++right;
        ++perTopic[t.topic].second;
      } else {
        ++wrong[keyword];
      }
    }
  }
  const double precision = given == 0 ? 0.0 : double(right) / given;
  std::printf("keyword precision: %.1f %% (%d of %d)\n", 100.0 * precision, right, given);
  for (const auto& [topic, counts] : perTopic)
    std::printf("  %-9s %.1f %%\n", qPrintable(topic), 100.0 * counts.second / std::max(counts.first, 1));
  QStringList worst;
  for (auto it = wrong.cbegin(); it != wrong.cend(); ++it)
    if (it.value() >= 3) worst << it.key() + '=' + QString::number(it.value());
  worst.sort();
  std::printf("  not acceptable, 3 times or more: %s\n", qPrintable(worst.join(' ')));
  EXPECT_GE(precision, 0.75);
}

TEST_F(InsightQualityTest, SubjectsGivenAreRightAndNeverScienceOrHealthForLicencesOrCode) {
  const TaxonomyCodex codex = shippedCodex();
  ASSERT_FALSE(codex.isEmpty());
  int given = 0;
  int right = 0;
  std::map<QString, std::pair<int, int>> perTopic;  // tagged, right
  for (const CorpusText& t : corpus) {
    const TaxonomyLabel label = classifyWithCodex(t.text, codex, filter);
    if (label.label == "Uncategorized") continue;
    ++given;
    ++perTopic[t.topic].first;
    if (label.label == t.subject) {
      ++right;
      ++perTopic[t.topic].second;
    } else if (t.topic == "licences" || t.topic == "code") {
      EXPECT_FALSE(label.label.startsWith("Science") || label.label.startsWith("Health"))
          << qPrintable(t.id) << " tagged " << qPrintable(label.label);
    }
  }
  const double precision = given == 0 ? 0.0 : double(right) / given;
  std::printf("subject precision: %.1f %% (%d right of %d tagged, %zu texts)\n", 100.0 * precision, right, given,
              corpus.size());
  for (const auto& [topic, counts] : perTopic)
    std::printf("  %-9s %d tagged, %d right\n", qPrintable(topic), counts.first, counts.second);
  EXPECT_GE(precision, 0.80);
}

TEST_F(InsightQualityTest, OneTopicMakesAtMostTwoThemes) {
  // The workspace map clusters the 100 newest clips: both halves of the
  // corpus in turn, as two moments of the day, each against the library's
  // word weights at that moment.
  QHash<QString, QString> topicOf;
  for (const CorpusText& t : corpus) topicOf.insert(t.id, t.topic);
  for (size_t from : {size_t{0}, size_t{100}}) {
    OrderedJson clips = OrderedJson::array();
    for (size_t i = from; i < from + 100; ++i) {
      OrderedJson clip = OrderedJson::object();
      clip["id"] = corpus[i].id;
      clip["payload"] = corpus[i].text;
      clip["contentType"] = "text";
      clips.push_back(clip);
    }
    // As the workspace map asks for it: the word weights of the library that
    // holds every clip copied so far.
    ClusterInput input;
    input.clipsJson = dumpJson(clips);
    input.idfStatsJson = IdfService::idfStatsJson(
        libraryFrequencies({corpus.begin(), corpus.begin() + std::ptrdiff_t(from + 100)}, filter));
    const OrderedJson atoms = parseJson(clusterPayload(input).atomsJson);
    std::map<QString, int> themes;
    QStringList labels;
    int clustered = 0;
    for (const auto& atom : atoms) {
      const QString topic = majorityTopic(atom, topicOf);
      ++themes[topic];
      QStringList keywords;
      for (const auto& k : atom["commonKeywords"]) keywords << fromStd(k.get<std::string>());
      int others = 0;
      for (const auto& clip : atom["clips"])
        if (topicOf.value(fromStd(clip["id"].get<std::string>())) != topic) ++others;
      labels << QStringLiteral("%1 (%2 clips, %3 of other topics; %4: %5)")
                    .arg(fromStd(atom["label"].get<std::string>()))
                    .arg(atom["clips"].size())
                    .arg(others)
                    .arg(topic, keywords.mid(0, 5).join(u' '));
      clustered += int(atom["clips"].size());
    }
    std::printf("themes of clips %zu-%zu: %zu themes over %d clips\n  %s\n", from, from + 99, atoms.size(), clustered,
                qPrintable(labels.join(QStringLiteral("\n  "))));
    for (const auto& [topic, n] : themes) {
      std::printf("  %-9s %d themes\n", qPrintable(topic), n);
      EXPECT_LE(n, 2) << qPrintable(topic);
    }
  }
}

}  // namespace
}  // namespace korvel::analysis
