/*
 * Checks two routines that judge atoms by their score, clips and keywords: housekeeping, which
 * offers clean-up and stub deletion, and the bot explorer, which passes web discovery requests to
 * a callback. Their contexts carry hand-set artifacts in the place of what dedupe, tag pulse and
 * the planner produce. The bot tests collect the requests in a vector, so that nudges and requests
 * can be compared. Session keys decide whether a seed is swept again, so the order of runs within
 * a test matters.
 */
#include <gtest/gtest.h>

#include <QUuid>

#include "core/insights/local_signals.h"
#include "core/insights/site_discovery.h"
#include "core/insights/term_vectors.h"
#include "core/insights/routines/bot_explorer_routine.h"
#include "core/insights/routines/housekeeping_routine.h"
#include "routines/routine_fixture.h"
#include "support/log_capture.h"

namespace korvel {
namespace {

class SingleAtomRoutineTest : public test::RoutineTest {
 protected:
  static ThematicAtom scored(const QString& label, double score, const QStringList& keywords = {}) {
    ThematicAtom atom = test::makeAtom(label, 0, keywords);
    atom.score = score;
    return atom;
  }
};

TEST_F(SingleAtomRoutineTest, StubsAreShortTextClips) {
  // The cases bound a stub at two to ten words and at most two sentences: a lone word, three short
  // sentences and bare punctuation are all refused.
  const struct {
    const char* payload;
    bool stub;
  } cases[] = {
      {"buy milk", true},
      {"  Call Anna. Then leave!  ", true},
      {"word", false},
      {"one. two. three.", false},
      {"", false},
      {"a b c d e f g h i j", true},     // 10 words
      {"a b c d e f g h i j k", false},  // 11 words
      {"...", false},
      // a paragraph of 150 characters is no very small stub
      {"Reinvesting dividends buys more shares. Over decades the shares pay dividends of their own, and the "
       "compounding does most of the work.",
       false},
  };
  for (const auto& c : cases) EXPECT_EQ(HousekeepingRoutine::isStub(c.payload), c.stub) << c.payload;
  // Two words but 62 characters, so the length alone refuses it. The housekeeping test below
  // accepts a text of 60.
  EXPECT_FALSE(HousekeepingRoutine::isStub(QString(61, QChar('a')).insert(30, ' ')));
}

TEST_F(SingleAtomRoutineTest, HousekeepingCleansQuietAndDuplicateAtomsAndOffersStubs) {
  HousekeepingRoutine housekeeping(container);
  ThematicAtom quiet = scored("Quiet", 0.25);
  // Two of the five clips are stubs: "s1" and "long", whose 55 letters and " tail" make 60
  // characters. "one" is a single word, "link" is not of the text type and "gone" is archived.
  quiet.clips = {test::makeClip("s1", " buy milk "), test::makeClip("long", QString(60 - 5, QChar('x')) + " tail"),
                 test::makeClip("one", "word"), test::makeClip("link", "see this", "url")};
  quiet.clips.push_back(test::makeClip("gone", "two words"));
  quiet.clips.back().isArchived = true;
  RoutineContext context = contextOf({quiet, scored("Busy", 0.9), scored("Rust", 0.9), scored("Rust async", 0.5)});
  // Uses the "A <-> B" text form that dedupe writes into this artifact.
  context.artifacts.duplicatePairs = QStringList{"Quiet <-> Other", "Rust async <-> Tokio"};

  const RoutineOutput output = run(housekeeping, context);
  QStringList ids;
  for (const Nudge& n : output.nudges) ids << n.id;
  // Nudges follow the order of the atoms, with an atom's stubs right after its clean-up nudge.
  // "Busy" and "Rust" have the same score, yet "Rust" is listed, because its label occurs in the
  // text of the pair "Rust async <-> Tokio".
  EXPECT_EQ(ids, (QStringList{"clean_Quiet", "delete_stub_s1", "delete_stub_long", "clean_Rust", "clean_Rust async"}));
  // "Quiet" has a low score and also appears in a pair; the duplicate wording takes precedence.
  EXPECT_EQ(output.nudges[0].message, "\"Quiet\" looks close to a neighboring cluster. You may want to fold the "
                                      "duplicate pieces together.");
  EXPECT_DOUBLE_EQ(output.nudges[0].confidence, 0.9);
  const Nudge& stub = output.nudges[1];
  EXPECT_EQ(stub.message, "You have a very small, copied stub: \"buy milk\". Would you like to delete this stub?");
  EXPECT_DOUBLE_EQ(stub.confidence, 0.95);
  EXPECT_EQ(stub.pipelineTrace, (QStringList{"Engine Maintenance", "Stub Deletion Analysis"}));
  EXPECT_EQ(stub.triggerLabel, "Stub Deletion Analysis");
  // The metadata keeps the payload with its outer spaces, whereas the message quotes it trimmed.
  EXPECT_EQ(stub.metadata->dump(), R"({"clipId":"s1","stubText":" buy milk "})");
  ASSERT_EQ(stub.actions.size(), 2u);
  EXPECT_EQ(stub.actions[0], (NudgeActionSpec{NudgeActionKind::dismiss, "KEEP", std::nullopt}));
  EXPECT_EQ(stub.actions[1],
            (NudgeActionSpec{NudgeActionKind::deleteStub, "DELETE", QString("Delete this small, copied stub clip")}));
  // The quoted text is cut to 47 characters plus three dots, 50 in all.
  EXPECT_EQ(output.nudges[2].message, "You have a very small, copied stub: \"" + QString(47, QChar('x')) +
                                          "...\". Would you like to delete this stub?");
  EXPECT_EQ(output.trace, QStringList{"Maintenance scan complete"});

  // With no duplicate pairs the low score is the only reason left, which changes the wording and
  // lowers the confidence.
  const RoutineOutput alone = run(housekeeping, contextOf({scored("Fading", 0.1)}));
  EXPECT_EQ(alone.nudges.at(0).message, "\"Fading\" has gone quiet. Archive it for now, or keep it visible if it still matters.");
  EXPECT_DOUBLE_EQ(alone.nudges.at(0).confidence, 0.4);
}

TEST_F(SingleAtomRoutineTest, TheBotSendsOneSweepPerUnexploredSeed) {
  // Declared before the routine because the callback keeps a reference to it.
  std::vector<WebDiscoveryRequest> sent;
  BotExplorerRoutine bot(container, [&](const WebDiscoveryRequest& request) { sent.push_back(request); });
  // A seed consists of the first three keywords, so "d" drops out and "Rust" and "Twin" both yield
  // "a b c".
  RoutineContext context = contextOf({scored("Rust", 0.2, {"a", "b", "c", "d"}), scored("Twin", 0.2, {"a", "b", "c"}),
                                      scored("Go", 0.2, {"go"})});
  context.artifacts.velocitySignal = 0.45;
  // Being listed in the plan is what lets atoms with a score of only 0.2 qualify.
  context.artifacts.plan = QStringList{"pivot", "bot_explorer"};

  const RoutineOutput output = run(bot, context);
  ASSERT_EQ(output.nudges.size(), 3u);  // "Twin" shares the seed but the keys were read before the loop
  const Nudge& nudge = output.nudges[0];
  EXPECT_EQ(nudge.id, "bot_Rust");
  EXPECT_EQ(nudge.message, "\"Rust\" has enough signal for a wider pass. A focused discovery sweep has been started "
                           "with up to 7 sources.");
  EXPECT_DOUBLE_EQ(nudge.confidence, 0.925);
  EXPECT_EQ(nudge.kind, NudgeKind::discovery);
  EXPECT_EQ(nudge.triggerLabel, "Reasoned Discovery");
  EXPECT_EQ(output.trace, QStringList{"Bot deployed with depth 7"});

  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].clipsJson, "[]");  // a theme without clips has nothing to search
  EXPECT_EQ(sent[0].keywords, (QStringList{"a", "b", "c"}));
  EXPECT_EQ(sent[0].maxSites, 7);
  // The id is drawn anew for each request, so only its UUID version and its difference from the
  // next one can be checked.
  EXPECT_EQ(QUuid::fromString(sent[0].requestId).version(), QUuid::Random);
  EXPECT_NE(sent[0].requestId, sent[1].requestId);
  // Three nudges leave two keys, as the seed shared by "Rust" and "Twin" is stored once.
  EXPECT_EQ(session().state().exploredAtomKeys, (QStringList{"a b c", "go"}));

  test::LogCapture log;
  EXPECT_TRUE(run(bot, context).nudges.empty());
  EXPECT_EQ(sent.size(), 3u);
  EXPECT_TRUE(log.contains(LogLevel::debug, "BotExplorer: Skipping already explored seed: a b c"));

  // Outside a plan that lists it, only strong atoms qualify.
  session().clear();
  // The limit is strict: 0.7 stays out and 0.71 passes. This context has no velocity signal, so
  // depth and confidence take their base values, 3 and 0.7.
  RoutineContext unplanned = contextOf({scored("Weak", 0.7, {"w"}), scored("Strong", 0.71, {"s"})});
  const RoutineOutput strong = run(bot, unplanned);
  ASSERT_EQ(strong.nudges.size(), 1u);
  EXPECT_EQ(strong.nudges[0].id, "bot_Strong");
  EXPECT_DOUBLE_EQ(strong.nudges[0].confidence, 0.7);
  EXPECT_EQ(strong.trace, QStringList{"Bot deployed with depth 3"});
}

TEST_F(SingleAtomRoutineTest, TheSweepSearchesTheThemesClipsForItsWords) {
  // The theme's clips name the sites; the sweep finds those its words lead to,
  // and never reads a sensitive clip.
  ThematicAtom atom = scored("Tokio", 0.9, {"tokio", "runtime", "async"});
  // "t3" has none of the theme's words but is still sent, because the choice by keyword is left to
  // the site search. "t4" would match and is held back on account of its tag.
  atom.clips = {test::makeClip("t1", "The tokio runtime guide at https://tokio.rs/tokio/tutorial explains tasks"),
                test::makeClip("t2", "https://docs.rs/tokio", "url"),
                test::makeClip("t3", "Sourdough starter notes from https://bread.example/starter"),
                test::makeClip("t4", "tokio token https://secret.example/runtime")};
  atom.clips[1].articleText = "Tokio: an async runtime for Rust";
  atom.clips[3].tag = "#Sensitive";
  std::vector<WebDiscoveryRequest> sent;
  BotExplorerRoutine bot(container, [&](const WebDiscoveryRequest& request) { sent.push_back(request); });

  ASSERT_EQ(run(bot, contextOf({atom})).nudges.size(), 1u);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].keywords, (QStringList{"tokio", "runtime", "async"}));
  QList<QString> texts;
  // Joins each clip's text with its article, if it has one. The text of "t2" is a bare link, so
  // the words that make it match are found only in the article.
  for (const analysis::ClipPayload& clip : analysis::decodeClipPayloads(sent[0].clipsJson)) {
    const auto article = clip.raw.find("articleText");
    texts << clip.text + u' ' + (article == clip.raw.end() ? QString() : analysis::jsonTextForm(*article));
  }
  EXPECT_EQ(texts.size(), 3);
  const analysis::KeywordSites found = analysis::discoverSitesFor(texts, sent[0].maxSites, sent[0].keywords);
  QStringList domains;
  for (const auto& site : found.sites) domains << fromStd(site["domain"].get<std::string>());
  // "t2" mentions tokio, async and runtime, "t1" only tokio and runtime, so docs.rs leads although
  // its clip comes second. The bread site drops out because no keyword occurs in its clip.
  EXPECT_EQ(domains, (QStringList{"docs.rs", "tokio.rs"}));  // the page that mentions all three first
}

TEST(BotExplorer, DepthAndConfidenceFollowTheVelocity) {
  // The depths fit three plus ten times the velocity, rounded down and held between 3 and 10: 0.45
  // gives 7.5 and so 7, while 2.0 would give 23 and stops at 10. The confidences fit 0.7 plus half
  // the velocity, held between 0.7 and 0.95: 0.45 gives 0.925.
  const struct {
    double velocity;
    int depth;
    double confidence;
  } cases[] = {{0.0, 3, 0.7}, {0.45, 7, 0.925}, {0.5, 8, 0.95}, {0.69, 9, 0.95}, {2.0, 10, 0.95}, {-1.0, 3, 0.7}};
  for (const auto& c : cases) {
    EXPECT_EQ(BotExplorerRoutine::sweepDepth(c.velocity), c.depth) << c.velocity;
    EXPECT_DOUBLE_EQ(BotExplorerRoutine::sweepConfidence(c.velocity), c.confidence) << c.velocity;
  }
}

}  // namespace
}  // namespace korvel
