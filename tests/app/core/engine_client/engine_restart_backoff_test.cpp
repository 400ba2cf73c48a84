// However the engine fails, it is started again after the same growing
// pauses; they shrink back only once an engine has stayed healthy.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <csignal>

#include "core/engine_client/gravelock_engine_client.h"
#include "engine_client_helpers.h"
#include "engine_stand_in_helpers.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using test::awaitFuture;
using test::EngineClientFixture;
using test::waitUntil;

constexpr int kGuardMs = 120000;

class EngineRestartBackoffTest : public ::testing::Test, public EngineClientFixture {
 protected:
  void TearDown() override { qunsetenv(test::kEngineStandInVariable); }
};

TEST_F(EngineRestartBackoffTest, EveryWayOfFailingWaitsOutTheSameGrowingPauses) {
  struct Case {
    const char* mode;
    const char* failure;
  };
  const Case cases[] = {
      {"exit", "ends at start"},
      {"silent", "its socket never appears"},
      {"refuse", "the health check is refused"},
      {"unhealthy", "the health check fails"},
      {"crash", "it crashes after starting"},
      {"flatline", "the heartbeat fails after starting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + ": " + c.failure);
    qputenv(test::kEngineStandInVariable, c.mode);
    QList<qint64> launchedAt;
    QElapsedTimer clock;
    clock.start();
    EngineClientOptions options;
    options.restartRetryFirst = 100ms;
    options.restartRetryMax = 400ms;
    options.restartRetryResetAfter = std::chrono::hours(1);
    options.healthWait = 400ms;
    options.heartbeatInterval = 50ms;
    options.resolveExecutable = [&] {
      launchedAt << clock.elapsed();
      return QCoreApplication::applicationFilePath();
    };
    restartClient(options);
    client().ensureRunning().onFailed([] {});
    ASSERT_TRUE(waitUntil([&] { return launchedAt.size() >= 5; }, kGuardMs));
    // Pauses of 100, 200, 400 and 400 ms at least (the last one capped); a
    // busy machine can only make them longer (the margin is the clock's rounding).
    const qint64 least[] = {100, 200, 400, 400};
    for (int i = 1; i < 5; ++i)
      EXPECT_GE(launchedAt[i] - launchedAt[i - 1], least[i - 1] * 19 / 20) << "pause " << i;
    EXPECT_EQ(client().restartPause(), 400ms);
    awaitFuture(client().dispose(), kGuardMs);
  }
}

// The pause grows while the engine keeps dying soon after its start and
// goes back to the first once it has stayed up long enough.
TEST_F(EngineRestartBackoffTest, ThePauseShrinksOnlyAfterTheEngineStayedHealthy) {
  EngineClientOptions options;
  options.restartRetryFirst = 100ms;
  options.restartRetryMax = 800ms;
  options.restartRetryResetAfter = 1500ms;
  options.heartbeatInterval = std::chrono::hours(1);
  restartClient(options);
  QList<std::chrono::milliseconds> pauseWhenReady;
  QObject context;
  QObject::connect(&client(), &GravelockEngineClient::stateChanged, &context, [&](EngineState state) {
    if (state == EngineState::ready) pauseWhenReady << client().restartPause();
  });
  awaitFuture(client().ensureRunning(), kGuardMs);
  for (int kill = 1; kill <= 2; ++kill) {
    const qint64 pid = client().enginePid();
    ASSERT_GT(pid, 1);
    test::signalProcess(pid, SIGKILL);
    ASSERT_TRUE(waitUntil(
        [&] {
          const qint64 now = client().enginePid();
          return client().state() == EngineState::ready && now > 1 && now != pid;
        },
        kGuardMs));
  }
  // Each start that soon died left the next pause doubled.
  ASSERT_EQ(pauseWhenReady.size(), 3);
  EXPECT_EQ(pauseWhenReady[0], 100ms);
  EXPECT_EQ(pauseWhenReady[1], 200ms);
  EXPECT_EQ(pauseWhenReady[2], 400ms);
  ASSERT_TRUE(waitUntil([&] { return client().restartPause() == 100ms; }, kGuardMs));
  EXPECT_EQ(client().state(), EngineState::ready);
}

// In the background the health check is seldom, so an engine whose checks
// fail is found out once the application is back in front; one that ends is
// started again at once either way (its exit tells).
TEST_F(EngineRestartBackoffTest, InTheBackgroundTheHeartbeatWaitsButAnEngineThatEndsIsSeenAtOnce) {
  struct Case {
    const char* mode;
    bool restartedInBackground;
  };
  const Case cases[] = {{"flatline", false}, {"crash", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    qputenv(test::kEngineStandInVariable, c.mode);
    int launches = 0;
    EngineClientOptions options;
    options.restartRetryFirst = 100ms;
    options.restartRetryMax = 100ms;
    options.restartRetryResetAfter = std::chrono::hours(1);
    options.heartbeatInterval = 50ms;
    options.backgroundHeartbeatInterval = std::chrono::hours(1);
    options.resolveExecutable = [&] {
      ++launches;
      return QCoreApplication::applicationFilePath();
    };
    restartClient(options);
    client().setForeground(false);
    client().ensureRunning().onFailed([] {});
    if (c.restartedInBackground) {
      EXPECT_TRUE(waitUntil([&] { return launches >= 2; }, kGuardMs));
    } else {
      ASSERT_TRUE(waitUntil([&] { return client().state() == EngineState::ready; }, kGuardMs));
      // Twenty beats' time at the foreground pace.
      EXPECT_FALSE(waitUntil([&] { return launches >= 2; }, 1000));
      EXPECT_EQ(client().state(), EngineState::ready);
    }
    client().setForeground(true);
    const int before = launches;
    EXPECT_TRUE(waitUntil([&] { return launches > before; }, kGuardMs)) << "back in front, the failing engine is restarted";
    awaitFuture(client().dispose(), kGuardMs);
  }
}

}  // namespace
}  // namespace korvel
