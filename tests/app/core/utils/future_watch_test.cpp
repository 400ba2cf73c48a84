#include "core/utils/future_watch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPromise>
#include <QThread>

#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "support/app_test_environment.h"

namespace korvel {
namespace {

enum class Outcome { result, failure, cancellation };

// A future finished on another thread with `outcome`; `alreadyDone` finishes
// it before it is returned.
QFuture<int> finishedElsewhere(Outcome outcome, bool alreadyDone) {
  auto promise = std::make_shared<std::optional<QPromise<int>>>(std::in_place);
  (*promise)->start();
  QFuture<int> future = (*promise)->future();
  std::thread worker([promise, outcome] {
    switch (outcome) {
      case Outcome::result:
        (*promise)->addResult(42);
        (*promise)->finish();
        break;
      case Outcome::failure:
        (*promise)->setException(std::make_exception_ptr(std::runtime_error("lost")));
        (*promise)->finish();
        break;
      case Outcome::cancellation:
        promise->reset();  // a promise given up unfinished cancels its future
        break;
    }
  });
  if (alreadyDone) {
    worker.join();
  } else {
    worker.detach();
  }
  return future;
}

TEST(WhenOwnFutureFinished, ReachesTheCallbackOnTheContextThreadWhateverTheOutcome) {
  struct Case {
    Outcome outcome;
    bool alreadyDone;
    const char* error;  // none for a result
  };
  const Case cases[] = {
      {Outcome::result, false, nullptr},         {Outcome::result, true, nullptr},
      {Outcome::failure, false, "lost"},         {Outcome::failure, true, "lost"},
      {Outcome::cancellation, false, "operation was cancelled"},
      {Outcome::cancellation, true, "operation was cancelled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.outcome) << (c.alreadyDone ? " done" : " running"));
    QObject context;
    int calls = 0;
    QThread* thread = nullptr;
    std::optional<QString> error;
    std::optional<int> result;
    whenOwnFutureFinished(finishedElsewhere(c.outcome, c.alreadyDone), &context, [&](QFuture<int> done) {
      ++calls;
      thread = QThread::currentThread();
      if (std::exception_ptr failed = futureError(done)) {
        try {
          std::rethrow_exception(failed);
        } catch (const std::exception& e) {
          error = QString::fromUtf8(e.what());
        }
      } else {
        result = done.result();
      }
    });
    // Never inside the call, even for a future that has already finished.
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(test::waitUntil([&] { return calls > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(thread, context.thread());
    if (c.error) {
      EXPECT_EQ(error, QString::fromUtf8(c.error));
    } else {
      EXPECT_EQ(result, 42);
    }
  }
}

TEST(WhenOwnFutureFinished, DropsTheCallbackWhenTheContextGoesFirst) {
  // Gone after the future finished, before the call is delivered.
  auto context = std::make_unique<QObject>();
  bool called = false;
  whenOwnFutureFinished(finishedElsewhere(Outcome::result, true), context.get(), [&](QFuture<int>) { called = true; });
  context.reset();
  QCoreApplication::processEvents();
  EXPECT_FALSE(called);

  // Gone while the future still runs: finishing it later reaches nothing.
  context = std::make_unique<QObject>();
  QPromise<int> promise;
  promise.start();
  whenOwnFutureFinished(promise.future(), context.get(), [&](QFuture<int>) { called = true; });
  context.reset();
  std::thread([&promise] {
    promise.addResult(1);
    promise.finish();
  }).join();
  QCoreApplication::processEvents();
  EXPECT_FALSE(called);
}

TEST(WhenOwnFutureFinished, LetsGoOfTheCallbackWithTheContextThoughTheFutureNeverFinishes) {
  // What the callback holds (a promise of the caller's, say) is released
  // with the context, so whoever waits on it is not left waiting.
  auto context = std::make_unique<QObject>();
  auto held = std::make_shared<int>(0);
  QPromise<int> never;
  never.start();
  whenOwnFutureFinished(never.future(), context.get(), [held](QFuture<int>) {});
  EXPECT_EQ(held.use_count(), 2);
  context.reset();
  EXPECT_EQ(held.use_count(), 1);
}

}  // namespace
}  // namespace korvel
