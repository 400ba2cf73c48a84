#pragma once

// The motion of the keyword context map as step functions over a clock in
// microseconds: the tick (phase, drag energy, the idle spin that swings back
// and forth, the rotation of the words), the focus turn that brings selected
// words to the front, and the heartbeat pulse. The view owns the timer and
// the animations and calls these; tests drive them with their own clock.

#include <QSet>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

#include "features/triage/presentation/widgets/context_map/context_map_model.h"

namespace korvel {

struct ContextMapMotion {
  static constexpr qint64 kCanvasIntervalUs = 33'000;
  // A timer of period P fires a little early now and then; a tick up to this
  // much early still counts, so jitter does not drop every other frame.
  static constexpr qint64 kEarlyToleranceUs = 1'000;

  double phase = 0.0;  // +0.24 per second of ticking
  double spinX = 0.001;
  double spinY = 0.00025;
  double dragEnergy = 0.0;  // 0..1
  bool isInteracting = false;
  double focusYaw = 0.0, focusPitch = 0.0, focusProgress = 0.0;
  qint64 lastTickAtUs = 0;  // 0: none
  qint64 lastCanvasAtUs = 0;
  qint64 frameBudgetUs = 33'000;
  int backgroundRepaint = 0;
  int canvasRepaint = 0;

  enum class Tick { ignored, background, canvas };
  // One tick at clock time `elapsedUs`. `canTick` is false for a zero-sized
  // view, paused motion, an inactive or background application.
  Tick onTick(qint64 elapsedUs, std::vector<CanvasWord>& words, bool canTick, bool focusRunning);
  // Stopping the ticker forgets both tick times.
  void forgetTickTimes() { lastTickAtUs = lastCanvasAtUs = 0; }

  // A focus turn to the given angles from the start.
  void startFocus(double pitch, double yaw);
  // Applies the focus turn up to `controllerValue` (0..1, eased out cubically here).
  void onFocusStep(double controllerValue, std::vector<CanvasWord>& words);
};

// The tick period from the display's pixel ratio: floor(1000 / r) ms within 8..33; 33 ms without a usable ratio.
std::chrono::milliseconds adaptiveFrameBudget(std::optional<double> devicePixelRatio);
// −1..1: one swing each way per 16 units of phase, easing through 0 at each reversal.
double yoyoVelocity(double phase);
// About the vertical axis by `a`, then about the horizontal axis by `b`, in place.
void rotateAll(std::vector<CanvasWord>& words, double a, double b);
// The heartbeat, 0..1, with a period of 7.5 s of ticking.
double calculateEcgPulse(double phase);
// The words a focus turn aims at: all of them, or the heaviest alone when two
// lie more than a quarter turn apart around the vertical axis.
std::vector<const CanvasWord*> focusTargetsFor(const std::vector<const CanvasWord*>& words);
// (pitch, yaw) of the turn that brings the selected words forward, or none.
std::optional<std::pair<double, double>> focusTurnFor(const std::vector<CanvasWord>& words,
                                                      const QSet<QString>& keywords);
double easeOutCubic(double t);

}  // namespace korvel
