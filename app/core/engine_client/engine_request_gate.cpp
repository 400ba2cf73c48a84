/*
 * Keeps one queue for shared and lone requests and admits from its front whenever one enters or
 * leaves.
 */
#include "core/engine_client/engine_request_gate.h"

namespace korvel {

QFuture<void> EngineRequestGate::enter(bool alone) {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> admitted = promise->future();
  waiting_.push_back({alone, std::move(promise)});
  admit();
  return admitted;
}

void EngineRequestGate::leave(bool alone) {
  if (alone) {
    aloneInside_ = false;
  } else if (sideBySide_ > 0) {
    --sideBySide_;
  }
  admit();
}

void EngineRequestGate::openAll() {
  while (!waiting_.empty()) {
    Waiter next = std::move(waiting_.front());
    waiting_.pop_front();
    if (next.alone) {
      aloneInside_ = true;
    } else {
      ++sideBySide_;
    }
    next.promise->finish();
  }
}

void EngineRequestGate::admit() {
  while (!waiting_.empty() && !aloneInside_) {
    Waiter& next = waiting_.front();
    if (next.alone) {
      // A lone request at the front also holds back those behind it, so later shared ones cannot
      // overtake it.
      if (sideBySide_ > 0) return;
      aloneInside_ = true;
    } else {
      ++sideBySide_;
    }
    // The counts and the queue are settled before finish(), because a continuation may run inside
    // it and call enter() or leave().
    std::shared_ptr<QPromise<void>> promise = std::move(next.promise);
    waiting_.pop_front();
    promise->finish();
  }
}

}  // namespace korvel
