#include "core/services/isolate_pool.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/utils/logger.h"
#include "core/utils/state_error.h"
#include "core/utils/timeout_error.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

// A number per thread that, unlike a thread id, is never reused by a later thread.
int threadSerial() {
  static std::atomic<int> next{0};
  thread_local const int serial = ++next;
  return serial;
}

int threadSerialAfter(std::chrono::milliseconds delay) {
  std::this_thread::sleep_for(delay);
  return threadSerial();
}

TEST(IsolatePool, SpreadsTasksOverTheLeastBusyWorkers) {
  IsolatePool pool(2, 5s);
  auto first = pool.run([] { return threadSerialAfter(50ms); });
  auto second = pool.run([] { return threadSerialAfter(50ms); });
  auto third = pool.run([] { return threadSerialAfter(0ms); });
  // The third task waits for worker 0; worker 1 may still be busy when it ends.
  ASSERT_TRUE(waitUntil([&] { return first.isFinished() && second.isFinished() && third.isFinished(); }));
  // Workers 0, 1, then 0 again, each on its own thread, off the caller's thread.
  EXPECT_NE(first.result(), second.result());
  EXPECT_EQ(first.result(), third.result());
  EXPECT_NE(first.result(), threadSerial());
}

TEST(IsolatePool, PassesTheTasksErrorBackAndKeepsTheWorker) {
  IsolatePool pool(1, 5s);
  auto failing = pool.run([]() -> int { throw std::invalid_argument("bad input"); });
  auto next = pool.run([](int x) { return x * 2; }, 21);
  ASSERT_TRUE(waitUntil([&] { return next.isFinished(); }));
  EXPECT_THROW(failing.waitForFinished(), std::invalid_argument);
  EXPECT_EQ(next.result(), 42);
}

TEST(IsolatePool, AHungTaskTimesOutAndTheNextRunsOnAFreshWorker) {
  QStringList console;
  ConsoleWriter previous = logger().setConsoleWriter([&](const QString& line) { console << line; });
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto answered = std::make_shared<std::atomic<bool>>(false);
  {
    IsolatePool pool(1, 100ms);
    auto hung = pool.run([release, answered] {
      while (!release->load()) std::this_thread::sleep_for(1ms);
      answered->store(true);
      return threadSerial();
    });
    auto after = pool.run([] { return threadSerial(); });
    ASSERT_TRUE(waitUntil([&] { return after.isFinished(); }));
    logger().setConsoleWriter(previous);

    ASSERT_TRUE(hung.isFinished());
    try {
      hung.waitForFinished();
      ADD_FAILURE() << "the hung task should have failed";
    } catch (const TimeoutError& e) {
      EXPECT_STREQ(e.what(), "Worker 0 timed out");
      EXPECT_EQ(e.duration(), 100ms);
    }
    EXPECT_TRUE(console.join('\n').contains("Isolate worker 0 timed out after 100ms; restarting."));
    const int fresh = after.result();
    // The abandoned thread's late answer is dropped and changes nothing.
    release->store(true);
    ASSERT_TRUE(waitUntil([&] { return answered->load(); }));
    QThread::msleep(20);  // the thread posts its answer as the task returns
    ASSERT_TRUE(test::drainEvents());
    EXPECT_EQ(after.result(), fresh);
    EXPECT_EQ(after.resultCount(), 1);
  }
  release->store(true);
}

TEST(IsolatePool, ADisposedPoolRefusesWorkAndFailsWaitingTasks) {
  auto release = std::make_shared<std::atomic<bool>>(false);
  IsolatePool pool(1, 5s);
  auto running = pool.run([release] {
    while (!release->load()) std::this_thread::sleep_for(1ms);
    return 1;
  });
  auto waiting = pool.run([] { return 2; });
  pool.dispose();
  pool.dispose();
  auto refused = pool.run([] { return 3; });
  release->store(true);

  const auto messageOf = [](QFuture<int>& future) -> std::string {
    try {
      future.waitForFinished();
    } catch (const StateError& e) {
      return e.what();
    }
    return "no state error";
  };
  EXPECT_EQ(messageOf(running), "Worker 0 is not available");
  EXPECT_EQ(messageOf(waiting), "Worker 0 is not available");
  EXPECT_EQ(messageOf(refused), "IsolatePool is disposed");
}

TEST(IsolatePool, AnIdleWorkerStopsAndStartsAgainOnDemand) {
  IsolatePool pool(1, 5s, 50ms);
  EXPECT_EQ(pool.startedWorkerCount(), 0);
  // The task holds its worker until the test has seen it started: an idle
  // worker may stop as soon as the idle time has passed after the task,
  // which a busy machine can outlast before the test looks.
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto first = pool.run([release] {
    while (!release->load()) std::this_thread::sleep_for(1ms);
    return threadSerial();
  });
  EXPECT_EQ(pool.startedWorkerCount(), 1);
  // A worker busy past the idle time keeps running.
  QThread::msleep(80);
  ASSERT_TRUE(test::drainEvents());
  EXPECT_EQ(pool.startedWorkerCount(), 1);
  release->store(true);
  ASSERT_TRUE(waitUntil([&] { return first.isFinished(); }));
  ASSERT_TRUE(waitUntil([&] { return pool.startedWorkerCount() == 0; })) << "the idle worker stopped";
  auto second = pool.run([] { return threadSerial(); });
  ASSERT_TRUE(waitUntil([&] { return second.isFinished(); }));
  EXPECT_NE(first.result(), second.result());
}

}  // namespace
}  // namespace korvel
