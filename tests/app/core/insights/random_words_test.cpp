// What the screening of secrets misses never leaves the analysis: a word
// that reads as random (a key, a token, a generated password) is no keyword,
// vocabulary term, theme name or discovery query, while words with digits
// that are words ("mp3", "x86_64") stay.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/insights/clustering.h"
#include "core/insights/local_analysis_bus.h"
#include "core/insights/local_signals.h"
#include "core/insights/term_vectors.h"
#include "core/utils/json.h"
#include "core/utils/random_text.h"
#include "signal_recorder.h"

namespace korvel {
namespace {

using test::SignalRecorder;

// Tokens in shapes no rule of the screening knows, in prose that holds no
// name of a secret.
const QString kToken = QStringLiteral("uppsxnh7d5pa5mnhaobn60wrqggsk7no");
const QString kMixedCaseToken = QStringLiteral("XqZ8vLm2K9pWt4Rb7YcN");

bool anyRandom(const QStringList& words) {
  return std::any_of(words.begin(), words.end(), [](const QString& w) { return holdsRandomWord(w); });
}

TEST(RandomWordsTest, AClipsKeywordsAndTermsHoldNoRandomWord) {
  SignalRecorder<AnalyticalEnrichedResponse> answers(AnalyticalEnrichedResponse::localSignalStream());
  const QString text = QStringLiteral("Lantern harvest notes: ship the %1 build and %2 tonight, with the x86_64 "
                                      "and mp3 files for the lantern fair")
                           .arg(kToken, kMixedCaseToken);
  ProcessClipRequest{"random-words", text, "clip-random-words"}.sendLocalSignal();
  ASSERT_TRUE(answers.waitFor("random-words"));
  const AnalyticalEnrichedResponse answer = answers.forRequest("random-words").first();
  const OrderedJson keywordList = parseJson(answer.keywordsJson);
  const OrderedJson termList = parseJson(answer.termsJson.value_or(QStringLiteral("[]")));
  QStringList given;
  for (const auto& list : {keywordList, termList})
    for (const auto& word : list) given << fromStd(word.get<std::string>());
  EXPECT_FALSE(anyRandom(given)) << given.join(u' ').toStdString();
  EXPECT_TRUE(given.contains("lantern")) << given.join(u' ').toStdString();
  const QStringList words = analysis::tokens(text, analysis::TokenFilter{{}, false});
  EXPECT_FALSE(words.contains(kToken));
  EXPECT_FALSE(words.contains(kMixedCaseToken.toLower()));
  for (const char* word : {"x86_64", "mp3", "lantern"}) EXPECT_TRUE(words.contains(word)) << word;
}

TEST(RandomWordsTest, AThemeIsNeverNamedByARandomWordItsClipsShare) {
  // Three notes that share a token (pasted into each) and a few words.
  OrderedJson clips = OrderedJson::array();
  const QStringList texts{"quokka feeding schedule " + kToken, "quokka enclosure cleaning " + kToken,
                          "quokka vet visit notes " + kToken};
  for (qsizetype i = 0; i < texts.size(); ++i)
    clips.push_back(OrderedJson{{"id", toStd(QString::number(i))}, {"payload", toStd(texts.at(i))}});
  analysis::ClusterInput input;
  input.clipsJson = dumpJson(clips);
  input.minClusterSize = 2;
  const OrderedJson atoms = parseJson(analysis::clusterPayload(input).atomsJson);
  ASSERT_FALSE(atoms.empty());
  for (const auto& atom : atoms) {
    EXPECT_FALSE(holdsRandomWord(fromStd(atom["label"].get<std::string>()))) << atom.dump();
    for (const auto& keyword : atom["commonKeywords"])
      EXPECT_FALSE(holdsRandomWord(fromStd(keyword.get<std::string>()))) << atom.dump();
  }
}

TEST(RandomWordsTest, ADiscoveryOfRandomWordsAloneFindsNothing) {
  SignalRecorder<WebDiscoveryResponse> answers(WebDiscoveryResponse::localSignalStream());
  OrderedJson clips = OrderedJson::array();
  clips.push_back(OrderedJson{{"id", "1"}, {"payload", toStd("see https://lanterns.example.org " + kToken)}});
  WebDiscoveryRequest request;
  request.requestId = QStringLiteral("random-query");
  request.clipsJson = dumpJson(clips);
  request.keywords = {kToken};
  request.sendLocalSignal();
  ASSERT_TRUE(answers.waitFor("random-query", 2));
  const WebDiscoveryResponse final = answers.forRequest("random-query").last();
  EXPECT_EQ(final.sitesJson, QStringLiteral("[]"));
  EXPECT_EQ(final.matchingClips, 0);
}

}  // namespace
}  // namespace korvel
