/*
 * Checks the gate that examines a clip's text before routing: share of NUL characters, quality
 * score, size limit and likeness to recent clips. The static functions are tested directly, with
 * evaluateNow combining them on the calling thread. The last two tests go through evaluate, which
 * runs on an IsolatePool and answers with a future, once with a working pool and once with a
 * disposed one.
 */
#include "features/triage/domain/triage_gate.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <cmath>
#include <thread>

#include "core/services/isolate_pool.h"
#include "core/utils/logger.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;

// Overwrites characters instead of inserting them, so the length stays as given and the density is
// nuls / length. The NULs sit at 0, 10, 20 and so on, so (nuls - 1) * 10 must be below length.
QString withNuls(int length, int nuls) {
  QString text(length, QLatin1Char('a'));
  for (int i = 0; i < nuls; ++i) text[i * 10] = QChar(0);
  return text;
}

QString repeated(const QString& word, int times) {
  QStringList words;
  for (int i = 0; i < times; ++i) words << word;
  return words.join(' ');
}

TEST(TriageGate, DetectsBinaryByNulDensityOfTheFirst4096Units) {
  // 6 of 100 is over the 5% limit; 5 of 100 is exactly on it and does not count as binary.
  EXPECT_TRUE(TriageGate::hasBinaryNullDensity(withNuls(100, 6)));
  EXPECT_FALSE(TriageGate::hasBinaryNullDensity(withNuls(100, 5)));
  EXPECT_FALSE(TriageGate::hasBinaryNullDensity(QString()));
  // NULs past the first 4096 units are not looked at.
  QString tail = QString(4096, QLatin1Char('a')) + QString(1000, QChar(0));
  // Over the whole string the density would be 1000 / 5096, almost 20%.
  EXPECT_FALSE(TriageGate::hasBinaryNullDensity(tail));
}

TEST(TriageGate, ScoresQualityFromPrintableShareUniqueWordsAndLength) {
  // The weights are 0.2 for the printable share, 0.6 for unique words among all words and 0.2 for
  // length / 20, which stops at 1: the 20 repeated words are 99 characters long and still get 0.2
  // for it.
  const struct {
    QString text;
    double score;
  } cases[] = {
      // 0.2 * 1 + 0.6 * (1 / 20) + 0.2 * 1
      {repeated("word", 20), 0.43},
      // 0.2 * 1 + 0.6 * 1 + 0.2 * (5 / 20)
      {"hello", 0.85},
      // three control characters: nothing printable, one unique word of length 3
      {QString::fromUtf8("\x01\x02\x03"), 0.63},
      {"   \n\t ", 0.0},
      {"", 0.0},
      // surrounding white space does not count towards the length
      {"  hello  ", 0.85},
      // Unicode white space parts words: 0.2 * 1 + 0.6 * (2 / 3) + 0.2 * (8 / 20)
      {QStringLiteral("東京\u3000東京\u00a0京都"), 0.68},
  };
  for (const auto& c : cases) EXPECT_NEAR(TriageGate::computeQualityScore(c.text), c.score, 1e-9) << qPrintable(c.text);
}

TEST(TriageGate, AppliesTheSizeLimitOnlyWhenItIsSet) {
  TriageConfig config;
  EXPECT_FALSE(TriageGate::isOversized(QString(51200, 'a'), config));
  EXPECT_TRUE(TriageGate::isOversized(QString(51201, 'a'), config));
  // White space around the text is not counted: a text at the limit copied
  // with its line end is within it.
  EXPECT_FALSE(TriageGate::isOversized(QString(51200, 'a') + "\n", config));
  EXPECT_FALSE(TriageGate::isOversized("\t " + QString(51200, 'a') + "\r\n", config));
  // White space inside the text does count: 51200 letters, a space and "b" make 51202.
  EXPECT_TRUE(TriageGate::isOversized(QString(51200, 'a') + " b\n", config));
  // A limit of 0 switches the check off.
  config.clipboardSizeLimit = 0;
  EXPECT_FALSE(TriageGate::isOversized(QString(600000, 'a'), config));
}

TEST(TriageGate, ReportsTheFirstCandidateWithTheHighestSimilarityAtOrAboveTheThreshold) {
  TriageConfig config;
  config.similarityThreshold = 0.75;
  const QString payload = "alpha bravo charlie delta";
  // Similarity is shared tokens over all distinct tokens of both texts. Case and punctuation do
  // not matter, so "b" and "c" tie, and a later candidate has to be strictly better to replace an
  // earlier one.
  const std::vector<RecentClipSnapshot> candidates{
      {"a", "unrelated words entirely"},
      {"b", "alpha bravo charlie"},          // 3 / 4 = 0.75, exactly the threshold
      {"c", "ALPHA, bravo! charlie"},        // equal similarity, later: not reported
      {"d", "   "},                          // no tokens: skipped
  };
  TriageGateResult result = TriageGate::evaluateNow(payload, candidates, config);
  EXPECT_EQ(result.dup, QString("b"));
  EXPECT_DOUBLE_EQ(result.sim, 0.75);

  config.similarityThreshold = 0.92;
  result = TriageGate::evaluateNow(payload, candidates, config);
  EXPECT_EQ(result.dup, std::nullopt);
  // The best similarity is reported even when it is too low to name a duplicate.
  EXPECT_DOUBLE_EQ(result.sim, 0.75);
  EXPECT_EQ(result.toString(), "TriageResult(binary=false, dup=null, sim=0.750, quality=1.000, oversized=false)");
}

TEST(TriageGate, SkipsSimilarityForShortOrBinaryPayloads) {
  // Two of the payloads equal a candidate, so without the skip they would be candidates for a
  // perfect match.
  const std::vector<RecentClipSnapshot> candidates{{"x", "ok"}, {"y", withNuls(100, 6)}};
  for (const QString& payload : {QString("ok"), withNuls(100, 6), QString("a b")}) {
    const TriageGateResult result = TriageGate::evaluateNow(payload, candidates, TriageConfig{});
    EXPECT_EQ(result.dup, std::nullopt);
    EXPECT_EQ(result.sim, 0.0);
  }
  const TriageGateResult empty = TriageGate::evaluateNow("", candidates, TriageConfig{});
  EXPECT_EQ(empty, (TriageGateResult{false, std::nullopt, 0.0, 0.0, false}));
}

TEST(TriageGate, TokensAreRunsOfMoreThanTwoLettersOrDigitsInAnyScript) {
  // "über" and "東京都" are tokens; "ab" and "𝔞𝔟" (two code points, four code units) are not.
  const std::vector<RecentClipSnapshot> candidates{{"same", QString::fromUtf8("Über 東京都 xy")}};
  // Both sides reduce to the same two tokens, hence 2 / 2. If the short runs counted too, it would
  // be 2 shared of 5, or 0.4.
  const TriageGateResult result =
      TriageGate::evaluateNow(QString::fromUtf8("über-東京都 ab 𝔞𝔟"), candidates, TriageConfig{});
  EXPECT_EQ(result.dup, QString("same"));
  EXPECT_DOUBLE_EQ(result.sim, 1.0);
}

TEST(TriageGate, EvaluatesOnThePoolWithTheConfigurationInForceAtTheStart) {
  IsolatePool pool(2, 5s);
  TriageConfig config;
  config.similarityThreshold = 0.7;
  TriageGate gate(pool, config);
  QFuture<TriageGateResult> result = gate.evaluate("alpha bravo charlie", {{"c1", "alpha bravo charlie"}});
  gate.setConfig(TriageConfig{});
  // Waiting here first matters because result() blocks for as long as the future is unfinished.
  ASSERT_TRUE(test::waitUntil([&] { return result.isFinished(); }));
  EXPECT_EQ(result.result().dup, QString("c1"));
}

TEST(TriageGate, AFailedEvaluationIsPermissiveButKeepsTheSizeLimit) {
  QStringList console;
  ConsoleWriter previous = logger().setConsoleWriter([&](const QString& line) { console << line; });
  IsolatePool pool(1, 5s);
  // Disposing of the pool before the gate uses it is what makes the evaluation fail.
  pool.dispose();
  TriageConfig config;
  // The payload is 7999 characters, under the default limit of 51200 but over this one.
  config.clipboardSizeLimit = 4096;
  TriageGate gate(pool, config);
  // Evaluated, this payload would be low quality; the permissive result is not.
  const QString secretPayload = repeated("hunter2", 1000);
  QFuture<TriageGateResult> result = gate.evaluate(secretPayload, {});
  ASSERT_TRUE(test::waitUntil([&] { return result.isFinished(); }));
  logger().setConsoleWriter(previous);

  // Only oversized differs from the permissive result, so the size check does not depend on the
  // pool.
  TriageGateResult expected = TriageGateResult::permissive();
  expected.oversized = true;
  EXPECT_EQ(result.result(), expected);
  const QString logged = console.join('\n');
  EXPECT_TRUE(logged.contains("TriageGate: Background evaluation failed, returning permissive result")) << qPrintable(logged);
  // The failure is logged without the clip's text, which may hold a secret.
  EXPECT_FALSE(logged.contains("hunter2"));
}

}  // namespace
}  // namespace korvel
