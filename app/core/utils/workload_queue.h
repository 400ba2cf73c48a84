#pragma once

// The one serial queue of labelled tasks on the UI thread. Ingests,
// enrichment runs, cache writes and the insight routines pass through it one
// at a time, in the order in which they enter. Background tasks added while
// the application is not in the foreground wait, without losing their place
// among each other, until it comes back ("quiet mode"); interactive tasks
// never wait for that, but never overtake a task already queued either.

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "core/utils/future_watch.h"

namespace korvel {

enum class WorkloadPriority { interactive, background };

class WorkloadQueue : public QObject {
 public:
  explicit WorkloadQueue(QObject* parent = nullptr);

  // Queues `task`, a callable returning a QFuture, and returns a future of
  // its result or its error. A failing task is logged under `label`; the
  // queue goes on with the next task.
  template <class F>
  auto add(F task, const QString& label, WorkloadPriority priority = WorkloadPriority::background)
      -> QFuture<typename detail::FutureValue<std::invoke_result_t<F>>::type>;

  // Called whenever the application's foreground state changes, with
  // quiet = not in the foreground. Tasks already queued are not affected.
  void setQuietMode(bool quiet);

  // Starts no task while `other` has tasks pending, as a lower-priority
  // neighbour of it; null ends that. `other` must outlive this queue's use of it.
  void giveWayTo(const WorkloadQueue* other);

  bool isQuiet() const { return quiet_; }
  // Tasks that entered the queue and have not finished (deferred ones excluded).
  int pendingCount() const { return pending_; }
  // Background tasks waiting for quiet mode to end.
  int deferredCount() const { return int(deferred_.size()); }

 private:
  struct Job {
    QString label;
    // Starts the task; calls `done` on this thread once it has finished.
    std::function<void(std::function<void()> done)> start;
  };

  void submit(Job job, WorkloadPriority priority);
  void enter(Job job);
  void pump();
  void finishOne();
  static void logFailure(const QString& label, const std::exception_ptr& error);

  std::deque<Job> chain_;
  std::deque<Job> deferred_;
  bool running_ = false;
  int pending_ = 0;
  bool quiet_ = false;
  const WorkloadQueue* givesWayTo_ = nullptr;
  bool retryScheduled_ = false;
};

// The application's queue, created on first use on the UI thread.
WorkloadQueue& workloadQueue();

// The queue of background enrichment runs: serial like the workload queue,
// but apart from it, so that no copy or import waits behind a backlog of
// enrichment (a large import queues one run per file). It is never quiet: a
// clipboard library works in the background, so a copy made in another
// application is enriched while the window is hidden or unfocused. It runs
// at low priority instead: one run at a time, and none starts while the
// workload queue has a task in hand (captures and imports go first).
WorkloadQueue& enrichmentQueue();

template <class F>
auto WorkloadQueue::add(F task, const QString& label, WorkloadPriority priority)
    -> QFuture<typename detail::FutureValue<std::invoke_result_t<F>>::type> {
  using R = typename detail::FutureValue<std::invoke_result_t<F>>::type;
  auto promise = std::make_shared<QPromise<R>>();
  promise->start();
  QFuture<R> result = promise->future();

  Job job;
  job.label = label;
  job.start = [this, promise, label, task = std::move(task)](std::function<void()> done) mutable {
    auto fail = [promise, label, done](std::exception_ptr error) {
      logFailure(label, error);
      promise->setException(error);
      promise->finish();
      done();
    };
    QFuture<R> running;
    try {
      running = task();
    } catch (...) {
      fail(std::current_exception());
      return;
    }
    whenFinished(running, this, [promise, fail, done](QFuture<R> finished) {
      if (std::exception_ptr error = futureError(finished)) {
        fail(error);
        return;
      }
      if constexpr (!std::is_void_v<R>) promise->addResult(finished.result());
      promise->finish();
      done();
    });
  };
  submit(std::move(job), priority);
  return result;
}

}  // namespace korvel
