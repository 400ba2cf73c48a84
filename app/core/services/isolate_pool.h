#pragma once

// A fixed set of worker threads for CPU-heavy work, each started on demand
// and running one task at a time. A task gets a worker chosen by least load;
// a task that exceeds the pool's time-out fails with a `TimeoutError`, its
// worker thread is abandoned (its late answer is dropped) and the worker's
// next task starts on a fresh thread. A worker with nothing to do for the
// idle time-out stops its thread.
//
// The pool's bookkeeping lives on the thread that created it (the UI
// thread); only the task functions run on the workers. A task must own
// copies of everything it reads and share nothing with the caller: it may be
// abandoned while still running.

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QTimer>

#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace korvel {

namespace detail {

// One unit of pool work, type-erased. `work` runs on the worker thread and
// returns the step that hands its outcome to the caller on the pool's thread.
struct PoolJob {
  std::function<std::function<void()>()> work;
  std::function<void(std::exception_ptr)> fail;
};

struct WorkerThread;
struct ReplyLink;

class PoolWorker : public QObject {
 public:
  PoolWorker(int index, std::chrono::milliseconds idleTimeout);
  ~PoolWorker() override;

  void execute(PoolJob job, std::chrono::milliseconds timeout);
  void dispose();

  int index() const { return index_; }
  int activeCount() const { return int(waiting_.size()) + (running_ ? 1 : 0); }
  bool isStarted() const { return thread_ != nullptr; }

 private:
  struct Pending {
    PoolJob job;
    std::chrono::milliseconds timeout;
  };

  void startNext();
  void ensureStarted();
  void resetIdleTimer();
  void stop();
  void onReply(quint64 sequence, const std::function<void()>& deliver);
  void onTimeout(quint64 sequence);
  void finishCurrent();

  int index_;
  std::chrono::milliseconds idleTimeout_;
  QTimer idleTimer_;
  QTimer timeoutTimer_;
  std::shared_ptr<WorkerThread> thread_;
  std::shared_ptr<ReplyLink> link_;
  std::deque<Pending> waiting_;
  bool running_ = false;
  Pending current_;
  quint64 sequence_ = 0;
  bool disposed_ = false;
};

}  // namespace detail

class IsolatePool {
 public:
  static constexpr std::chrono::milliseconds kIdleTimeout{30000};

  IsolatePool(int size, std::chrono::milliseconds taskTimeout, std::chrono::milliseconds idleTimeout = kIdleTimeout);
  ~IsolatePool();
  IsolatePool(const IsolatePool&) = delete;
  IsolatePool& operator=(const IsolatePool&) = delete;

  // Runs `function` on a worker; the future finishes on the pool's thread
  // with its result, its exception, a `TimeoutError`, or a `StateError` when
  // the pool is disposed.
  template <class F>
  auto run(F function) -> QFuture<std::invoke_result_t<F>>;
  template <class F, class Arg>
  auto run(F function, Arg argument) -> QFuture<std::invoke_result_t<F, Arg>> {
    return run([function = std::move(function), argument = std::move(argument)]() mutable {
      return function(std::move(argument));
    });
  }

  // Stops every worker; tasks still waiting fail. Later calls do nothing.
  QFuture<void> dispose();

  int size() const { return size_; }
  // Workers whose thread runs now (an idle one stops after the idle time).
  int startedWorkerCount() const;
  std::chrono::milliseconds taskTimeout() const { return taskTimeout_; }
  bool isDisposed() const { return disposed_; }

 private:
  void dispatch(detail::PoolJob job);
  int selectWorker();

  int size_;
  std::chrono::milliseconds taskTimeout_;
  std::vector<std::unique_ptr<detail::PoolWorker>> workers_;
  int searchIndex_ = 0;
  bool disposed_ = false;
};

template <class F>
auto IsolatePool::run(F function) -> QFuture<std::invoke_result_t<F>> {
  using R = std::invoke_result_t<F>;
  auto promise = std::make_shared<QPromise<R>>();
  promise->start();
  QFuture<R> future = promise->future();

  detail::PoolJob job;
  job.work = [promise, function = std::move(function)]() mutable -> std::function<void()> {
    try {
      if constexpr (std::is_void_v<R>) {
        function();
        return [promise] { promise->finish(); };
      } else {
        auto result = std::make_shared<R>(function());
        return [promise, result] {
          promise->addResult(std::move(*result));
          promise->finish();
        };
      }
    } catch (...) {
      return [promise, error = std::current_exception()] {
        promise->setException(error);
        promise->finish();
      };
    }
  };
  job.fail = [promise](std::exception_ptr error) {
    promise->setException(error);
    promise->finish();
  };
  dispatch(std::move(job));
  return future;
}

}  // namespace korvel
