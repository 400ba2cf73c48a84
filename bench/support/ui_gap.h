#pragma once

// What the UI thread feels of work while a benchmark runs: a timer ticks every
// millisecond on the thread, and the longest time between two ticks is kept,
// so work that holds the thread shows as a gap.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace korvel::bench {

// Ticks while it lives and raises `worstMs` to the longest gap between ticks.
class UiGapWatch {
 public:
  explicit UiGapWatch(double& worstMs) : worstMs_(worstMs) {
    sinceTick_.start();
    QObject::connect(&ticker_, &QTimer::timeout, [this] {
      worstMs_ = std::max(worstMs_, double(sinceTick_.nsecsElapsed()) / 1e6);
      sinceTick_.restart();
    });
    ticker_.start(1);
  }
  UiGapWatch(const UiGapWatch&) = delete;
  UiGapWatch& operator=(const UiGapWatch&) = delete;

 private:
  double& worstMs_;
  QElapsedTimer sinceTick_;
  QTimer ticker_;
};

}  // namespace korvel::bench
