#pragma once

// The clock of an endless ambient animation (a pulse, a glow): it ticks about
// every `intervalMs`, not at the animation frame rate, so a view whose only
// motion is a slow pulse wakes the application a few times a second. Every
// running clock ticks on the application's one `AmbientBeat`, so several
// animations in sight cost the wake-ups of one. It stands still while the
// ticker switch is off (the application in the background) and while its
// owner holds it (a widget out of sight); the time it tells leaves those
// pauses out.

#include <QElapsedTimer>
#include <QObject>

#include <functional>

namespace korvel {

class AmbientBeat;

class AmbientClock : public QObject {
 public:
  // `onTick` hears the time since the start, in milliseconds, at the start and on each tick.
  AmbientClock(int intervalMs, std::function<void(qint64 elapsedMs)> onTick, QObject* parent = nullptr);
  ~AmbientClock() override;

  // From zero.
  void start();
  void stop();
  // Held by its owner: no ticks until released.
  void hold();
  void release();
  // Whether it ticks now.
  bool isRunning() const { return running_; }
  bool isStarted() const { return started_; }
  bool isHeld() const { return held_; }
  int intervalMs() const { return intervalMs_; }
  qint64 elapsedMs() const;

  // What the animation shows at a time on this clock: any number that
  // changes exactly when its look does. A clock that tells it rides on the
  // frames of a view that repaints anyway (`AmbientBeat::frame`), ticking
  // with them instead of waking the application on a beat of its own.
  void setLook(std::function<double(qint64 elapsedMs)> lookAt) { lookAt_ = std::move(lookAt); }
  bool tellsLook() const { return static_cast<bool>(lookAt_); }
  double lookAt(qint64 elapsedMs) const { return lookAt_ ? lookAt_(elapsedMs) : 0.0; }

 private:
  friend class AmbientBeat;
  // A beat `beatMs` after the one before: a tick when this clock is due.
  void onBeat(int beatMs);
  // A tick now, whenever the last was.
  void tickNow();
  void sync();

  int intervalMs_;
  std::function<void(qint64)> onTick_;
  std::function<double(qint64)> lookAt_;
  QElapsedTimer since_;  // the current run
  qint64 before_ = 0;    // the runs before it
  qint64 lastTickMs_ = 0;
  bool running_ = false;
  bool started_ = false;
  bool held_ = false;
};

}  // namespace korvel
