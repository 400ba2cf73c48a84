#pragma once

// The clock of every QAbstractAnimation of the application, stopped while the
// ticker switch (core/widgets/ticker_switch.h) is off (the window hidden,
// minimised or not active) and no other window of the application is active
// either (a dialog of ours over the window keeps things moving). Pulses, glows, fades and spinners then stand still
// and cost nothing, and go on from where they were when the window returns
// (their time leaves out the pause). The root application installs it; views
// need not watch the switch themselves.

#include <QAnimationDriver>
#include <QBasicTimer>
#include <QElapsedTimer>

namespace korvel {

class GatedAnimationDriver : public QAnimationDriver {
  Q_OBJECT
 public:
  // One frame every `frameMs` while animations run and motion is allowed.
  explicit GatedAnimationDriver(int frameMs = 16, QObject* parent = nullptr);
  ~GatedAnimationDriver() override;

  qint64 elapsed() const override;
  // Whether the frame timer runs (animations are running and motion is allowed).
  bool isTicking() const { return frameTimer_.isActive(); }

 protected:
  void start() override;
  void stop() override;
  void timerEvent(QTimerEvent* event) override;

 private:
  void setAllowed(bool allowed);

  int frameMs_;
  bool allowed_ = true;
  QBasicTimer frameTimer_;
  QElapsedTimer clock_;   // runs while allowed
  qint64 banked_ = 0;     // animation time gathered before the last pause
};

}  // namespace korvel
