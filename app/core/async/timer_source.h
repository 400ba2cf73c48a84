#pragma once

// One-shot timers behind a small interface, so code that debounces can be
// driven by a manual clock in tests. `systemTimerSource()` uses QTimer.

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

#include "core/providers/provider_container.h"

namespace korvel {

class TimerHandle {
 public:
  virtual ~TimerHandle() = default;
  // The action will not run (nothing when it already ran).
  virtual void cancel() = 0;
};

class TimerSource {
 public:
  virtual ~TimerSource() = default;
  // Runs `action` once after `delay` on `context`'s thread, unless cancelled
  // first or `context` is gone.
  virtual std::shared_ptr<TimerHandle> singleShot(std::chrono::milliseconds delay, QObject* context,
                                                  std::function<void()> action) = 0;
};

std::shared_ptr<TimerSource> systemTimerSource();

// Null means the system's timers.
extern const ValueProvider<std::shared_ptr<TimerSource>> timerSourceProvider;

// The container's timer source.
std::shared_ptr<TimerSource> timerSource(ProviderContainer& container);

}  // namespace korvel
