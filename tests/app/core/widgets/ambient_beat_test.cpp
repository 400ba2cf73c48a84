// Every ambient clock ticks on the application's one beat: the beat runs at
// the shortest interval of the clocks that run, each clock ticks no more
// often than its own interval allows, all ticks of a beat land together,
// and the beat stands still once no clock runs.
#include "core/widgets/ambient_beat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "core/widgets/ambient_clock.h"
#include "core/widgets/ticker_switch.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

TEST(AmbientBeatTest, AClockIsDueOnTheBeatNearestItsInterval) {
  const struct {
    qint64 sinceTick;
    int interval;
    int beat;
    bool due;
  } cases[] = {
      {100, 100, 100, true},   // the beat at the clock's own pace: every beat
      {95, 100, 100, true},    // a beat a little early still counts
      {49, 100, 100, false},   // (a beat far too early does not)
      {50, 100, 50, false},    // twice as fast: every other beat
      {100, 100, 50, true},
      {75, 100, 50, true},     // half a beat short of the interval
      {74, 100, 50, false},
      {90, 125, 90, true},     // a slower clock on a faster beat: the nearest beat
      {900, 1000, 100, false},
      {950, 1000, 100, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AmbientBeat::isDue(c.sinceTick, c.interval, c.beat), c.due)
        << c.sinceTick << " ms after a tick, every " << c.interval << " ms, beat " << c.beat;
}

// Ticks heard by clock, each with the beat it came on and the clock's time.
struct Heard {
  std::map<int, std::vector<std::pair<qint64, qint64>>> ticks;  // clock → (beat, elapsed ms)
  std::unique_ptr<AmbientClock> make(int id, int intervalMs) {
    return std::make_unique<AmbientClock>(intervalMs, [this, id](qint64 ms) {
      const AmbientBeat* beat = AmbientBeat::existing();
      ticks[id].emplace_back(beat ? beat->beats() : -1, ms);
    });
  }
};

TEST(AmbientBeatTest, ClocksTickTogetherAndTheBeatFollowsTheFastestRunningOne) {
  ASSERT_EQ(AmbientBeat::existing() ? AmbientBeat::existing()->clockCount() : 0, 0) << "a clock left running";
  Heard heard;
  auto fast = heard.make(0, 40);
  auto middle = heard.make(1, 80);
  auto slow = heard.make(2, 200);
  for (AmbientClock* clock : {fast.get(), middle.get(), slow.get()}) clock->start();
  AmbientBeat& beat = AmbientBeat::instance();
  EXPECT_TRUE(beat.isBeating());
  EXPECT_EQ(beat.clockCount(), 3);
  EXPECT_EQ(beat.intervalMs(), 40);
  ASSERT_TRUE(test::waitUntil([&] { return heard.ticks[2].size() >= 4; }, 10000));

  std::vector<qint64> fastBeats;
  for (const auto& [onBeat, ms] : heard.ticks[0]) fastBeats.push_back(onBeat);
  for (const int id : {1, 2}) {
    const int interval = id == 1 ? 80 : 200;
    const auto& ticks = heard.ticks[id];
    for (size_t i = 1; i < ticks.size(); ++i) {
      // On a beat the fastest clock ticked on too: one wake-up for all of them.
      EXPECT_NE(std::find(fastBeats.begin(), fastBeats.end(), ticks[i].first), fastBeats.end()) << id << " " << i;
      // Never sooner than its interval less half a beat.
      EXPECT_GE(ticks[i].second - ticks[i - 1].second, interval - 20) << id << " " << i;
    }
  }

  // Held, stopped or gone: the beat slows to the fastest clock left, then stops.
  fast->hold();
  EXPECT_EQ(beat.intervalMs(), 80);
  middle->stop();
  EXPECT_EQ(beat.intervalMs(), 200);
  EXPECT_EQ(beat.clockCount(), 1);
  fast->release();
  EXPECT_EQ(beat.intervalMs(), 40);
  fast.reset();
  slow.reset();
  EXPECT_EQ(beat.clockCount(), 0);
  EXPECT_FALSE(beat.isBeating());
  const qint64 beats = beat.beats();
  EXPECT_TRUE(test::drainEvents());
  EXPECT_EQ(beat.beats(), beats);
}

TEST(AmbientBeatTest, TheBeatStandsStillWhileTheTickerIsOff) {
  Heard heard;
  auto clock = heard.make(0, 40);
  clock->start();
  AmbientBeat& beat = AmbientBeat::instance();
  ASSERT_TRUE(beat.isBeating());
  TickerSwitch::instance().setEnabled(false);
  EXPECT_FALSE(clock->isRunning());
  EXPECT_FALSE(beat.isBeating());
  // A clock started meanwhile waits too.
  auto later = heard.make(1, 40);
  later->start();
  EXPECT_FALSE(beat.isBeating());
  TickerSwitch::instance().setEnabled(true);
  EXPECT_TRUE(beat.isBeating());
  EXPECT_EQ(beat.clockCount(), 2);
  EXPECT_TRUE(test::waitUntil([&] { return heard.ticks[1].size() >= 2; }));
}

// A tick may end other clocks (a card's tick removing cards): the beat goes
// on with the ones left and never ticks a clock that is gone.
TEST(AmbientBeatTest, ATickThatEndsOtherClocksLeavesTheBeatSound) {
  int lastTicks = 0;
  auto last = std::make_unique<AmbientClock>(40, [&](qint64) { ++lastTicks; });
  auto stopped = std::make_unique<AmbientClock>(40, [](qint64) {});
  int firstTicks = 0;
  AmbientClock first(40, [&](qint64 ms) {
    ++firstTicks;
    if (ms == 0) return;
    last.reset();
    if (stopped) stopped->stop();
  });
  first.start();
  stopped->start();
  last->start();
  ASSERT_TRUE(test::waitUntil([&] { return firstTicks >= 4; }));
  EXPECT_EQ(lastTicks, 1) << "only the tick of its start";
  EXPECT_EQ(AmbientBeat::instance().clockCount(), 1);
  EXPECT_FALSE(stopped->isRunning());
}

}  // namespace
}  // namespace korvel
