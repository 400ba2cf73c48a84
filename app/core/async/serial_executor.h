#pragma once

// One background thread that runs tasks strictly in the order they were
// posted. The database thread and the preference writer are serial
// executors. Results come back as QFutures; continue on the UI thread with
// `future.then(context, ...)`, where `context` is a QObject that lives there.
// The thread needs no Qt event loop, so an executor may outlive the
// application object.

#include <QFuture>
#include <QPromise>
#include <QString>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace korvel {

class SerialExecutor {
 public:
  explicit SerialExecutor(const QString& name);
  // Runs every task posted so far, then stops the thread.
  ~SerialExecutor();
  SerialExecutor(const SerialExecutor&) = delete;
  SerialExecutor& operator=(const SerialExecutor&) = delete;

  // Queues `task`; its result (or the exception it throws) arrives in the future.
  template <class F>
  auto run(F task) -> QFuture<std::invoke_result_t<F>>;

  // True when called from this executor's own thread.
  bool isCurrentThread() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  void post(std::function<void()> job);
  void loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

template <class F>
auto SerialExecutor::run(F task) -> QFuture<std::invoke_result_t<F>> {
  using R = std::invoke_result_t<F>;
  auto promise = std::make_shared<QPromise<R>>();
  promise->start();
  QFuture<R> future = promise->future();
  post([promise, task = std::move(task)]() mutable {
    try {
      if constexpr (std::is_void_v<R>) {
        task();
      } else {
        promise->addResult(task());
      }
    } catch (...) {
      promise->setException(std::current_exception());
    }
    promise->finish();
  });
  return future;
}

}  // namespace korvel
