/*
 * Checks the summariser from its choice of sentences down to the single score. summarize cleans
 * and splits the text, scores the sentences, picks the best share and returns them in text order
 * with the top sentence and keywords; long input is cut into windows first. The static steps for
 * windows, selection count, scores and roles are also tested directly with exact numbers, so a
 * changed weight or limit has to be changed here too.
 */
#include "core/services/summarizer_engine.h"

#include <gtest/gtest.h>

#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <limits>

#include "core/services/summarizer_engine_preprocessor.h"

namespace korvel {
namespace {

// `count` distinct sentences that share few words, so none is dropped as a repeat.
QString distinctSentences(int count) {
  QStringList out;
  for (int i = 0; i < count; ++i) out << QStringLiteral("The topic%1 covers detail%1 and note%1 today.").arg(i);
  return out.join(u' ');
}

TEST(SummarizerEngineTest, SelectsSentencesByRatio) {
  struct Case {
    int sentences;
    double ratio;
    int selected;
  };
  // The count is sentences times ratio, rounded up: 11 x 0.2 = 2.2 gives 3. It stops at 20, so 101
  // sentences at 0.2, which would give 21, still yield 20. NaN makes ordering comparisons false
  // and could slip through a plain range check; here it picks 2 of 10, as a ratio of 0.2 does.
  const Case cases[] = {{9, 0.2, 2}, {10, 0.2, 2}, {11, 0.2, 3}, {100, 0.2, 20}, {101, 0.2, 20}, {11, 0.1, 2},
                        {10, 0.7, 5},  // acts as 0.5
                        {30, 0.01, 2},  // acts as 0.05
                        {10, std::numeric_limits<double>::quiet_NaN(), 2},
                        {1, 0.2, 1}};
  const SummarizerEngine engine;
  for (const Case& c : cases) {
    const SummaryResult result = engine.summarize(distinctSentences(c.sentences), SummarizerTaskType::summarize, c.ratio);
    EXPECT_EQ(result.sentences.size(), c.selected) << c.sentences << " at " << c.ratio;
    EXPECT_EQ(result.summary, result.sentences.join(u' '));
  }
  EXPECT_EQ(SummarizerEngine::selectionCount(0, 0.2), 1);
}

TEST(SummarizerEngineTest, KeepsTextOrderAndNamesTheBestSentenceOnTop) {
  const QString text =
      "The garden needs water every morning in summer. "
      "Neighbours talk about the weather over the fence. "
      "Cats sleep on the warm stones near the door. "
      "Birds visit the feeder when the seeds are fresh. "
      "Sales increased 40% because the research data showed a million new buyers, according to the study. "
      "Evening light falls across the quiet yard again.";
  const SummaryResult result = SummarizerEngine().summarize(text, SummarizerTaskType::summarize, 0.5);
  // Half of six sentences is three. ASSERT stops the test on a mismatch, because first() must not
  // be called on an empty list.
  ASSERT_EQ(result.sentences.size(), 3);
  EXPECT_TRUE(result.topSentence.startsWith("Sales increased 40%"));
  // The first sentence is selected too and stays first, although it scored lower.
  EXPECT_EQ(result.sentences.first(), "The garden needs water every morning in summer.");
  EXPECT_TRUE(result.sentences.contains(result.topSentence));
  EXPECT_FALSE(result.keywords.isEmpty());
  EXPECT_LE(result.keywords.size(), 10);
}

TEST(SummarizerEngineTest, NothingToSummarizeGivesTheEmptyResult) {
  const SummarizerEngine engine;
  for (const QString& text : {QString(), QStringLiteral("  "), QStringLiteral("A! B? C!"), QStringLiteral("<p></p>")})
    EXPECT_EQ(engine.summarize(text), SummaryResult{}) << text.toStdString();
  // Long text whose windows all come out empty falls back to its first 3000 units, also empty.
  EXPECT_EQ(engine.summarize(QStringLiteral("a! ").repeated(20000)), SummaryResult{});
}

TEST(SummarizerEngineTest, OneSentenceIsItsOwnSummary) {
  const SummaryResult result = SummarizerEngine().summarize("Only one sentence lives here");
  EXPECT_EQ(result.summary, "Only one sentence lives here");
  EXPECT_EQ(result.topSentence, result.summary);
  EXPECT_EQ(result.sentences, QStringList{result.summary});
}

TEST(SummarizerEngineTest, LongTextsGoThroughOverlappingWindows) {
  // Starts lie 2800 units apart: 17 x 2800 = 47,600 is the last one below 50,001, which with the
  // start at 0 makes 18. A length of exactly 2800 needs no second window; 2801 does.
  const QList<qsizetype> starts = SummarizerEngine::windowStarts(50'001);
  EXPECT_EQ(starts.size(), 18);
  EXPECT_EQ(starts.last(), 47'600);
  EXPECT_EQ(SummarizerEngine::windowStarts(2800).size(), 1);
  EXPECT_EQ(SummarizerEngine::windowStarts(2801).size(), 2);

  // At 50,000 units the text is summarised whole: every selected sentence is
  // one of its own. One unit more and window cuts inside sentences show.
  QString text;
  for (int i = 0; text.size() < 50'000; ++i)
    text += QStringLiteral("Entry%1 records measurement%1 for station%1 again. ").arg(i);
  // The loop overshoots, so the text is cut to exactly 50,000 units, the largest size still
  // handled in one pass. Appending a single x below is what switches to windows.
  text.truncate(50'000);
  const QStringList whole = TextPreprocessor::process(text);
  const SummaryResult onePass = SummarizerEngine().summarize(text);
  for (const QString& sentence : onePass.sentences) EXPECT_TRUE(whole.contains(sentence)) << sentence.toStdString();
  const SummaryResult windowed = SummarizerEngine().summarize(text + u'x');
  bool cut = false;
  for (const QString& sentence : windowed.sentences) cut = cut || !whole.contains(sentence);
  EXPECT_TRUE(cut);
}

TEST(SummarizerEngineTest, CuePhrasesAndRolesChangeTheScoreByTask) {
  // The middle sentence differs only in " because " and "%": cue weights 0.4 + 0.6,
  // and the role evidence instead of noise.
  const QString first = "Opening line about the harbour town.";
  const QString last = "Closing line about the harbour town.";
  // Both versions have six words and stand in the middle of three: index 1 is neither below 0.15 x
  // 3 = 0.45 nor above 0.85 x 3 = 2.55, so position gives no role and only the wording decides.
  const QString evidence = "Sales increased 5% because of demand";
  const QString plain = "Sales increased 5 becausx of demand";
  struct Case {
    SummarizerTaskType task;
    double difference;
  };
  const Case cases[] = {{SummarizerTaskType::summarize, 1.0},
                        {SummarizerTaskType::litReview, 1.5},
                        {SummarizerTaskType::presentation, 2.3},
                        {SummarizerTaskType::spreadsheet, 2.0},
                        {SummarizerTaskType::swot, 1.0}};
  for (const Case& c : cases) {
    // Subtracting the two cancels what both sentences score alike, such as position and length, so
    // the test does not depend on those weights.
    const double with = SummarizerEngine::scoreSentences({first, evidence, last}, c.task)[1];
    const double without = SummarizerEngine::scoreSentences({first, plain, last}, c.task)[1];
    EXPECT_NEAR(with - without, c.difference, 1e-9) << int(c.task);
  }
}

TEST(SummarizerEngineTest, ScoresOneSentenceByLengthNegationAndRole) {
  // One sentence: position 1.5, term weight 1, centrality 1, topic +0.5 under summarize.
  auto score = [](const QString& sentence, SummarizerTaskType task = SummarizerTaskType::summarize) {
    return SummarizerEngine::scoreSentences({sentence}, task).first();
  };
  auto words = [](int count) {
    QStringList out;
    for (int i = 0; i < count; ++i) out << QStringLiteral("walrus") + QChar(u'a' + i % 26) + QChar(u'a' + i / 26);
    return out.join(u' ');
  };
  EXPECT_NEAR(score(words(4)), 4.0 - 0.3, 1e-9);
  EXPECT_NEAR(score(words(5)), 4.0 + 0.2, 1e-9);
  EXPECT_NEAR(score(words(10)), 4.0 + 0.5, 1e-9);
  EXPECT_NEAR(score(words(30)), 4.0 + 0.5, 1e-9);
  EXPECT_NEAR(score(words(50)), 4.0 + 0.2, 1e-9);
  EXPECT_NEAR(score(words(51)), 4.0, 1e-9);
  // Two words are added to eight, so the 0.5 for ten words applies, and the negative wording takes
  // off 0.4 in all.
  EXPECT_NEAR(score(words(8) + " never failed"), 4.0 + 0.5 - 0.4, 1e-9);
  // Here the topic role costs 0.5 instead of adding it: 1.5 + 1 + 1 = 3.5, less 0.3 for four
  // words, less 0.5, makes 2.7.
  EXPECT_NEAR(score(words(4), SummarizerTaskType::spreadsheet), 3.5 - 0.3 - 0.5, 1e-9);
}

TEST(SummarizerEngineTest, DiscourseRoles) {
  struct Case {
    const char* sentence;
    qsizetype index;
    DiscourseRole role;
  };
  // The indexes are taken out of 10 sentences. Wording outranks position: "Thus it ends" is a
  // conclusion at index 0, where position alone would say topic. Index 5 lies between both bounds
  // and so leaves the role to the wording.
  const Case cases[] = {
      {"In conclusion the plan works", 1, DiscourseRole::conclusion},
      {"Thus it ends", 0, DiscourseRole::conclusion},
      {"A late sentence", 9, DiscourseRole::conclusion},  // 9 > 0.85 x 10
      {"It rose because people came", 5, DiscourseRole::evidence},
      {"It rose as a result", 5, DiscourseRole::evidence},
      {"Up 12.5% this year", 5, DiscourseRole::evidence},
      {"Up 3.% this year", 5, DiscourseRole::evidence},
      {"HOWEVER it fell", 0, DiscourseRole::transition},  // even among the first
      {"On the other hand it fell", 5, DiscourseRole::transition},
      {"Because it fell", 5, DiscourseRole::noise},  // no blank before "because"
      {"An opening sentence", 1, DiscourseRole::topic},  // 1 < 1.5
      {"A middle sentence", 5, DiscourseRole::noise},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SummarizerEngine::classifyDiscourseRole(c.sentence, c.index, 10), c.role) << c.sentence;
}

TEST(SummarizerEngineTest, RunsOnSeveralThreadsAtOnceWithTheSameResult) {
  const QString text = distinctSentences(40);
  const SummaryResult expected = SummarizerEngine().summarize(text);
  QList<QFuture<SummaryResult>> runs;
  // Each run has its own engine and its own copy of the text, so results could differ only through
  // state shared behind the class. result() waits for its run.
  for (int i = 0; i < 6; ++i) runs << QtConcurrent::run([text] { return SummarizerEngine().summarize(text); });
  for (QFuture<SummaryResult>& run : runs) EXPECT_EQ(run.result(), expected);
}

}  // namespace
}  // namespace korvel
