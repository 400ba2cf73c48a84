// The nudge list: its gate, acting, dismissing with the snooze, the
// listeners that count ignores, and the telemetry of each step.
#include <gtest/gtest.h>

#include <QTest>

#include "nudge_list_fixture.h"
#include "core/state/halvex_dna_settings.h"
#include "features/triage/presentation/providers/clip_providers.h"

namespace korvel::test {
namespace {

// A future that is finished before it is returned, so a suppression answer given with it holds no
// batch back.
QFuture<bool> ready(bool value) { return QtFuture::makeReadyFuture(value); }

TEST_F(NudgeListTest, TheGateKeepsOneNudgePerIdAndPerCluster) {
  add({});
  EXPECT_TRUE(ids().isEmpty());

  // Two of one cluster in a batch: the first is taken.
  add({nudge("a1", "Rust"), nudge("a2", "Rust"), nudge("b1", "Go")});
  // a2 falls to a1, which took Rust earlier in the same batch. b1 still gets in, so a refusal
  // skips one candidate and does not end the batch.
  EXPECT_EQ(ids(), (QStringList{"a1", "b1"}));

  // A listed id is refused even for another cluster; a listed cluster under a new id too.
  add({nudge("a1", "Python"), nudge("c1", "Go"), nudge("d1", "Zig")});
  // a1 fails on its id although Python is a new cluster, c1 fails on the cluster Go held by b1,
  // and d1 is new in both.
  EXPECT_EQ(ids(), (QStringList{"a1", "b1", "d1"}));
}

TEST_F(NudgeListTest, AWordNewlyLeftOutLeavesTheListedNudgesAtOnce) {
  HalvexDnaSettingsNotifier& settings = halvexDnaSettingsProvider(container);
  // The stored settings arrive later through a future. Waiting here makes the added word a change
  // to loaded settings.
  awaitFuture(settings.loading());
  // The three nudges hold the word in different places: FLOUR as its label, BREAD inside a longer
  // keyword and in its summary keywords, GARDEN only in a related theme.
  Nudge flour = nudge("summary_FLOUR", "FLOUR", "summarizer");
  flour.atom.commonKeywords = {"flour", "rye", "starter"};
  Nudge bread = nudge("tag_pulse_BREAD", "BREAD");
  bread.atom.commonKeywords = {"bread", "rye flour", "crust"};
  bread.summaryBody = NudgeSummaryBody{"BREAD", "Rye loaves need a longer proof.", {}, {"flour", "crust"}, {}};
  Nudge garden = nudge("tag_pulse_GARDEN", "GARDEN");
  garden.relatedAtoms = {makeAtom("FLOURISH", 0, {"flourish", "flour"})};
  add({flour, bread, garden});
  ASSERT_EQ(ids(), (QStringList{"summary_FLOUR", "tag_pulse_BREAD", "tag_pulse_GARDEN"}));

  settings.addExcludedWord("Flour");
  // "Flour" takes out the label "FLOUR", so case does not count. The other two stay listed and
  // only lose keywords.
  EXPECT_EQ(ids(), (QStringList{"tag_pulse_BREAD", "tag_pulse_GARDEN"}));
  // "rye flour" goes as a whole because one of its words is left out. BREAD has moved up to index
  // 0 now that FLOUR is gone.
  EXPECT_EQ(list().state()[0].atom.commonKeywords, (QStringList{"bread", "crust"}));
  EXPECT_EQ(list().state()[0].summaryBody->keywords, QStringList{"crust"});
  // "flourish" stays: a keyword is matched by whole words, not by its beginning.
  EXPECT_EQ(list().state()[1].relatedAtoms[0].commonKeywords, QStringList{"flourish"});

  // While the lexicon does not apply to the insights, it leaves nothing out.
  settings.setApplyExclusionToInsights(false);
  settings.addExcludedWord("crust");
  // "crust" survives although it is now in the lexicon. "rye flour" does not come back, since the
  // earlier change rewrote the listed nudge itself.
  EXPECT_EQ(list().state()[0].atom.commonKeywords, (QStringList{"bread", "crust"}));
}

// A new map drops the nudges about the themes it no longer holds: a theme
// renamed from NEEDLES to NEEDLE, or merged away, keeps no nudge of its old
// name, and a bridge goes when either of its themes is gone.
TEST_F(NudgeListTest, ANudgeWhoseThemeIsGoneLeavesWithIt) {
  // NEEDLES and the later NEEDLE differ by one letter, so the nudge can only leave if labels are
  // compared whole.
  Nudge needles = nudge("tag_pulse_NEEDLES", "NEEDLES");
  Nudge yarn = nudge("summary_YARN", "YARN", "summarizer");
  Nudge pivot = nudge("pivot_YARN_WOOL", "WOOL", "thematic_pivot");
  pivot.relatedAtoms = {makeAtom("YARN", 0, {"yarn"})};
  // CSV is missing from the new map while its related theme CODE is in it; a related theme that
  // remains does not save the nudge.
  Nudge csv = nudge("tag_pulse_CSV", "CSV");
  csv.relatedAtoms = {makeAtom("CODE", 0, {"code"})};
  add({needles, yarn, pivot, csv});
  ASSERT_EQ(ids(), (QStringList{"tag_pulse_NEEDLES", "summary_YARN", "pivot_YARN_WOOL", "tag_pulse_CSV"}));

  list().keepThemesOf({makeAtom("NEEDLE", 0, {"needle"}), makeAtom("YARN", 0, {"yarn"}),
                       makeAtom("WOOL", 0, {"wool"}), makeAtom("CODE", 0, {"code"})});
  // The pivot stays because both its label WOOL and its related YARN are held.
  EXPECT_EQ(ids(), (QStringList{"summary_YARN", "pivot_YARN_WOOL"}));
  // Now WOOL alone is left. The pivot still has its own label but has lost YARN, so it leaves
  // together with the YARN summary.
  list().keepThemesOf({makeAtom("WOOL", 0, {"wool"})});
  EXPECT_TRUE(ids().isEmpty());
}

TEST_F(NudgeListTest, ARandomWordNamesNoListedNudgeAndIsNoneOfItsKeywords) {
  // Themes from clips that held a token the screening missed.
  Nudge named = nudge("tag_pulse_TOKEN", "K3N1JN11CSBG8SPNIEEX5ZJQKJIEDELS");
  // Here the label is an ordinary word and the random strings sit only among the keywords of the
  // atom and of the summary body.
  Nudge among = nudge("tag_pulse_DEPLOY", "DEPLOY");
  among.atom.commonKeywords = {"deploy", "uppsxnh7d5pa5mnhaobn60wrqggsk7no", "staging"};
  among.summaryBody = NudgeSummaryBody{"DEPLOY", "Staging first.", {}, {"9f86d081884c7d659a2feaa0c55ad015", "staging"}, {}};
  add({named, among});
  // A random label costs the nudge its place, while random keywords are just taken out of a nudge
  // that is otherwise accepted.
  EXPECT_EQ(ids(), QStringList{"tag_pulse_DEPLOY"});
  EXPECT_EQ(list().state()[0].atom.commonKeywords, (QStringList{"deploy", "staging"}));
  EXPECT_EQ(list().state()[0].summaryBody->keywords, QStringList{"staging"});
  // Its label never reaches the learning memories.
  EXPECT_EQ(outcomes.peek(named).impressions, 0);
  // Impressions are counted for accepted nudges, so the refused one above stays at zero.
  EXPECT_EQ(outcomes.peek(among).impressions, 1);
}

TEST_F(NudgeListTest, ASuppressedCandidateLeavesItsClusterToTheNext) {
  // Inertia is kept per routine and label. These five ignores weigh on tag_pulse for Rust and
  // leave cluster_wake for the same cluster untouched.
  for (int i = 0; i < 5; ++i) awaitFuture(inertia.recordIgnore("tag_pulse", "Rust"));
  add({nudge("pulse", "Rust", "tag_pulse"), nudge("wake", "Rust", "cluster_wake")});
  // If a suppressed candidate claimed its cluster, "wake" would be refused as the second Rust
  // nudge and the list would be empty.
  EXPECT_EQ(ids(), (QStringList{"wake"}));
}

TEST_F(NudgeListTest, ProvenanceIsAddedOnceAndKeptWhenPresent) {
  Nudge carried = nudge("carried", "A");
  // A trigger and a score unlike those made for a bare nudge, so an overwrite would show in the
  // comparison below.
  carried.provenance = InsightProvenance{InsightTriggerSource::temporal, {}, 0.2};
  Nudge bare = nudge("bare", "B");
  bare.pipelineTrace = {"Intent inferred", "Synthesized Insight"};
  // Six clips, two more than the signal list takes, so the cut at four is exercised.
  bare.atom = makeAtom("B", 6);
  add({carried, bare});
  ASSERT_EQ(list().state().size(), 2u);
  EXPECT_EQ(list().state()[0].provenance, carried.provenance);
  const InsightProvenance made = *list().state()[1].provenance;
  EXPECT_EQ(made.trigger, InsightTriggerSource::routine);
  EXPECT_EQ(made.signalList.size(), 2u + 4u);  // two steps and the first four clips

  // One event per accepted nudge, in list order, so index 1 belongs to "bare".
  const auto generated = events("insight_generated");
  ASSERT_EQ(generated.size(), 2u);
  EXPECT_EQ(generated[1].layer, TelemetryLayer::provenance);
  EXPECT_EQ(generated[1].entityId, "bare");
  // The dumped text is compared, so the order of the attributes counts too. clipCount is the six
  // clips of the atom; signalCount is also 6, but from two trace steps plus four clips.
  EXPECT_EQ(generated[1].attributes.dump(),
            R"({"atom":"B","routineType":"tag_pulse","confidence":0.5,"clipCount":6,"trigger":"routine","signalCount":6})");
  const auto shown = events("insight_shown");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].layer, TelemetryLayer::interaction);
  EXPECT_EQ(shown[0].attributes.dump(), R"({"atom":"A","routineType":"tag_pulse","confidence":0.5})");
  EXPECT_EQ(session().state().totalNudgesShown, 2);
  EXPECT_EQ(outcomes.peek(list().state()[1]).impressions, 1);
}

TEST_F(NudgeListTest, DismissalSnoozesTheRawLabelForFourHours) {
  // The spaces around the label are deliberate: the snooze key, the fatigue entry and the
  // telemetry below must all carry it untrimmed.
  const QString label = "  Rust Async ";
  add({nudge("n1", label), nudge("n2", "Other")});
  // The clock is held, so the time read here equals the time of the dismissal and the snooze mark
  // can be checked exactly: 4 x 60 x 60 x 1000 = 14,400,000 ms later.
  const qint64 dismissedAt = nowMs();
  awaitFuture(list().dismissNudge("n1"));
  EXPECT_EQ(ids(), (QStringList{"n2"}));
  EXPECT_EQ(prefs.store().getInt("nudge_snooze_  Rust Async "), dismissedAt + 14'400'000);
  EXPECT_EQ(session().state().nudgeFatigue.value(label), 3);
  EXPECT_EQ(outcomes.peek(nudge("n1", label)).dismissedCount, 1);
  // The rejected nudge gathers one ignore; the other was not passed over.
  EXPECT_TRUE(waitUntil([&] { return inertia.getInertiaScore("tag_pulse", label) == 1.0; }));
  EXPECT_EQ(inertia.getInertiaScore("tag_pulse", "Other"), 0.0);

  const auto dismissed = events("insight_dismissed");
  ASSERT_EQ(dismissed.size(), 1u);
  // The fixture dates each nudge five seconds before the held clock, which has not moved yet;
  // hence 5000.
  EXPECT_EQ(dismissed[0].attributes.dump(),
            R"({"atom":"  Rust Async ","routineType":"tag_pulse","confidence":0.5,"snoozed":true,"timeToActionMs":5000})");

  // Refused until the mark, accepted from the mark on.
  clock.advance(std::chrono::milliseconds(14'400'000 - 1));
  add({nudge("n3", label)});
  EXPECT_EQ(ids(), (QStringList{"n2"}));
  // The clock now stands exactly on the mark. The same nudge that was refused one millisecond
  // earlier gets in, so the mark itself is no longer snoozed.
  clock.advance(std::chrono::milliseconds(1));
  add({nudge("n3", label)});
  EXPECT_EQ(ids(), (QStringList{"n2", "n3"}));

  // Unknown ids change nothing.
  awaitFuture(list().dismissNudge("missing"));
  awaitFuture(list().actOnNudge("missing"));
  EXPECT_EQ(ids(), (QStringList{"n2", "n3"}));
}

TEST_F(NudgeListTest, WhileLearningIsPausedADismissalStillSnoozesButLearnsNothing) {
  add({nudge("n1", "Topic")});
  // Paused only after the nudge was listed, so what follows tests the dismissal and not the gate.
  pauseLearning(true);
  awaitFuture(list().dismissNudge("n1"));
  EXPECT_TRUE(ids().isEmpty());
  // The snooze mark is written as usual, while fatigue, outcome count and telemetry stay as they
  // were before the dismissal.
  EXPECT_EQ(prefs.store().getInt("nudge_snooze_Topic"), nowMs() + 14'400'000);
  EXPECT_FALSE(session().state().nudgeFatigue.contains("Topic"));
  EXPECT_EQ(outcomes.peek(nudge("n1", "Topic")).dismissedCount, 0);
  EXPECT_TRUE(events("insight_dismissed").empty());
}

TEST_F(NudgeListTest, ActingRemovesTheNudgeAndCountsAnIgnoreForEveryOther) {
  // A starts with one ignore so that the zero expected later proves a reset and not just an
  // untouched score.
  awaitFuture(inertia.recordIgnore("tag_pulse", "A"));
  add({nudge("a", "A"), nudge("b", "B", "pivot"), nudge("c", "C", "dedupe")});
  clock.advance(std::chrono::milliseconds(250));
  awaitFuture(list().actOnNudge("a"));
  // The ignores may be recorded after the future of the action has finished. The test waits for C,
  // the last in the list, before it reads the others.
  ASSERT_TRUE(waitUntil([&] { return inertia.getInertiaScore("dedupe", "C") == 1.0; }));
  EXPECT_EQ(ids(), (QStringList{"b", "c"}));
  EXPECT_EQ(inertia.getInertiaScore("tag_pulse", "A"), 0.0);  // its own reset
  EXPECT_EQ(inertia.getInertiaScore("pivot", "B"), 1.0);
  EXPECT_EQ(session().state().actedNudgeLabels, QStringList{"A"});
  EXPECT_EQ(outcomes.peek(nudge("a", "A")).actedCount, 1);
  const auto acted = events("insight_acted");
  ASSERT_EQ(acted.size(), 1u);
  // Five seconds of age from the fixture plus the 250 ms the clock was advanced.
  EXPECT_EQ(acted[0].attributes["timeToActionMs"], 5250);

  awaitFuture(list().actOnNudge("b"));
  // C has been passed over a second time, and ignores add up: 1 + 1 = 2.
  EXPECT_TRUE(waitUntil([&] { return inertia.getInertiaScore("dedupe", "C") == 2.0; }));
}

// A routine run and a temporal pass can overlap: each tests its candidates
// against the list as it was when it began.
TEST_F(NudgeListTest, OverlappingBatchesForOneClusterAcceptOneNudge) {
  // A suppression answer that the test gives by hand, which keeps the first batch waiting halfway
  // through the gate.
  QPromise<bool> held;
  held.start();
  int asked = 0;
  // Only the first question gets the held future; later ones are answered at once. The lambda
  // refers to locals, so no batch may still be asking when the test ends.
  useLearning([&](const Nudge&) { return ++asked == 1 ? held.future() : ready(false); });
  QFuture<void> first = list().addNudges({nudge("pulse_Rust", "Rust")});
  QFuture<void> second = list().addNudges({nudge("temporal_Rust", "Rust", "temporal"), nudge("wake_Go", "Go")});
  // The second batch runs to its end while the first still waits, and so takes Rust.
  awaitFuture(second);
  EXPECT_EQ(ids(), (QStringList{"temporal_Rust", "wake_Go"}));
  // The answer is "not suppressed", so only a new look at the list as it is now can refuse the
  // first batch's candidate.
  held.addResult(false);
  held.finish();
  awaitFuture(first);
  EXPECT_EQ(ids(), (QStringList{"temporal_Rust", "wake_Go"}));
  // The candidate refused late is not reported as shown: two events for two listed nudges.
  EXPECT_EQ(events("insight_shown").size(), 2u);
}

TEST_F(NudgeListTest, ClearAllKeepsSnoozesAndMemories) {
  add({nudge("a", "A"), nudge("b", "B")});
  awaitFuture(list().dismissNudge("a"));
  // Only "b" is still listed here; "a" has left its snooze and fatigue behind, and both must
  // outlive the clearing.
  list().clearAll();
  EXPECT_TRUE(ids().isEmpty());
  EXPECT_TRUE(prefs.store().getInt("nudge_snooze_A").has_value());
  EXPECT_EQ(session().state().nudgeFatigue.value("A"), 3);
}

// Browsing the review (clips, themes, tabs, searches, inbox entries) for as
// long as the user likes passes no nudge over.
TEST_F(NudgeListTest, BrowsingLeavesInertiaAloneAndOpeningANudgeClearsItsOwn) {
  add({nudge("a", "A"), nudge("b", "B", "pivot")});
  // B starts at one ignore and A at none, so the checks after the loop notice a wrongly added
  // ignore as well as a wrong reset.
  awaitFuture(inertia.recordIgnore("pivot", "B"));
  const auto score = [&](const char* routine, const char* label) { return inertia.getInertiaScore(routine, label); };

  for (int round = 0; round < 6; ++round) {
    const ClipEvent clip = makeClip(QString("x%1").arg(round));
    selectedTriageClipProvider(container).setState(clip);
    selectedTriageClipProvider(container).setState(std::nullopt);
    selectedTriageAtomProvider(container).setState(makeAtom(QString("T%1").arg(round)));
    selectedTriageAtomProvider(container).setState(std::nullopt);
    insightInboxQueryProvider(container).setState(QString(" rust %1 ").arg(round));
    insightInboxTabProvider(container).setState(round % 2 ? InsightInboxTab::insights : InsightInboxTab::nudges);
    selectedInsightInboxItemProvider(container).setState(
        InsightInboxSelection{InsightInboxItemType::atom, QString("A%1").arg(round)});
  }
  // Lets late listener work run first; otherwise the unchanged scores could be read before a wrong
  // change had arrived.
  ASSERT_TRUE(drainEvents());
  EXPECT_EQ(score("tag_pulse", "A"), 0.0);
  EXPECT_EQ(score("pivot", "B"), 1.0);

  // Selecting a nudge's entry resets that nudge's inertia only.
  awaitFuture(inertia.recordIgnore("tag_pulse", "A"));
  // The selection carries the nudge's id, from which its routine and label have to be found for
  // the reset.
  selectedInsightInboxItemProvider(container).setState(InsightInboxSelection{InsightInboxItemType::suggestion, "b"});
  EXPECT_TRUE(waitUntil([&] { return score("pivot", "B") == 0.0; }));
  EXPECT_EQ(score("tag_pulse", "A"), 1.0);
  // Opening a nudge only resets its inertia; it stays listed, unlike one that was acted on.
  EXPECT_EQ(ids(), (QStringList{"a", "b"}));
}

TEST(InsightInboxStateTest, SmallNotifiersStartAsTheInboxOpens) {
  ProviderContainer container;
  EXPECT_TRUE(nudgeVisibilityProvider(container).state());
  // toggle() returns the new value, so false here means it started visible.
  EXPECT_FALSE(nudgeVisibilityProvider(container).toggle());
  EXPECT_EQ(insightInboxTabProvider(container).state(), InsightInboxTab::insights);
  insightInboxQueryProvider(container).setState("x");
  EXPECT_EQ(insightInboxQueryProvider(container).clear(), "");
  EXPECT_FALSE(selectedInsightInboxItemProvider(container).state().has_value());
  // The label goes into the key as it is, outer spaces included.
  EXPECT_EQ(NudgeNotifier::snoozeKey(" A b "), "nudge_snooze_ A b ");
}

}  // namespace
}  // namespace korvel::test
