#include "core/utils/native_call_guard.h"

#include <gtest/gtest.h>

#include <QPromise>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include "core/utils/logger.h"
#include "core/utils/timeout_error.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

// An action whose future finishes after `delay` with `value`, or fails with `error`.
auto delayedAction(std::chrono::milliseconds delay, int value, const char* error = nullptr) {
  return [=] {
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    QTimer::singleShot(delay, [promise, value, error] {
      if (error) {
        promise->setException(std::make_exception_ptr(std::runtime_error(error)));
      } else {
        promise->addResult(value);
      }
      promise->finish();
    });
    return promise->future();
  };
}

class NativeCallGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = logger().setConsoleWriter([this](const QString& line) { console_ << line; });
  }
  void TearDown() override { logger().setConsoleWriter(previous_); }
  QString console() const { return console_.join('\n'); }

  QStringList console_;
  ConsoleWriter previous_;
};

TEST_F(NativeCallGuardTest, PassesAResultThroughWithoutLogging) {
  QFuture<int> result = NativeCallGuard::run("cluster", delayedAction(5ms, 4), 1s);
  ASSERT_TRUE(waitUntil([&] { return result.isFinished(); }));
  EXPECT_EQ(result.result(), 4);
  EXPECT_TRUE(console().isEmpty());
}

TEST_F(NativeCallGuardTest, ATimeOutIsLoggedAndPassedOnAndTheLateAnswerIgnored) {
  QFuture<int> result = NativeCallGuard::run("taxonomy_classify", delayedAction(150ms, 4), 30ms);
  ASSERT_TRUE(waitUntil([&] { return result.isFinished(); }));
  EXPECT_THROW(result.waitForFinished(), TimeoutError);
  EXPECT_TRUE(console().contains("Native call \"taxonomy_classify\" timed out after 30ms."));
  QTest::qWait(200);  // past the late answer's time
  ASSERT_TRUE(test::drainEvents());
  EXPECT_EQ(result.resultCount(), 0);
}

TEST_F(NativeCallGuardTest, AFailureIsLoggedAndPassedOnUnchanged) {
  QFuture<int> late = NativeCallGuard::run("process_clip", delayedAction(5ms, 0, "bus closed"), 1s);
  QFuture<int> early = NativeCallGuard::run("file_checksum", []() -> QFuture<int> { throw std::logic_error("no bus"); }, 1s);
  ASSERT_TRUE(waitUntil([&] { return late.isFinished() && early.isFinished(); }));
  EXPECT_THROW(late.waitForFinished(), std::runtime_error);
  EXPECT_THROW(early.waitForFinished(), std::logic_error);
  EXPECT_TRUE(console().contains("Native call \"process_clip\" failed."));
  EXPECT_TRUE(console().contains("bus closed"));
  EXPECT_TRUE(console().contains("Native call \"file_checksum\" failed."));
}

}  // namespace
}  // namespace korvel
