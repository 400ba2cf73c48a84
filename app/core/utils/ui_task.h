#pragma once

// Coroutines for work that stays on the UI thread but waits for futures:
//
//   UiTask<int> count(QObject* context) {
//     const auto rows = co_await awaitFuture(db.select<...>(), context);
//     co_return int(rows.size());
//   }
//
// A `UiTask` starts at once and exposes its outcome as a QFuture. Each
// `co_await awaitFuture(future, context)` resumes on `context`'s thread once
// the future has finished, giving its result or rethrowing its failure. If
// `context` is destroyed first the coroutine is never resumed and its future
// never finishes, so the context must be an object that outlives the work.
//
// Hold each awaited future in a named variable and await that
// (`auto f = start(); co_await awaitFuture(f, this);`): GCC 12 miscompiles
// temporaries (lambdas, string literals) inside a co_await expression.

#include <QFuture>
#include <QObject>
#include <QPromise>

#include <coroutine>
#include <exception>
#include <type_traits>
#include <utility>

#include "core/utils/future_watch.h"

namespace korvel {

template <class T>
class UiTask;

namespace detail {

template <class T>
struct UiTaskPromiseBase {
  QPromise<T> promise;
  UiTaskPromiseBase() { promise.start(); }
  std::suspend_never initial_suspend() noexcept { return {}; }
  std::suspend_never final_suspend() noexcept { return {}; }
  void unhandled_exception() {
    promise.setException(std::current_exception());
    promise.finish();
  }
};

template <class T>
struct UiTaskPromise : UiTaskPromiseBase<T> {
  UiTask<T> get_return_object();
  template <class U>
  void return_value(U&& value) {
    this->promise.addResult(std::forward<U>(value));
    this->promise.finish();
  }
};

template <>
struct UiTaskPromise<void> : UiTaskPromiseBase<void> {
  UiTask<void> get_return_object();
  void return_void() { promise.finish(); }
};

}  // namespace detail

template <class T>
class UiTask {
 public:
  using promise_type = detail::UiTaskPromise<T>;
  explicit UiTask(QFuture<T> future) : future_(std::move(future)) {}
  QFuture<T> future() const { return future_; }

 private:
  QFuture<T> future_;
};

namespace detail {
template <class T>
UiTask<T> UiTaskPromise<T>::get_return_object() {
  return UiTask<T>(this->promise.future());
}
inline UiTask<void> UiTaskPromise<void>::get_return_object() { return UiTask<void>(promise.future()); }
}  // namespace detail

template <class T>
struct FutureAwaiter {
  QFuture<T> future;
  QObject* context;

  bool await_ready() const { return future.isFinished(); }
  void await_suspend(std::coroutine_handle<> handle) {
    whenFinished(future, context, [handle](QFuture<T>) { handle.resume(); });
  }
  T await_resume() {
    if (std::exception_ptr error = futureError(future)) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) return future.result();
  }
};

template <class T>
FutureAwaiter<T> awaitFuture(QFuture<T> future, QObject* context) {
  return FutureAwaiter<T>{std::move(future), context};
}

// awaitFuture for a future the coroutine alone holds (whenOwnFutureFinished).
template <class T>
struct OwnFutureAwaiter : FutureAwaiter<T> {
  void await_suspend(std::coroutine_handle<> handle) {
    whenOwnFutureFinished(this->future, this->context, [handle](QFuture<T>) { handle.resume(); });
  }
};

template <class T>
OwnFutureAwaiter<T> awaitOwnFuture(QFuture<T> future, QObject* context) {
  return OwnFutureAwaiter<T>{{std::move(future), context}};
}

}  // namespace korvel
