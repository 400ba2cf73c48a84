#pragma once

// Waiting for a future with a limit. The work waited for is not cancelled
// when the limit passes; its late answer is ignored.

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>

#include "core/utils/duration_format.h"
#include "core/utils/future_watch.h"
#include "core/utils/timeout_error.h"

namespace korvel {

// Finishes with `future`'s outcome, or fails with a `TimeoutError` when
// `timeout` passes first. `onError(error, timedOut)` runs on `context`'s
// thread before a failure is passed on (for logging).
template <class T, class OnError>
QFuture<T> withTimeout(QFuture<T> future, std::chrono::milliseconds timeout, QObject* context, OnError onError) {
  struct State {
    QPromise<T> promise;
    bool settled = false;
  };
  auto state = std::make_shared<State>();
  state->promise.start();
  QFuture<T> result = state->promise.future();

  auto* timer = new QTimer(context);
  timer->setSingleShot(true);
  QPointer<QTimer> guard(timer);
  QObject::connect(timer, &QTimer::timeout, context, [state, timeout, onError, timer]() mutable {
    timer->deleteLater();
    if (state->settled) return;
    state->settled = true;
    const std::exception_ptr error = std::make_exception_ptr(
        TimeoutError("Timed out after " + formatShortDuration(timeout), timeout));
    onError(error, true);
    state->promise.setException(error);
    state->promise.finish();
  });
  timer->start(timeout);

  whenFinished(std::move(future), context, [state, onError, guard](QFuture<T> finished) mutable {
    if (guard) {
      guard->stop();
      guard->deleteLater();
    }
    if (state->settled) return;
    state->settled = true;
    if (std::exception_ptr error = futureError(finished)) {
      onError(error, false);
      state->promise.setException(error);
    } else if constexpr (!std::is_void_v<T>) {
      state->promise.addResult(finished.result());
    }
    state->promise.finish();
  });
  return result;
}

template <class T>
QFuture<T> withTimeout(QFuture<T> future, std::chrono::milliseconds timeout, QObject* context) {
  return withTimeout<T>(std::move(future), timeout, context, [](const std::exception_ptr&, bool) {});
}

}  // namespace korvel
