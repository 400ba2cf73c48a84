#pragma once

// The clock of an endless ambient animation (a pulse, a glow): it ticks on a
// coarse timer every `intervalMs`, not at the animation frame rate, so a view
// whose only motion is a slow pulse wakes the application a few times a
// second. It stands still while the ticker switch is off (the application in
// the background) and while its owner holds it (a widget out of sight); the
// time it tells leaves those pauses out.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

namespace korvel {

class AmbientClock : public QObject {
 public:
  // `onTick` hears the time since the start, in milliseconds, at the start and on each tick.
  AmbientClock(int intervalMs, std::function<void(qint64 elapsedMs)> onTick, QObject* parent = nullptr);

  // From zero.
  void start();
  void stop();
  // Held by its owner: no ticks until released.
  void hold();
  void release();
  // Whether it ticks now.
  bool isRunning() const { return timer_.isActive(); }
  bool isStarted() const { return started_; }
  qint64 elapsedMs() const;

 private:
  void sync();
  std::function<void(qint64)> onTick_;
  QTimer timer_;
  QElapsedTimer since_;  // the current run
  qint64 before_ = 0;    // the runs before it
  bool started_ = false;
  bool held_ = false;
};

}  // namespace korvel
