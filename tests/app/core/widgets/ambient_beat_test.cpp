// Every ambient clock ticks on the application's one beat: the beat runs at
// the shortest interval of the clocks that run, each clock ticks no more
// often than its own interval allows, all ticks of a beat land together,
// the beat stands still once no clock runs, and a clock that tells its look
// steps with the frames a view lends without passing over a step or showing
// one later than its own interval.
#include "core/widgets/ambient_beat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include <QTimer>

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

// A clock whose look steps every `stepMs` ticks with frames lent every
// `frameMs`: every step is shown, in order, within the clock's interval of
// its time; steps go with the frames, the beat waking only for those a frame
// would show too late; once the frames stop the clock is back on the beat.
TEST(AmbientBeatTest, AClockThatTellsItsLookStepsWithTheFramesLent) {
  struct Case {
    int frameMs;
    int stepMs;
    int intervalMs;
    bool allOnFrames;  // every frame shows a step in time
  };
  for (const Case c : {Case{30, 100, 50, true}, Case{120, 100, 50, false}}) {
    SCOPED_TRACE(testing::Message() << "frames every " << c.frameMs << " ms, steps every " << c.stepMs << " ms");
    struct Shown {
      qint64 ms;
      qint64 step;
      bool onFrame;
    };
    std::vector<Shown> shown;
    bool inFrame = false;
    const auto stepAt = [c](qint64 ms) { return double(ms / c.stepMs); };
    AmbientClock clock(c.intervalMs, [&](qint64 ms) {
      const auto step = qint64(stepAt(ms));
      if (shown.empty() || shown.back().step != step) shown.push_back({ms, step, inFrame});
    });
    clock.setLook(stepAt);
    clock.start();
    AmbientBeat& beat = AmbientBeat::instance();
    const qint64 wakesBefore = beat.frameWakes();
    QTimer frames;
    frames.setTimerType(Qt::PreciseTimer);
    QObject::connect(&frames, &QTimer::timeout, [&] {
      inFrame = true;
      beat.frame(c.frameMs);
      inFrame = false;
    });
    beat.frame(c.frameMs);
    frames.start(c.frameMs);
    EXPECT_TRUE(beat.ridesFrames());
    EXPECT_FALSE(beat.isBeating()) << "no clock left on the beat";
    ASSERT_TRUE(test::waitUntil([&] { return shown.size() >= 12; }, 10000));
    frames.stop();
    for (size_t i = 1; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i].step, shown[i - 1].step + 1) << "step " << i << " passed over";
      // Shown within the clock's interval of its time (and a busy machine's delay).
      EXPECT_LE(shown[i].ms - shown[i].step * c.stepMs, c.intervalMs + 25) << "step " << i;
    }
    const auto onFrames = std::count_if(shown.begin() + 1, shown.end(), [](const Shown& s) { return s.onFrame; });
    if (c.allOnFrames) {
      // (A busy machine may hold a frame back long enough for the beat to step in now and then.)
      EXPECT_GE(2 * onFrames, qint64(shown.size()));
      EXPECT_LT(beat.frameWakes() - wakesBefore, qint64(shown.size()) / 2);
    } else {
      EXPECT_GE(onFrames, 1);
      EXPECT_LT(onFrames, qint64(shown.size()) - 1) << "some steps could not wait for a frame";
    }
    // The frames stop: the beat takes the clock back.
    ASSERT_TRUE(test::waitUntil([&] { return !beat.ridesFrames(); }, 2000));
    EXPECT_TRUE(beat.isBeating());
    const size_t before = shown.size();
    EXPECT_TRUE(test::waitUntil([&] { return shown.size() >= before + 2; }, 2000));
  }
}

}  // namespace
}  // namespace korvel
