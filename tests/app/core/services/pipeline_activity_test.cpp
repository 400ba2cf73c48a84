/*
 * Checks that the notifier turns nested task starts and ends into one busy flag, and reports each
 * call to a telemetry sink. The sink here keeps the events in memory and can be told to throw.
 * Events are waited for, since they may arrive after the call that caused them.
 */
#include "core/services/pipeline_activity.h"

#include <gtest/gtest.h>

#include <QPromise>

#include <stdexcept>
#include <vector>

#include "support/app_test_environment.h"

namespace korvel {
namespace {

struct RecordingSink : PipelineTelemetrySink {
  QFuture<void> recordPipelineEvent(const QString& action, const QVariantMap& attributes) override {
    // Recorded before the throw, so the failure test can wait for proof that the sink was reached.
    events.emplace_back(action, attributes.value("activeCount").toInt());
    if (failing) throw std::runtime_error("sink down");
    QPromise<void> done;
    done.start();
    done.finish();
    return done.future();
  }
  std::vector<std::pair<QString, int>> events;
  bool failing = false;
};

TEST(PipelineActivity, IsBusyWhileAnyTaskRunsAndRecordsEachStartAndEnd) {
  auto sink = std::make_shared<RecordingSink>();
  PipelineActivityNotifier activity(sink);
  std::vector<bool> published;
  activity.listen(&activity, [&](const bool& busy) { published.push_back(busy); });

  // The count stops at 0 and then runs 1, 2, 1, 0. Listeners hear only of the changes between idle
  // and busy, so five calls publish two values.
  activity.endTask();  // without a matching start: still idle, still recorded
  activity.startTask();
  activity.startTask();
  activity.endTask();
  EXPECT_TRUE(activity.state());
  activity.endTask();
  EXPECT_FALSE(activity.state());
  EXPECT_EQ(activity.activeCount(), 0);
  EXPECT_EQ(published, (std::vector<bool>{true, false}));

  ASSERT_TRUE(test::waitUntil([&] { return sink->events.size() == 5; }));
  const std::vector<std::pair<QString, int>> expected{
      {"task_finished", 0}, {"task_started", 1}, {"task_started", 2}, {"task_finished", 1}, {"task_finished", 0}};
  EXPECT_EQ(sink->events, expected);
}

TEST(PipelineActivity, ATelemetryFailureDoesNotReachTheCaller) {
  auto sink = std::make_shared<RecordingSink>();
  sink->failing = true;
  PipelineActivityNotifier activity(sink);
  EXPECT_NO_THROW(activity.startTask());
  ASSERT_TRUE(test::waitUntil([&] { return sink->events.size() == 1; }));
  // The task still counts as running although its event failed.
  EXPECT_TRUE(activity.state());
}

}  // namespace
}  // namespace korvel
