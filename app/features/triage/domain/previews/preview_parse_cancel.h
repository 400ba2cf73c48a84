#pragma once

// A pane's hold on the work it started: the pane raises it when it closes,
// the parser on the worker thread looks at it between pieces and gives up,
// and an interrupt hook (a SQLite connection's) stops a call that is still
// running. Copies share one flag.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include <QString>

namespace korvel {

class PreviewParseCancel {
 public:
  PreviewParseCancel() : state_(std::make_shared<State>()) {}

  // Raises the flag and runs the interrupt hook, if one is set. Any thread.
  void cancel() const {
    std::lock_guard lock(state_->mutex);
    state_->cancelled.store(true, std::memory_order_relaxed);
    if (state_->interrupt) state_->interrupt();
  }

  bool isCancelled() const { return state_->cancelled.load(std::memory_order_relaxed); }

  // Sets (or, with an empty function, clears) what cancel() also runs. The
  // hook runs under a lock that clearing it takes too, so after clearing it
  // the hook's target may be released safely.
  void setInterrupt(std::function<void()> hook) const {
    std::lock_guard lock(state_->mutex);
    state_->interrupt = std::move(hook);
  }

 private:
  struct State {
    std::atomic<bool> cancelled{false};
    std::mutex mutex;
    std::function<void()> interrupt;
  };
  std::shared_ptr<State> state_;
};

// Whether `cancel` is given and raised.
inline bool cancelled(const PreviewParseCancel* cancel) { return cancel && cancel->isCancelled(); }

// The failure a cancelled parse ends with.
inline const QString kParseCancelled = QStringLiteral("Cancelled.");

}  // namespace korvel
