/*
 * Runs coroutines that await timer-backed futures and checks what comes out of their own futures:
 * a sum, a fallback after a caught error, or the error itself. They are all in flight together on
 * one context object while the event loop turns.
 */
#include "core/utils/ui_task.h"

#include <gtest/gtest.h>

#include <QPromise>
#include <QTimer>

#include <stdexcept>

#include "support/app_test_environment.h"

namespace korvel {
namespace {

// The timer's lambda shares ownership of the promise, so it outlives this call; a QPromise
// destroyed before finish() would cancel its future.
QFuture<int> later(int value, int delayMs) {
  auto promise = std::make_shared<QPromise<int>>();
  promise->start();
  QTimer::singleShot(delayMs, [promise, value] {
    promise->addResult(value);
    promise->finish();
  });
  return promise->future();
}

QFuture<int> failingLater() {
  auto promise = std::make_shared<QPromise<int>>();
  promise->start();
  QTimer::singleShot(1, [promise] {
    promise->setException(std::make_exception_ptr(std::runtime_error("lost")));
    promise->finish();
  });
  return promise->future();
}

UiTask<int> sumOfTwo(QObject* context) {
  // The second timer is created only once the first result is in, so the two waits run in turn
  // before 2 + 3 gives 5.
  const int a = co_await awaitFuture(later(2, 5), context);
  const int b = co_await awaitFuture(later(3, 0), context);
  co_return a + b;
}

// The same with futures the coroutine alone holds.
UiTask<int> sumOfTwoOwn(QObject* context) {
  QFuture<int> first = later(2, 5);
  const int a = co_await awaitOwnFuture(first, context);
  QFuture<int> second = later(3, 0);
  const int b = co_await awaitOwnFuture(second, context);
  co_return a + b;
}

UiTask<int> recoveringOwn(QObject* context) {
  try {
    QFuture<int> failing = failingLater();
    co_await awaitOwnFuture(failing, context);
  } catch (const std::runtime_error&) {
    co_return -1;
  }
  co_return 0;
}

UiTask<int> recovering(QObject* context) {
  try {
    co_await awaitFuture(failingLater(), context);
  } catch (const std::runtime_error&) {
    co_return -1;
  }
  co_return 0;
}

UiTask<void> failing(QObject* context) {
  co_await awaitFuture(failingLater(), context);
}

TEST(UiTask, ResumesOnTheContextAndCarriesResultsAndFailures) {
  QObject context;
  // The UiTask is a temporary that is gone after this statement, leaving only its future to follow
  // the coroutine by.
  QFuture<int> sum = sumOfTwo(&context).future();
  QFuture<int> recovered = recovering(&context).future();
  QFuture<void> failed = failing(&context).future();
  QFuture<int> sumOwn = sumOfTwoOwn(&context).future();
  QFuture<int> recoveredOwn = recoveringOwn(&context).future();
  // Waiting with events comes first because result() would block this thread, and the timers could
  // then not fire.
  ASSERT_TRUE(test::waitUntil([&] {
    return sum.isFinished() && recovered.isFinished() && failed.isFinished() && sumOwn.isFinished() &&
           recoveredOwn.isFinished();
  }));
  EXPECT_EQ(sum.result(), 5);
  EXPECT_EQ(recovered.result(), -1);
  EXPECT_EQ(sumOwn.result(), 5);
  EXPECT_EQ(recoveredOwn.result(), -1);
  EXPECT_THROW(failed.waitForFinished(), std::runtime_error);
}

}  // namespace
}  // namespace korvel
