/*
 * Keeps a clock that starts at zero and a list of one-shot timers due at points on it; only
 * advance() moves the clock and runs actions.
 */
#pragma once

// Timers that fire only when the test moves their clock.

#include <QObject>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "core/async/timer_source.h"

namespace korvel::test {

class ManualTimers final : public TimerSource {
 public:
  struct Timer final : TimerHandle {
    qint64 dueMs = 0;
    QPointer<QObject> context;
    std::function<void()> action;
    bool cancelled = false;
    // Only marks the timer; the next advance() drops it from the list.
    void cancel() override { cancelled = true; }
  };

  std::shared_ptr<TimerHandle> singleShot(std::chrono::milliseconds delay, QObject* context,
                                          std::function<void()> action) override {
    auto timer = std::make_shared<Timer>();
    timer->dueMs = nowMs_ + delay.count();
    timer->context = context;
    timer->action = std::move(action);
    timers_.push_back(timer);
    return timer;
  }

  // Moves the clock by `ms`, firing every timer that falls due, in order.
  void advance(qint64 ms) {
    const qint64 until = nowMs_ + ms;
    for (;;) {
      std::shared_ptr<Timer> next;
      // Searched afresh each round because an action may add or cancel timers. With timers at 10
      // and 30, advance(30) runs the first at 10; if that sets one for 15 ms, it fires at 25,
      // before the other. Equal times fire in creation order.
      for (const auto& t : timers_)
        if (!t->cancelled && t->dueMs <= until && (!next || t->dueMs < next->dueMs)) next = t;
      if (!next) break;
      nowMs_ = next->dueMs;
      // Marked before the action runs, so it is neither picked again nor counted by pending().
      next->cancelled = true;
      // A timer whose context is null or destroyed is used up without running.
      if (next->context) next->action();
    }
    nowMs_ = until;
    std::erase_if(timers_, [](const auto& t) { return t->cancelled; });
  }
  int pending() const {
    return static_cast<int>(std::count_if(timers_.begin(), timers_.end(), [](const auto& t) { return !t->cancelled; }));
  }

 private:
  qint64 nowMs_ = 0;
  std::vector<std::shared_ptr<Timer>> timers_;
};

}  // namespace korvel::test
