/*
 * Checks how help events are encoded, stored and passed on. The repository turns an event into one
 * text line, keeps the lines in the shared preferences up to a limit, and hands the same event to
 * the local telemetry. Topics completed and anchors suppressed are kept beside them as sorted
 * lists without duplicates. The tests write through the repository and read back from the
 * preferences or the telemetry, so they pin down the stored form that a later start reads.
 */
#include <gtest/gtest.h>

#include "app/core/state/history_fixture.h"
#include "core/help_analytics/help_analytics.h"
#include "core/platform/preference_store.h"
#include "core/telemetry/korvel_telemetry.h"
#include "support/qt_printers.h"

namespace korvel {
namespace {

class HelpAnalyticsTest : public test::HistoryFixture {
 protected:
  PreferenceStore& prefs() { return PreferenceStore::shared(); }
};

TEST(HelpAnalyticsEventTest, EncodesLocalTimeTypeFlowAndTopic) {
  const QDateTime at(QDate(2024, 5, 2), QTime(9, 30, 0));
  // The fraction has as many digits as it needs: 123 microseconds give ".000123", while a whole
  // second gives ".000" in the event below.
  const HelpAnalyticsEvent event{"step_advanced", "import-file-list",
                                 toSystemTime(at) + std::chrono::microseconds(123), QString("section:importing")};
  EXPECT_EQ(event.encode(), "2024-05-02T09:30:00.000123|step_advanced|section:importing|import-file-list");
  // Without a flow the field stays empty but both bars remain, so the topic is still the fourth
  // field for whoever splits the line.
  const HelpAnalyticsEvent noFlow{"topic_completed", "x", toSystemTime(at), std::nullopt};
  EXPECT_EQ(noFlow.encode(), "2024-05-02T09:30:00.000|topic_completed||x");
}

TEST_F(HelpAnalyticsTest, CompletedAndSuppressedListsAreStoredSortedAndUnique) {
  HelpAnalyticsRepository& repo = helpAnalyticsRepository();
  // "b-topic" is marked twice and out of order: four calls leave three entries.
  for (const char* id : {"b-topic", "a-topic", "b-topic", "c-topic"}) test::awaitFuture(repo.markCompleted(id));
  EXPECT_EQ(prefs().getStringList(HelpKeys::completedTopics), QStringList({"a-topic", "b-topic", "c-topic"}));
  for (const char* id : {"z", "history-list", "z"}) test::awaitFuture(repo.suppressAnchor(id));
  EXPECT_EQ(prefs().getStringList(HelpKeys::suppressedAnchors), QStringList({"history-list", "z"}));
  EXPECT_EQ(repo.completedTopics().size(), 3);
}

TEST_F(HelpAnalyticsTest, TheEventLogKeepsTheNewest120) {
  HelpAnalyticsRepository& repo = helpAnalyticsRepository();
  // The events t0 to t120 are 121, one above the limit, so exactly the oldest, t0, falls out and
  // the list starts with t1.
  for (int i = 0; i < 121; ++i) repo.record({"step_advanced", QString("t%1").arg(i), clockNow(), std::nullopt});
  const QStringList stored = prefs().getStringList(HelpKeys::events).value_or(QStringList());
  ASSERT_EQ(stored.size(), 120);
  EXPECT_TRUE(stored.front().endsWith("|t1"));
  EXPECT_TRUE(stored.back().endsWith("|t120"));
  // The futures of record() were not awaited in the loop, so the outstanding preference writes are
  // waited for before the test ends.
  test::awaitFuture(prefs().flush());
}

TEST_F(HelpAnalyticsTest, EveryEventAlsoGoesToLocalTelemetry) {
  HelpAnalyticsRepository& repo = helpAnalyticsRepository();
  test::awaitFuture(repo.record({"tour_paused", "import-file-list", clockNow(), QString("section:importing")}));
  test::awaitFuture(repo.record({"topic_completed", "import-file-list", clockNow(), std::nullopt}));
  const std::vector<TelemetryEvent> seen = korvelTelemetryRepository().recentEvents(10);
  ASSERT_GE(seen.size(), 2u);
  // The telemetry may already hold other events, so the two are counted from the end, where the
  // newest stand.
  const TelemetryEvent& paused = seen[seen.size() - 2];
  EXPECT_EQ(paused.layer, TelemetryLayer::interaction);
  EXPECT_EQ(paused.action, "help_tour_paused");
  EXPECT_EQ(paused.entityId, "import-file-list");
  EXPECT_EQ(paused.attributes, (OrderedJson{{"flowId", "section:importing"}}));
  // An event without a flow still carries the "flowId" key, with a JSON null. at() would throw if
  // the key were left out.
  EXPECT_TRUE(seen.back().attributes.at("flowId").is_null());
  EXPECT_EQ(prefs().getStringList(HelpKeys::events)->size(), 2);
}

}  // namespace
}  // namespace korvel
