/*
 * Drives the telemetry repository through its public calls and checks what reaches its two sinks:
 * the bounded list in memory and the JSON texts kept in the preferences. Each fixture test builds
 * a repository over its own preferences, records events one at a time, then reads them back
 * through the repository or straight from the store. The cases cover how many events are kept, how
 * the pause and clearing behave, how damaged entries are read, and what is derived for provenance
 * and diagnostics. The last test has no fixture, because it goes through the process-wide
 * repository.
 */
#include "core/telemetry/korvel_telemetry.h"

#include <gtest/gtest.h>

#include "core/services/pipeline_activity.h"
#include "core/providers/provider_container.h"
#include "support/app_test_environment.h"
#include "support/fake_clock.h"
#include "support/nudge_builders.h"
#include "support/private_preferences.h"

namespace korvel {
namespace {

const QString kEventsKey = QString::fromLatin1(SharedPrefsTelemetrySink::kEventsKey);

class TelemetryTest : public ::testing::Test {
 protected:
  // The action text is repeated in the attributes and the entity is fixed, so tests vary only the
  // action and the layer.
  TelemetryEvent event(const QString& action, TelemetryLayer layer = TelemetryLayer::interaction) {
    return TelemetryEvent::create(action, OrderedJson{{"n", action.toStdString()}}, QStringLiteral("nudge"), layer);
  }
  // Waits for the write to finish before returning, so events are stored in call order and a test
  // can read the store straight afterwards.
  void record(KorvelTelemetryRepository& repository, const TelemetryEvent& e) {
    test::awaitFuture(repository.record(e));
  }
  // An absent key reads as an empty list, so a test that must tell the two apart has to ask the
  // store with containsKey().
  QStringList stored() { return prefs.store().getStringList(kEventsKey).value_or(QStringList()); }

  test::PrivatePreferences prefs;
};

TEST_F(TelemetryTest, SinksKeepTheNewestEventsUpToTheirCapacity) {
  KorvelTelemetryRepository repository(prefs.access());
  // 801 events, e0 to e800, are one more than the stored list holds, so only e0 falls out. The
  // memory list holds 300 and therefore starts at e501.
  for (int i = 0; i < 801; ++i) record(repository, event(QStringLiteral("e%1").arg(i)));

  const QStringList texts = stored();
  ASSERT_EQ(texts.size(), 800);
  EXPECT_EQ(parseJson(texts.first())["action"], "e1");
  EXPECT_EQ(parseJson(texts.last())["action"], "e800");
  // Parsing and dumping again must give the same text, which fails if the sink writes extra
  // whitespace.
  EXPECT_EQ(texts.last(), dumpJson(parseJson(texts.last())));  // compact JSON

  ASSERT_EQ(repository.memorySink().events().size(), 300u);
  EXPECT_EQ(repository.memorySink().events().front().action, "e501");

  // Asking for 500 when memory holds 300 shows that the answer draws on the stored list: the
  // newest 500 of e1 to e800 are e301 to e800, oldest first.
  const std::vector<TelemetryEvent> recent = repository.recentEvents(500);
  ASSERT_EQ(recent.size(), 500u);
  EXPECT_EQ(recent.front().action, "e301");
  EXPECT_EQ(recent.back().action, "e800");
}

// A burst of copies records two pipeline events each: they keep to their
// own share of each list, and the learning events around them stay.
TEST_F(TelemetryTest, PipelineBookkeepingKeepsToItsOwnShare) {
  KorvelTelemetryRepository repository(prefs.access());
  // 430 rounds record 860 pipeline events and, on even rounds, 215 learning events. The tricky
  // event below makes 216, so with 100 pipeline events kept the stored list ends at 316, well
  // under its limit of 800.
  for (int i = 0; i < 430; ++i) {
    record(repository, TelemetryEvent::pipeline(QStringLiteral("task_started"), OrderedJson{{"activeCount", i}}));
    record(repository, TelemetryEvent::pipeline(QStringLiteral("task_finished"), OrderedJson{{"activeCount", i}}));
    if (i % 2 == 0) record(repository, event(QStringLiteral("learn%1").arg(i), TelemetryLayer::learning));
  }
  // An id with a quote in it cannot pass for a pipeline entry.
  TelemetryEvent tricky = event(QStringLiteral("tricky"), TelemetryLayer::learning);
  // Written as JSON, the quotes in this id are escaped, so a text search for an unescaped pipeline
  // layer does not match it. It must count among the 216 learning events.
  tricky.id = QStringLiteral(R"(x","layer":"pipeline)");
  record(repository, tricky);

  const auto layerCount = [](const std::vector<TelemetryEvent>& events, TelemetryLayer layer) {
    return std::count_if(events.begin(), events.end(), [layer](const TelemetryEvent& e) { return e.layer == layer; });
  };
  const std::vector<TelemetryEvent> kept = repository.recentEvents(800);
  EXPECT_EQ(kept.size(), 216u + 100u);
  EXPECT_EQ(layerCount(kept, TelemetryLayer::pipeline), 100);
  EXPECT_EQ(layerCount(kept, TelemetryLayer::learning), 216);
  EXPECT_EQ(kept.front().action, "learn0");
  EXPECT_EQ(kept.back().action, "tricky");
  // Round 429 is odd and records no learning event, so its task_finished comes directly before the
  // tricky event.
  EXPECT_EQ(kept[kept.size() - 2].action, "task_finished");  // the newest bookkeeping stays

  const std::deque<TelemetryEvent>& memory = repository.memorySink().events();
  EXPECT_EQ(std::count_if(memory.begin(), memory.end(),
                          [](const TelemetryEvent& e) { return e.layer == TelemetryLayer::pipeline; }),
            100);
  // Memory is full here: beside the 100 pipeline events there is room for 200 of the 216 learning
  // events.
  EXPECT_EQ(memory.size(), 300u);
}

TEST_F(TelemetryTest, PausedLearningStoresNothingAndThePauseSurvivesARestart) {
  {
    // This repository goes out of scope before the restart, so the second one can learn of the
    // pause only from the preferences.
    KorvelTelemetryRepository repository(prefs.access());
    EXPECT_FALSE(repository.isLearningPaused());
    test::awaitFuture(repository.setLearningPaused(true));
    record(repository, event(QStringLiteral("while paused")));
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_TRUE(repository.memorySink().events().empty());
  }
  prefs.restart();
  KorvelTelemetryRepository restarted(prefs.access());
  EXPECT_TRUE(restarted.isLearningPaused());
  test::awaitFuture(restarted.setLearningPaused(false));
  // One event in each sink afterwards shows that the event recorded during the pause was dropped,
  // not held back for later.
  record(restarted, event(QStringLiteral("after")));
  EXPECT_EQ(stored().size(), 1);
  EXPECT_EQ(restarted.memorySink().events().size(), 1u);
}

TEST_F(TelemetryTest, ReadingBackSkipsUnreadableEntries) {
  KorvelTelemetryRepository repository(prefs.access());
  EXPECT_TRUE(repository.recentEvents(500).empty());

  QStringList texts;
  for (int i = 0; i < 12; ++i) texts << dumpJson(event(QStringLiteral("e%1").arg(i)).toJson());
  // Each insertion shifts the entries after it, so the positions count the ones already added.
  // Three entries are skipped, and the "elsewhere" one ends up between e5 and e6, which makes it
  // index 6 of the 13 events read.
  texts.insert(3, QStringLiteral("{not json"));
  texts.insert(5, QStringLiteral(R"({"layer": 4})"));
  texts.insert(7, QStringLiteral(R"(["a list"])"));
  texts.insert(9, QStringLiteral(R"({"layer": "elsewhere"})"));  // readable: pipeline, "unknown"
  // Writing to the store directly bypasses the repository, so its memory sink stays empty and the
  // reads below must parse these texts.
  test::awaitFuture(prefs.store().setStringList(kEventsKey, texts));

  const std::vector<TelemetryEvent> all = repository.recentEvents(500);
  ASSERT_EQ(all.size(), 13u);
  EXPECT_EQ(all.front().action, "e0");
  EXPECT_EQ(all.back().action, "e11");
  EXPECT_EQ(all[6].action, "unknown");
  EXPECT_EQ(all[6].layer, TelemetryLayer::pipeline);

  const std::vector<TelemetryEvent> newest = repository.recentEvents(3);
  ASSERT_EQ(newest.size(), 3u);
  EXPECT_EQ(newest.front().action, "e9");
  EXPECT_TRUE(repository.recentEvents(0).empty());
}

TEST_F(TelemetryTest, ProvenanceTriggerAndSignals) {
  KorvelTelemetryRepository repository(prefs.access());
  // The expected signal count is the number of trace steps plus at most four clips: 3 steps and 7
  // clips give 3 + 4 = 7, and 9 clips alone give 4. "Temporal" is capitalised to show that the
  // trigger is still recognised.
  const struct {
    const char* routineType;
    int traceSteps;
    int clips;
    InsightTriggerSource trigger;
    size_t signalCount;
  } cases[] = {
      {"summarizer", 3, 7, InsightTriggerSource::routine, 7},
      {"humanistic", 0, 2, InsightTriggerSource::unknown, 2},
      {"tag_pulse", 1, 0, InsightTriggerSource::routine, 1},
      {"cluster_wake", 0, 4, InsightTriggerSource::routine, 4},
      {"Temporal", 2, 1, InsightTriggerSource::temporal, 3},
      {"planner", 0, 0, InsightTriggerSource::routine, 0},
      {"recovery", 0, 9, InsightTriggerSource::unknown, 4},
      {"dedupe", 0, 0, InsightTriggerSource::unknown, 0},
  };
  for (const auto& c : cases) {
    Nudge nudge = test::makeNudge(QStringLiteral("n"), QStringLiteral("topic"), QString::fromLatin1(c.routineType));
    nudge.atom = test::makeAtom(QStringLiteral("topic"), c.clips);
    for (int i = 0; i < c.traceSteps; ++i) nudge.pipelineTrace << QStringLiteral("step %1").arg(i);
    nudge.confidence = 0.42;
    const InsightProvenance provenance = repository.buildNudgeProvenance(nudge);
    EXPECT_EQ(provenance.trigger, c.trigger) << c.routineType;
    EXPECT_EQ(provenance.signalList.size(), c.signalCount) << c.routineType;
    EXPECT_DOUBLE_EQ(provenance.confidence, 0.42);
  }
}

TEST_F(TelemetryTest, DiagnosticsPayloadEnvelope) {
  // The clock is set before anything is recorded, so generatedAt has a known value.
  test::FakeClock clock(QDateTime(QDate(2024, 5, 6), QTime(9, 30, 0)));
  KorvelTelemetryRepository repository(prefs.access());
  record(repository, event(QStringLiteral("shown"), TelemetryLayer::interaction));
  record(repository, event(QStringLiteral("outcome"), TelemetryLayer::learning));
  record(repository, event(QStringLiteral("acted"), TelemetryLayer::interaction));
  // The keys are deliberately out of alphabetical order: comparing the dumped texts below fails if
  // the payload sorts them.
  const OrderedJson snapshot{{"b", 1}, {"a", OrderedJson::array({1, 2})}};

  const OrderedJson payload = repository.buildDiagnosticsPayload(snapshot);
  std::vector<std::string> keys;
  for (auto it = payload.begin(); it != payload.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"generatedAt", "learningPaused", "eventCount", "eventsByLayer",
                                            "recentEvents", "snapshot"}));
  EXPECT_EQ(payload["generatedAt"], "2024-05-06T09:30:00.000");
  EXPECT_EQ(payload["learningPaused"], false);
  EXPECT_EQ(payload["eventCount"], 3);
  // Only layers that have events appear, so there is no pipeline entry with a zero.
  EXPECT_EQ(payload["eventsByLayer"].dump(), R"({"interaction":2,"learning":1})");
  ASSERT_EQ(payload["recentEvents"].size(), 3u);
  EXPECT_EQ(payload["recentEvents"][1]["action"], "outcome");
  EXPECT_EQ(payload["snapshot"].dump(), snapshot.dump());
}

TEST_F(TelemetryTest, ClearEmptiesBothSinksAndKeepsThePause) {
  KorvelTelemetryRepository repository(prefs.access());
  // The event has to be recorded before the pause; otherwise nothing would be stored and clearing
  // would prove nothing.
  record(repository, event(QStringLiteral("one")));
  test::awaitFuture(repository.setLearningPaused(true));
  test::awaitFuture(repository.clear());
  // Clearing removes the key itself instead of leaving an empty list behind.
  EXPECT_FALSE(prefs.store().containsKey(kEventsKey));
  EXPECT_TRUE(repository.memorySink().events().empty());
  EXPECT_TRUE(repository.isLearningPaused());
  EXPECT_EQ(prefs.store().getBool(QString::fromLatin1(KorvelTelemetryRepository::kLearningPausedKey)), true);
}

TEST(PipelineTelemetry, TheBusyFlagRecordsItsTasksInLocalTelemetry) {
  ProviderContainer container;
  PipelineActivityNotifier& activity = pipelineActivityProvider(container);
  activity.startTask();
  activity.endTask();
  // Reads pipeline events among the newest ten and joins each action to its activeCount. A missing
  // count would show as -1.
  auto recorded = [] {
    QStringList seen;
    for (const TelemetryEvent& e : korvelTelemetryRepository().recentEvents(10))
      if (e.layer == TelemetryLayer::pipeline) seen << e.action + QString::number(e.attributes.value("activeCount", -1));
    return seen;
  };
  // startTask() and endTask() give the test no future to wait on, so it polls until both events
  // have arrived.
  ASSERT_TRUE(test::waitUntil([&] { return recorded().size() >= 2; }));
  // Only the last two are compared, since the shared repository may hold events from elsewhere in
  // the process. The count is taken after the change: 1 once started, 0 once ended.
  EXPECT_EQ(recorded().mid(recorded().size() - 2), (QStringList{"task_started1", "task_finished0"}));
}

}  // namespace
}  // namespace korvel
