#pragma once

// Runs a call into another subsystem with a time limit and logs its failure
// under the call's name. The call itself is not cancelled on a time-out; its
// late answer is ignored. Every failure is passed on, never swallowed.

#include <QCoreApplication>
#include <QFuture>
#include <QString>

#include <chrono>
#include <functional>

#include "core/utils/future_timeout.h"

namespace korvel {

class NativeCallGuard {
 public:
  template <class F>
  static auto run(const QString& name, F action, std::chrono::milliseconds timeout) -> std::invoke_result_t<F>;

 private:
  static void logTimeout(const QString& name, std::chrono::milliseconds timeout, const QString& error);
  static void logFailure(const QString& name, const QString& error);
};

template <class F>
auto NativeCallGuard::run(const QString& name, F action, std::chrono::milliseconds timeout)
    -> std::invoke_result_t<F> {
  using Future = std::invoke_result_t<F>;
  using T = typename detail::FutureValue<Future>::type;
  Future started;
  try {
    started = action();
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    logFailure(name, describeError(error));
    return failedFuture<T>(error);
  }
  return withTimeout<T>(
      started, timeout, QCoreApplication::instance(),
      [name, timeout](const std::exception_ptr& error, bool timedOut) {
        if (timedOut) {
          logTimeout(name, timeout, describeError(error));
        } else {
          logFailure(name, describeError(error));
        }
      });
}

}  // namespace korvel
