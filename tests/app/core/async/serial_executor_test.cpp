/*
 * Checks that SerialExecutor runs its tasks one after another on a thread of its own, and that
 * fireAndForget reports failures nobody awaits. Results come back by blocking on the future or
 * through a continuation bound to a QObject, which needs the waiting thread to process events. The
 * error sink is global, so tests that replace it put the previous one back at the end.
 */
#include "core/async/serial_executor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include <atomic>
#include <vector>

#include "core/async/future_utils.h"
#include "core/errors/error_hooks.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

TEST(SerialExecutorTest, RunsTasksInOrderOffTheCallingThread) {
  std::vector<int> order;
  QThread* worker = nullptr;
  {
    SerialExecutor executor("test-serial");
    for (int i = 0; i < 50; ++i) executor.run([&order, i] { order.push_back(i); });
    // This task is queued behind the 50 pushes, so by the time result() returns they have all run.
    // The vector needs no lock, because only the worker touches it until then.
    worker = executor.run([] { return QThread::currentThread(); }).result();
    EXPECT_NE(worker, QThread::currentThread());
  }
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
}

TEST(SerialExecutorTest, ResultsAndFailuresComeBackThroughTheFuture) {
  SerialExecutor executor("test-serial");
  EXPECT_EQ(executor.run([] { return 6 * 7; }).result(), 42);
  QFuture<int> failing = executor.run([]() -> int { throw std::runtime_error("disk full"); });
  EXPECT_THROW(failing.waitForFinished(), std::runtime_error);
  EXPECT_EQ(executor.run([] { return 1; }).result(), 1);  // a failure does not stop the executor
}

TEST(SerialExecutorTest, DestructionRunsEverythingAlreadyQueued) {
  std::atomic<int> done{0};
  {
    // Twenty tasks of at least 200 microseconds each take longer than queueing them, so the
    // destructor very likely meets a queue that still holds work.
    SerialExecutor executor("test-serial");
    for (int i = 0; i < 20; ++i)
      executor.run([&done] {
        QThread::usleep(200);
        ++done;
      });
  }
  EXPECT_EQ(done.load(), 20);
}

TEST(SerialExecutorTest, ContinuationReturnsToTheUiThread) {
  SerialExecutor executor("test-serial");
  QObject context;
  QThread* ranOn = nullptr;
  bool finished = false;
  // Passing the context makes the continuation run in the thread that context lives in; without
  // it, it could run on the worker.
  executor.run([] { return 5; }).then(&context, [&](int value) {
    ranOn = QThread::currentThread();
    finished = value == 5;
  });
  ASSERT_TRUE(test::waitUntil([&] { return finished; }));
  EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

TEST(FireAndForgetTest, UnawaitedFailureReachesTheGlobalHookOnTheUiThread) {
  QString label, error;
  QThread* ranOn = nullptr;
  // The sink captures locals by reference, so it must be replaced before they go out of scope.
  UnhandledErrorSink previous = setUnhandledErrorSink([&](const QString& l, const QString& e, const QString&) {
    label = l;
    error = e;
    ranOn = QThread::currentThread();
  });
  SerialExecutor executor("test-serial");
  fireAndForget(executor.run([] { throw std::runtime_error("engine did not start"); }), "Engine start");
  ASSERT_TRUE(test::waitUntil([&] { return !label.isEmpty(); }));
  EXPECT_EQ(label, kPlatformErrorLabel);
  // The text given to fireAndForget becomes a prefix of the error, while the label stays the
  // platform one.
  EXPECT_EQ(error, "Engine start: engine did not start");
  EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
  setUnhandledErrorSink(previous);
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

TEST(FireAndForgetTest, KeepsAContinuationAddedBeforeOrAfterIt) {
  // A QFuture holds a single continuation; watching it must not displace one.
  QString reported;
  UnhandledErrorSink previous =
      setUnhandledErrorSink([&](const QString&, const QString& e, const QString&) { reported = e; });
  SerialExecutor executor("test-serial");
  QObject context;
  bool before = false, after = false;

  QFuture<int> first = executor.run([] {
    // The sleep keeps the future unfinished while both the continuation and the watcher are
    // attached, so neither is added to a result already there.
    QThread::msleep(20);
    return 1;
  });
  first.then(&context, [&](int) { before = true; });
  fireAndForget(first, "first");

  QFuture<int> second = executor.run([]() -> int {
    QThread::msleep(20);
    throw std::runtime_error("boom");
  });
  fireAndForget(second, "second");
  // Here the handler comes after the watcher: the failure must reach both, the handler setting
  // after and the sink setting reported.
  second.onFailed(&context, [&](const std::exception&) {
    after = true;
    return 0;
  });

  ASSERT_TRUE(test::waitUntil([&] { return before && after && !reported.isEmpty(); }));
  EXPECT_EQ(reported, "second: boom");
  setUnhandledErrorSink(previous);
}

}  // namespace
}  // namespace korvel
