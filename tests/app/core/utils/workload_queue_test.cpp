/*
 * Feeds queues with tasks that return futures and reads the order of work from a shared trace of
 * start and end marks. Timers finish most tasks, so the event loop must turn before a queue can
 * move on. The cases cover strict one-at-a-time running, quiet mode, one queue yielding to
 * another, and failures that reach both the log and the caller's future.
 */
#include "core/utils/workload_queue.h"

#include <gtest/gtest.h>

#include <QPromise>
#include <QStringList>
#include <QTimer>

#include <stdexcept>

#include "core/utils/logger.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

using test::waitUntil;

// A task that records when it starts and when it ends, finishing after `delayMs`.
std::function<QFuture<int>()> recordingTask(QStringList& trace, const QString& name, int delayMs = 0, int value = 0) {
  // The trace is captured by reference and must outlive the task and its timer. The start mark is
  // written when the queue calls the task, not when the task is built.
  return [&trace, name, delayMs, value]() {
    trace << name + ":start";
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    QTimer::singleShot(delayMs, [&trace, name, promise, value] {
      // The end mark goes in before finish(), so whatever the finished future sets off can only
      // write its marks after it.
      trace << name + ":end";
      promise->addResult(value);
      promise->finish();
    });
    return promise->future();
  };
}

TEST(WorkloadQueue, RunsTasksOneAtATimeInOrderOfEntry) {
  WorkloadQueue queue;
  QStringList trace;
  QFuture<int> slow = queue.add(recordingTask(trace, "background", 50, 1), "background");
  QFuture<int> urgent = queue.add(recordingTask(trace, "interactive", 0, 2), "interactive", WorkloadPriority::interactive);
  ASSERT_TRUE(waitUntil([&] { return urgent.isFinished(); }));
  // The interactive task waited for the long background task instead of overtaking it.
  EXPECT_EQ(trace, (QStringList{"background:start", "background:end", "interactive:start", "interactive:end"}));
  EXPECT_EQ(slow.result(), 1);
  EXPECT_EQ(urgent.result(), 2);
  // Waited for rather than checked at once, since a task's future may finish before the queue has
  // dropped the task from its count.
  ASSERT_TRUE(waitUntil([&] { return queue.pendingCount() == 0; }));
}

TEST(WorkloadQueue, QuietModeHoldsBackgroundTasksBehindLaterInteractiveOnes) {
  WorkloadQueue queue;
  QStringList trace;
  queue.setQuietMode(true);
  QFuture<int> deferred = queue.add(recordingTask(trace, "enrich"), "enrich");
  QFuture<int> interactive = queue.add(recordingTask(trace, "ingest"), "ingest", WorkloadPriority::interactive);
  ASSERT_TRUE(waitUntil([&] { return interactive.isFinished(); }));
  // One more turn of the event loop gives a wrongly released task the chance to show itself before
  // the checks.
  QCoreApplication::processEvents();
  EXPECT_FALSE(deferred.isFinished());
  EXPECT_EQ(queue.deferredCount(), 1);

  // Leaving quiet mode has to be enough to start the held task, as nothing else is added
  // afterwards.
  queue.setQuietMode(false);
  ASSERT_TRUE(waitUntil([&] { return deferred.isFinished(); }));
  EXPECT_EQ(trace, (QStringList{"ingest:start", "ingest:end", "enrich:start", "enrich:end"}));
}

// The enrichment queue's way of running at low priority: it starts nothing
// while the capture queue has work in hand, quiet or not, and is not held
// by tasks the capture queue merely defers.
TEST(WorkloadQueue, AQueueThatGivesWayStartsNothingWhileTheOtherIsBusy) {
  WorkloadQueue capture;
  WorkloadQueue enrichment;
  // Declared after the queue it gives way to, the yielding queue is destroyed first, so its
  // pointer never outlives the target.
  enrichment.giveWayTo(&capture);
  QStringList trace;
  capture.setQuietMode(true);
  capture.add(recordingTask(trace, "routine"), "routine");  // deferred: holds nothing
  // The 60 ms keep the capture queue busy while both enrichment tasks are added, so their start
  // marks must come after "ingest:end".
  QFuture<int> ingest = capture.add(recordingTask(trace, "ingest", 60), "ingest", WorkloadPriority::interactive);
  QFuture<int> first = enrichment.add(recordingTask(trace, "enrich-1"), "enrich-1");
  QFuture<int> second = enrichment.add(recordingTask(trace, "enrich-2", 20), "enrich-2");
  ASSERT_TRUE(waitUntil([&] { return second.isFinished(); }));
  EXPECT_TRUE(ingest.isFinished());
  EXPECT_EQ(trace, (QStringList{"ingest:start", "ingest:end", "enrich-1:start", "enrich-1:end", "enrich-2:start",
                                "enrich-2:end"}));
  EXPECT_EQ(capture.deferredCount(), 1);
}

TEST(WorkloadQueue, AFailingTaskIsLoggedPassedOnAndDoesNotStopTheNext) {
  WorkloadQueue queue;
  QStringList console;
  ConsoleWriter previous = logger().setConsoleWriter([&](const QString& line) { console << line; });

  // This task throws before it has any future to return, so the queue itself must turn the
  // exception into a failed future.
  QFuture<int> failing = queue.add([]() -> QFuture<int> { throw std::runtime_error("disk full"); }, "save");
  QFuture<int> failingLater = queue.add(
      [] {
        // Here the call succeeds and the failure sits inside the returned future, which is already
        // finished when the queue gets it.
        QPromise<int> promise;
        promise.start();
        promise.setException(std::make_exception_ptr(std::runtime_error("late failure")));
        promise.finish();
        return promise.future();
      },
      "later");
  QFuture<int> cancelled = queue.add(
      [] {
        QPromise<int> promise;
        promise.start();
        promise.future().cancel();
        promise.finish();
        return promise.future();
      },
      "cancelled");
  QStringList trace;
  QFuture<int> next = queue.add(recordingTask(trace, "next", 0, 7), "next");
  ASSERT_TRUE(waitUntil([&] { return next.isFinished(); }));
  // The writer refers to the local console list, so the previous one goes back before that list is
  // destroyed.
  logger().setConsoleWriter(previous);

  EXPECT_THROW(failing.waitForFinished(), std::runtime_error);
  EXPECT_THROW(failingLater.waitForFinished(), std::runtime_error);
  EXPECT_TRUE(cancelled.isCanceled());
  EXPECT_EQ(next.result(), 7);
  EXPECT_TRUE(console.join('\n').contains("WorkloadQueue: Task \"save\" failed: disk full"));
  EXPECT_TRUE(console.join('\n').contains("WorkloadQueue: Task \"later\" failed: late failure"));
}

}  // namespace
}  // namespace korvel
