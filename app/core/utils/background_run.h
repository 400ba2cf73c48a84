#pragma once

// Runs a function on the global thread pool and hands its exception to the
// future as thrown. (QtConcurrent::run wraps a std::exception in a
// QUnhandledException, which loses its type and its message.)

#include <QFuture>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <type_traits>
#include <utility>

namespace korvel {

template <class F>
auto runInBackground(F work) -> QFuture<std::invoke_result_t<F>> {
  using T = std::invoke_result_t<F>;
  return QtConcurrent::run([work = std::move(work)](QPromise<T>& promise) mutable {
    try {
      if constexpr (std::is_void_v<T>) {
        work();
      } else {
        promise.addResult(work());
      }
    } catch (...) {
      promise.setException(std::current_exception());
    }
  });
}

}  // namespace korvel
