// The context map's motion on a clock the test sets.
#include "features/triage/presentation/widgets/context_map/context_map_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace korvel {
namespace {

CanvasWord at(double x, double y, double z, double weight = 1.0, const char* keyword = "w") {
  CanvasWord w;
  w.keyword = keyword;
  w.x = x;
  w.y = y;
  w.z = z;
  w.weight = weight;
  return w;
}

TEST(ContextMapMotion, TicksFollowTheClockAndEarlyOnesAreDropped) {
  ContextMapMotion motion;
  std::vector<CanvasWord> words{at(100, 0, 0)};
  EXPECT_EQ(motion.onTick(1'000'000, words, true, false), ContextMapMotion::Tick::canvas);
  const double afterFirst = motion.phase;
  EXPECT_NEAR(afterFirst, 0.033 * 0.24, 1e-12);  // the first tick counts one frame budget
  EXPECT_EQ(motion.onTick(1'005'000, words, true, false), ContextMapMotion::Tick::ignored);
  EXPECT_EQ(motion.phase, afterFirst);
  // A timer firing a hair early still ticks (32.6 ms after the first).
  EXPECT_EQ(motion.onTick(1'032'600, words, true, false), ContextMapMotion::Tick::canvas);
  motion.phase = afterFirst;
  motion.lastTickAtUs = 1'000'000;
  // One second later: +0.24.
  EXPECT_EQ(motion.onTick(2'000'000, words, true, false), ContextMapMotion::Tick::canvas);
  EXPECT_NEAR(motion.phase - afterFirst, 0.24, 1e-12);
  EXPECT_EQ(motion.backgroundRepaint, 3);
  EXPECT_EQ(motion.canvasRepaint, 3);

  // Without words only the phase and the background move; a tick that may not run changes nothing.
  std::vector<CanvasWord> none;
  motion.dragEnergy = 1;
  EXPECT_EQ(motion.onTick(3'000'000, none, true, false), ContextMapMotion::Tick::background);
  EXPECT_DOUBLE_EQ(motion.dragEnergy, 0.9);
  const ContextMapMotion before = motion;
  EXPECT_EQ(motion.onTick(4'000'000, none, false, false), ContextMapMotion::Tick::ignored);
  EXPECT_EQ(motion.phase, before.phase);

  // The words move at most every 33 ms even with a faster tick.
  ContextMapMotion fast;
  fast.frameBudgetUs = 8'000;
  EXPECT_EQ(fast.onTick(1'000'000, words, true, false), ContextMapMotion::Tick::canvas);
  EXPECT_EQ(fast.onTick(1'010'000, words, true, false), ContextMapMotion::Tick::background);
  EXPECT_EQ(fast.onTick(1'040'000, words, true, false), ContextMapMotion::Tick::canvas);
}

TEST(ContextMapMotion, ADragSpinDecaysIntoTheIdleSpin) {
  ContextMapMotion motion;
  motion.spinX = 0.05;
  std::vector<CanvasWord> words{at(100, 0, 0)};
  qint64 t = 1'000'000;
  motion.onTick(t, words, true, false);
  EXPECT_NEAR(motion.spinX, 0.05 * 0.98 + 0.08 * (yoyoVelocity(motion.phase) * 0.0032 +
                                                   std::sin(0.41 * motion.phase) * 0.00022) * 0.5,
              1e-12);
  for (int i = 0; i < 400 && std::abs(motion.spinX) >= 0.00576; ++i) motion.onTick(t += 33'000, words, true, false);
  motion.onTick(t += 33'000, words, true, false);
  const double target = (yoyoVelocity(motion.phase) * 0.0032 + std::sin(0.41 * motion.phase) * 0.00022) * 0.5;
  EXPECT_NEAR(motion.spinX, target, 1e-12);
}

TEST(ContextMapMotion, TheIdleSpinSwingsAndTheBudgetFollowsThePixelRatio) {
  struct Case {
    double phase, expected;
  };
  for (const Case& c : std::vector<Case>{{4, 1}, {12, -1}, {0, 0}, {8, 0}, {20, 1}})
    EXPECT_NEAR(yoyoVelocity(c.phase), c.expected, 1e-12) << c.phase;
  using std::chrono::milliseconds;
  EXPECT_EQ(adaptiveFrameBudget(std::nullopt), milliseconds(33));
  EXPECT_EQ(adaptiveFrameBudget(0.0), milliseconds(33));
  EXPECT_EQ(adaptiveFrameBudget(2.0), milliseconds(33));
  EXPECT_EQ(adaptiveFrameBudget(40.0), milliseconds(25));
  EXPECT_EQ(adaptiveFrameBudget(500.0), milliseconds(8));
}

TEST(ContextMapMotion, TheHeartbeatHasItsShape) {
  struct Case {
    double a, pulse;
  };
  for (const Case& c : std::vector<Case>{{0.1, 0.2293}, {0.25, 0.8528}, {0.4, 0.7259}, {0.5, 0.6396},
                                         {0.7, 0.3759}, {0.9, 0.0937}})
    EXPECT_NEAR(calculateEcgPulse(c.a * 7.5 * 0.24), c.pulse, 5e-5) << c.a;
}

TEST(ContextMapMotion, RotationAndFocusTurns) {
  std::vector<CanvasWord> words{at(1, 0, 0)};
  rotateAll(words, std::numbers::pi / 2, 0);
  EXPECT_NEAR(words[0].x, 0, 1e-12);
  EXPECT_NEAR(words[0].z, 1, 1e-12);

  // A centre at mx = 300, mz = 0 turns by the clamped yaw.
  const auto clamped = focusTurnFor({at(300, 0, 0, 1, "a")}, {"a"});
  ASSERT_TRUE(clamped);
  EXPECT_DOUBLE_EQ(clamped->second, 1.35);
  // Near the axis: no turn; unknown keywords: no turn.
  EXPECT_FALSE(focusTurnFor({at(0.05, 40, 0.05, 1, "a")}, {"a"}));
  EXPECT_FALSE(focusTurnFor({at(300, 0, 0, 1, "a")}, {"b"}));
  // Two words 120° apart: only the heavier one counts.
  const double r = 200;
  const std::vector<CanvasWord> apart{at(r * std::sin(0.0), 0, r * std::cos(0.0), 0.3, "light"),
                                      at(r * std::sin(2.0944), 0, r * std::cos(2.0944), 0.8, "heavy")};
  const auto heavier = focusTurnFor(apart, {"light", "heavy"});
  ASSERT_TRUE(heavier);
  EXPECT_NEAR(heavier->second, 1.35, 1e-12);  // atan2 of the heavy word alone, clamped

  // The steps of a turn add up to its angles and bring the word to the front.
  ContextMapMotion motion;
  std::vector<CanvasWord> turning{at(100, 0, 100, 1, "a")};
  const auto turn = focusTurnFor(turning, {"a"});
  motion.startFocus(turn->first, turn->second);
  for (double v : {0.2, 0.5, 0.9, 1.0}) motion.onFocusStep(v, turning);
  EXPECT_NEAR(turning[0].x, 0, 1e-9);
  EXPECT_GT(turning[0].z, 0);
}

}  // namespace
}  // namespace korvel
