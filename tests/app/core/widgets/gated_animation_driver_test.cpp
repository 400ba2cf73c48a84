/*
 * Checks that Qt animations advance on the driver's frames only while the ticker switch is on,
 * using a 400 ms animation in real time. The switch is shared by the whole process, so the fixture
 * turns it on before each test and again afterwards, and the driver is installed before an
 * animation starts.
 */
#include "core/widgets/gated_animation_driver.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QVariantAnimation>

#include "core/widgets/ticker_switch.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

class GatedAnimationDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TickerSwitch::instance().setEnabled(true);
    driver.install();
    animation.setStartValue(0.0);
    animation.setEndValue(1.0);
    animation.setDuration(400);
  }
  void TearDown() override {
    // Stopped first, so that this animation is not running when the driver is taken out.
    animation.stop();
    driver.uninstall();
    TickerSwitch::instance().setEnabled(true);
  }

  GatedAnimationDriver driver{16};
  QVariantAnimation animation;
};

TEST_F(GatedAnimationDriverTest, AnimationsStandStillWhileTheSwitchIsOffAndGoOnFromThere) {
  animation.start();
  ASSERT_TRUE(test::waitUntil([&] { return animation.currentTime() > 0; }));
  TickerSwitch::instance().setEnabled(false);
  const int frozenAt = animation.currentTime();
  EXPECT_GT(frozenAt, 0);
  EXPECT_FALSE(driver.isTicking());
  QTest::qWait(600);  // longer than the whole animation
  ASSERT_TRUE(test::drainEvents());
  EXPECT_EQ(animation.currentTime(), frozenAt);
  // Held, not paused: the state stays Running, so nobody has to resume the animation when the
  // switch comes back.
  EXPECT_EQ(animation.state(), QAbstractAnimation::Running);

  // Started before the switch goes on, so the measured time is never shorter than the time the
  // animation had to advance, and the upper bound below holds.
  QElapsedTimer sinceOn;
  sinceOn.start();
  TickerSwitch::instance().setEnabled(true);
  EXPECT_TRUE(driver.isTicking());
  ASSERT_TRUE(test::waitUntil([&] { return animation.currentTime() > frozenAt; }));
  // It goes on from where it stood, not from where the wall clock is: no
  // further than the time since the switch came on (and a frame) allows.
  EXPECT_LE(animation.currentTime() - frozenAt, sinceOn.elapsed() + 16);
  EXPECT_TRUE(test::waitUntil([&] { return animation.state() == QAbstractAnimation::Stopped; }, 3000));
  EXPECT_FALSE(driver.isTicking()) << "no frames once nothing runs";
}

TEST_F(GatedAnimationDriverTest, AnAnimationStartedWhileOffWaitsForTheSwitch) {
  TickerSwitch::instance().setEnabled(false);
  animation.start();
  QTest::qWait(200);  // frames would be due
  ASSERT_TRUE(test::drainEvents());
  EXPECT_EQ(animation.currentTime(), 0);
  EXPECT_FALSE(driver.isTicking());
  TickerSwitch::instance().setEnabled(true);
  EXPECT_TRUE(test::waitUntil([&] { return animation.currentTime() > 0; }, 2000));
}

}  // namespace
}  // namespace korvel
