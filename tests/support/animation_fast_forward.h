#pragma once

// The clock of every QAbstractAnimation of the test's thread while it lives,
// which a test can move on at once: `finishAnimations` takes every running
// fade, slide and entrance to its end (and an endless pulse on by as much),
// so a test that looks at a view at rest needs no sleep. Otherwise it keeps
// time like Qt's own clock, a frame every 16 ms.

#include <QAnimationDriver>
#include <QBasicTimer>
#include <QCoreApplication>
#include <QTimerEvent>

namespace korvel::test {

class AnimationFastForward : public QAnimationDriver {
 public:
  AnimationFastForward() { install(); }
  ~AnimationFastForward() override { uninstall(); }

  qint64 elapsed() const override { return QAnimationDriver::elapsed() + skipped_; }

  // Moves the clock on by `ms` (in steps, so an animation that starts when
  // another one ends runs its course too), delivering what each step posts.
  void finishAnimations(qint64 ms = 6000, int steps = 4) {
    for (int i = 0; i < steps; ++i) {
      if (isRunning()) {
        skipped_ += ms / steps;
        advance();
      }
      QCoreApplication::processEvents();
    }
  }

 protected:
  void start() override {
    skipped_ = 0;
    QAnimationDriver::start();
    frames_.start(16, this);
  }
  void stop() override {
    frames_.stop();
    QAnimationDriver::stop();
  }
  void timerEvent(QTimerEvent* event) override {
    if (event->timerId() == frames_.timerId()) advance();
  }

 private:
  QBasicTimer frames_;
  qint64 skipped_ = 0;
};

}  // namespace korvel::test
