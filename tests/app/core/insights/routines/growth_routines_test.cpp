/*
 * Exercises the insight routines that react to growth in a topic: score jumps, bursts of recent
 * clips, week-on-week trends and fresh media. The tests build atoms whose clips lie a chosen
 * number of seconds before one fixed clock value, run a routine on them and compare nudges, trace
 * and artifacts with literal values. Counting ages back from that clock lets a test hit a window
 * edge to the second. Memory between passes takes two forms: earlier scores travel in the
 * context's artifacts, while the temporal routine leaves keys in the session, so a second run on
 * the same context can end differently.
 */
#include <gtest/gtest.h>

#include "core/insights/multimodal/media_nudge_generator.h"
#include "core/insights/nudges/temporal_analyzer.h"
#include "core/insights/routines/cluster_wake_routine.h"
#include "core/insights/routines/tag_pulse_routine.h"
#include "core/insights/routines/temporal_awareness_routine.h"
#include "routines/routine_fixture.h"

namespace korvel {
namespace {

// Clip ages and the timestamps inside nudge ids derive from this value, which is why ids can be
// compared in full.
const QDateTime kNow = test::kRoutineNow;

// An atom with clips taken the given numbers of seconds before now.
ThematicAtom atomWithClipsAgo(const QString& label, const std::vector<qint64>& secondsAgo, double score = 0.0,
                              const QString& contentType = QStringLiteral("text")) {
  ThematicAtom atom = test::makeAtom(label);
  atom.score = score;
  // Numbers the clips within the atom, giving ids such as "L0" and "L1". Two atoms with the same
  // label in one context would share clip ids.
  int i = 0;
  for (qint64 ago : secondsAgo)
    atom.clips.push_back(test::makeClip(label + QString::number(i++), "note", contentType, kNow.addSecs(-ago)));
  return atom;
}

// The parentheses select the constructor that takes a count and a value; braces would be read as a
// list of elements.
std::vector<qint64> repeated(qint64 ago, int count) { return std::vector<qint64>(size_t(count), ago); }

class GrowthRoutineTest : public test::RoutineTest {
 protected:
  // Hides the fixture's method of the same name in order to seed two inputs: a trace line, which
  // nudges are expected to extend with their own, and the previous scores. The scores are assigned
  // even when the argument is omitted, so the default is a present but empty map; a test of the
  // first pass has to reset the field itself.
  RoutineContext contextOf(std::vector<ThematicAtom> atoms, AtomScores previous = {}) const {
    RoutineContext context = RoutineTest::contextOf(std::move(atoms));
    context.pipelineTrace = {"Intent inferred: maintenance"};
    context.artifacts.previousAtomScores = previous;
    return context;
  }
  static AtomScores scores(std::initializer_list<std::pair<const char*, double>> entries) {
    AtomScores map;
    for (const auto& [label, score] : entries) map.set(QString::fromLatin1(label), score);
    return map;
  }
};

TEST_F(GrowthRoutineTest, TagPulseFlagsRisesAboveFourTenths) {
  TagPulseRoutine pulse(container);
  // "L" climbs by 0.8 - 0.3 = 0.5 and "M" by 0.95 - 0.5 = 0.45, so both pass the limit. Of L's
  // clips, those 10, 60 and 200 seconds old count as fresh and the one 400 seconds old does not,
  // hence "3 fresh things".
  const RoutineOutput output = run(pulse, contextOf({atomWithClipsAgo("L", {10, 60, 200, 400}, 0.8),
                                                     atomWithClipsAgo("M", {10}, 0.95),
                                                     atomWithClipsAgo("N", {}, 0.9)},
                                                    scores({{"L", 0.3}, {"M", 0.5}, {"N", 0.5}})));
  ASSERT_EQ(output.nudges.size(), 2u);
  const Nudge& hot = output.nudges[0];
  EXPECT_EQ(hot.id, QStringLiteral("pulse_L_%1").arg(kNow.toMSecsSinceEpoch()));
  EXPECT_EQ(hot.message, "You have clipped 3 fresh things around \"L\". This topic is heating up; the newest trail "
                         "can be extracted from here.");
  // Confidence is one and a half times the rise: 1.5 * 0.5 = 0.75.
  EXPECT_DOUBLE_EQ(hot.confidence, 0.75);
  EXPECT_EQ(hot.kind, NudgeKind::tagPulse);
  EXPECT_EQ(hot.triggerLabel, "Velocity Spike");
  EXPECT_EQ(hot.pipelineTrace, (QStringList{"Intent inferred: maintenance", "Velocity Spike"}));
  EXPECT_EQ(hot.routineType, "tag_pulse");
  EXPECT_EQ(hot.title, "Tag Pulse");
  EXPECT_EQ(hot.createdAt, kNow);
  EXPECT_FALSE(hot.provenance.has_value());
  EXPECT_TRUE(output.nudges[1].message.startsWith("You have clipped a fresh thing around \"M\"."));
  EXPECT_DOUBLE_EQ(output.nudges[1].confidence, 1.5 * (0.95 - 0.5));
  // "N" rose by exactly 0.4: no nudge.
  EXPECT_EQ(output.trace, QStringList{"Velocity analysis complete (max: 0.5)"});
  // The largest rise of the pass is handed on as an artifact, the same one the bot explorer
  // derives its sweep depth from.
  EXPECT_DOUBLE_EQ(*output.artifacts.velocitySignal, 0.5);
  // The current scores replace the earlier ones, also for "N", which got no nudge, so the next
  // pass measures against this one.
  EXPECT_EQ(output.artifacts.previousAtomScores, scores({{"L", 0.8}, {"M", 0.95}, {"N", 0.9}}));
}

TEST_F(GrowthRoutineTest, TagPulseOnTheFirstPassAndWithoutRises) {
  TagPulseRoutine pulse(container);
  RoutineContext first = contextOf({atomWithClipsAgo("new", {}, 2.0)});
  // With no earlier scores the whole score counts as the rise, here 2.0. Times 1.5 that is 3.0,
  // and the confidence is capped at 1.0.
  first.artifacts.previousAtomScores.reset();
  const RoutineOutput fresh = run(pulse, first);
  ASSERT_EQ(fresh.nudges.size(), 1u);
  EXPECT_DOUBLE_EQ(fresh.nudges[0].confidence, 1.0);
  EXPECT_EQ(fresh.trace, QStringList{"Velocity analysis complete (max: 2.0)"});

  // A fall from 0.6 to 0.2 is no negative velocity: the reported maximum stops at 0.0.
  const RoutineOutput calm = run(pulse, contextOf({atomWithClipsAgo("a", {}, 0.2)}, scores({{"a", 0.6}})));
  EXPECT_TRUE(calm.nudges.empty());
  EXPECT_EQ(calm.trace, QStringList{"Velocity analysis complete (max: 0.0)"});
}

TEST_F(GrowthRoutineTest, ClusterWakeProjectsTheTimeToTenClips) {
  ClusterWakeRoutine wake(container);
  // The pace is the number of clips from the last five minutes divided by five. "L" has four
  // clips, three of them recent, so 6 are missing at 0.6 per minute, which makes 10 minutes. "big"
  // already has its ten clips and "quiet" has no recent one, so neither has a pace to project.
  const RoutineOutput output = run(wake, contextOf({atomWithClipsAgo("L", {10, 20, 30, 3600}),
                                                    atomWithClipsAgo("single", {10, 7200}),
                                                    atomWithClipsAgo("big", repeated(5, 10)),
                                                    atomWithClipsAgo("quiet", {3600})}));
  ASSERT_EQ(output.nudges.size(), 1u);
  const Nudge& nudge = output.nudges[0];
  EXPECT_EQ(nudge.id, "wake_L");
  EXPECT_EQ(nudge.message, "\"L\" picked up 3 clips in the last few minutes. At this pace, it may be ready to "
                           "summarize in about 10m.");
  EXPECT_DOUBLE_EQ(nudge.confidence, 0.85);
  EXPECT_EQ(nudge.kind, NudgeKind::bot);
  EXPECT_EQ(nudge.triggerLabel, "Growth Prediction");
  EXPECT_EQ(output.artifacts.growthEta, std::chrono::minutes(10));
  EXPECT_EQ(output.trace, QStringList{"Growth projections updated"});

  // One recent clip of two: 8 remaining at 0.2 per minute, the shortest would be 40; "L" is shorter.
  const RoutineOutput lone = run(wake, contextOf({atomWithClipsAgo("single", {10, 7200})}));
  EXPECT_TRUE(lone.nudges.empty());
  EXPECT_EQ(lone.artifacts.growthEta, std::chrono::minutes(40));
  // Past ten clips there is nothing left to project, and the artifact stays unset instead of
  // becoming zero.
  EXPECT_FALSE(run(wake, contextOf({atomWithClipsAgo("big", repeated(5, 12))})).artifacts.growthEta.has_value());
}

TEST_F(GrowthRoutineTest, TrendAgainstThePreviousWeek) {
  std::vector<qint64> week = repeated(3600, 6);
  // Fourteen clips over seven prior days average 2 a day, and today's 6 divided by 2 gives the
  // ratio 3.0.
  const std::vector<qint64> prior = repeated(2 * 86400, 14);
  week.insert(week.end(), prior.begin(), prior.end());
  // A report holds the ratio, its wording, today's count and the prior week's count. An age of
  // exactly 86400 seconds already belongs to the prior week, which still includes clips seven days
  // old: "steady" needs both of its clips of that age to reach 7 prior, a mean of 1 a day against
  // 1 today. Clips nine days old fall into neither window. With no prior clips there is no mean to
  // divide by, and the ratio equals today's count.
  const struct {
    const char* name;
    std::vector<qint64> ago;
    TemporalTrendReport report;
  } cases[] = {
      {"no clips", {}, {1.0, "Stable", 0, 0}},
      {"three times the daily mean", week, {3.0, "Trending significantly higher (up 3.0x compared to last week)", 6, 14}},
      {"only today", repeated(60, 6), {6.0, "Fresh interest spike (6 new items today)", 6, 0}},
      {"only older than eight days", repeated(9 * 86400, 3), {1.0, "Stable interest", 0, 0}},
      {"steady", {60, 2 * 86400, 3 * 86400, 4 * 86400, 5 * 86400, 6 * 86400, 7 * 86400, 7 * 86400}, {1.0, "Holding steady compared to last week", 1, 7}},
      {"cooling", {2 * 86400, 2 * 86400, 2 * 86400, 2 * 86400, 2 * 86400, 2 * 86400, 2 * 86400, 2 * 86400, 2 * 86400, 2 * 86400, 2 * 86400, 2 * 86400, 2 * 86400, 2 * 86400, 2 * 86400}, {0.0, "Cooling down compared to last week", 0, 15}},
      {"exactly a day ago counts as prior", {86400}, {0.0, "Cooling down compared to last week", 0, 1}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TemporalAnalyzer::analyzeTrend(atomWithClipsAgo("t", c.ago), kNow), c.report) << c.name;
}

TEST_F(GrowthRoutineTest, MediaNudgeForTheFirstVideoOrImage) {
  // The leading text clip is passed over, and the image is picked as the first media clip in
  // order, ahead of the video.
  ThematicAtom atom = atomWithClipsAgo("Shots", {10}, 0.0, "text");
  atom.clips.push_back(test::makeClip("img1", "/p/a.png", "imagePath"));
  atom.clips.push_back(test::makeClip("vid1", "/p/a.mp4", "videoPath"));
  const std::optional<Nudge> media = MediaNudgeGenerator::checkAndGenerateMediaNudge(atom, kNow);
  ASSERT_TRUE(media.has_value());
  EXPECT_EQ(media->id, "media_nudge_img1");
  EXPECT_EQ(media->title, "OCR INSIGHT");
  EXPECT_EQ(media->message,
            "An ingested image in \"Shots\" contains readable text. Let's run OCR and index its contents.");
  // The content type is reported in lower case, and since the dump is compared as text, the order
  // of the keys matters too.
  EXPECT_EQ(media->metadata->dump(),
            R"({"clipId":"img1","mediaType":"imagepath","availableActions":["RUN OCR","EXTRACT TEXT"]})");
  EXPECT_EQ(media->routineType, "multimodal");
  EXPECT_EQ(media->pipelineTrace, QStringList{"Multi-Modal Media Extractor"});
  EXPECT_DOUBLE_EQ(media->confidence, 0.88);
  EXPECT_EQ(media->kind, NudgeKind::insight);
  EXPECT_EQ(media->triggerLabel, "Media Ingestion");
  EXPECT_TRUE(media->actions.empty());

  // The type is matched without regard to case, so "VIDEOPATH" still counts as a video.
  ThematicAtom video = test::makeAtom("Talks");
  video.clips.push_back(test::makeClip("v", "/p/t.mov", "VIDEOPATH"));
  EXPECT_EQ(MediaNudgeGenerator::checkAndGenerateMediaNudge(video, kNow)->message,
            "I found a video clip in your \"Talks\" topic. Shall we summarize its dialogue or extract key frames?");
  EXPECT_FALSE(MediaNudgeGenerator::checkAndGenerateMediaNudge(atomWithClipsAgo("plain", {1}), kNow).has_value());
}

TEST_F(GrowthRoutineTest, TheTemporalRoutineSpeaksOncePerSession) {
  TemporalAwarenessRoutine temporal(container);
  std::vector<qint64> ago = repeated(600, 6);
  const std::vector<qint64> prior = repeated(3 * 86400, 14);
  ago.insert(ago.end(), prior.begin(), prior.end());
  ThematicAtom busy = atomWithClipsAgo("L", ago);
  // At nine days old the screenshot lies outside both trend windows and leaves the 3.0x of the
  // other clips untouched, yet it still brings a media nudge.
  busy.clips.push_back(test::makeClip("shot", "/p/s.png", "imagePath", kNow.addSecs(-9 * 86400)));
  // The two extra atoms must stay silent: "five" has five clips in the last hour where the six of
  // "L" suffice, and the nine clips of "old" lie 4000 seconds back, just outside the hour.
  const RoutineContext context =
      contextOf({busy, atomWithClipsAgo("five", repeated(60, 5)), atomWithClipsAgo("old", repeated(4000, 9))});

  const RoutineOutput output = run(temporal, context);
  ASSERT_EQ(output.nudges.size(), 2u);
  EXPECT_EQ(output.nudges[0].id, "media_nudge_shot");
  const Nudge& review = output.nudges[1];
  EXPECT_EQ(review.id, QStringLiteral("temporal_L_%1").arg(kNow.toMSecsSinceEpoch()));
  EXPECT_EQ(review.message, "You clipped 6 things about \"L\" in the last hour. This cluster may be ready for a quick "
                            "review.\n(Trending significantly higher (up 3.0x compared to last week))");
  EXPECT_DOUBLE_EQ(review.confidence, 0.98);
  EXPECT_EQ(review.kind, NudgeKind::temporal);
  EXPECT_EQ(review.pipelineTrace, (QStringList{"Intent inferred: maintenance", "Temporal Review", "Trend Analysis"}));
  ASSERT_EQ(review.actions.size(), 2u);
  EXPECT_EQ(review.actions[0], (NudgeActionSpec{NudgeActionKind::openSummary, "Review cluster", std::nullopt}));
  EXPECT_EQ(review.actions[1], (NudgeActionSpec{NudgeActionKind::exploreMore, "Explore more", std::nullopt}));
  EXPECT_EQ(review.triggerLabel, "High Temporal Intensity");
  // Both nudges leave a key in the session. The media key puts "media_" before a nudge id that
  // itself starts with "media_", hence the doubled word.
  EXPECT_EQ(session().state().exploredAtomKeys,
            (QStringList{"media_media_nudge_shot", "temporal_L"}));
  EXPECT_TRUE(output.trace.isEmpty());
  EXPECT_EQ(output.artifacts, RoutineArtifacts{});

  // The context is unchanged, so the silence comes from the keys the first run left in the
  // session.
  EXPECT_TRUE(run(temporal, context).nudges.empty());
}

TEST_F(GrowthRoutineTest, SixFreshClipsWithNothingEarlier) {
  TemporalAwarenessRoutine temporal(container);
  // With no earlier week to compare, the message ends in the spike wording, while the confidence
  // stays at the 0.98 seen above.
  const RoutineOutput output = run(temporal, contextOf({atomWithClipsAgo("spike", repeated(100, 6))}));
  ASSERT_EQ(output.nudges.size(), 1u);
  EXPECT_TRUE(output.nudges[0].message.endsWith("(Fresh interest spike (6 new items today))"));
  EXPECT_DOUBLE_EQ(output.nudges[0].confidence, 0.98);
}

}  // namespace
}  // namespace korvel
