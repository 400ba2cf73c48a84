#include "core/services/isolate_pool.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/utils/duration_format.h"
#include "core/utils/logger.h"
#include "core/utils/state_error.h"
#include "core/utils/timeout_error.h"

namespace korvel {
namespace detail {

// The state one worker thread shares with its worker. The thread holds its
// own reference, so a worker can abandon a thread that is still busy.
struct WorkerThread {
  std::mutex mutex;
  std::condition_variable wake;
  std::function<void()> job;
  bool stopping = false;

  void post(std::function<void()> next) {
    {
      std::lock_guard lock(mutex);
      job = std::move(next);
    }
    wake.notify_one();
  }

  void requestStop() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_one();
  }

  static void loop(const std::shared_ptr<WorkerThread>& self) {
    for (;;) {
      std::function<void()> next;
      {
        std::unique_lock lock(self->mutex);
        self->wake.wait(lock, [&] { return self->stopping || self->job; });
        if (self->stopping) return;
        next = std::move(self->job);
        self->job = nullptr;
      }
      next();
    }
  }
};

// How a worker thread reaches its worker: the worker clears `receiver` when it
// goes away, so a late answer from an abandoned thread finds nobody.
struct ReplyLink {
  std::mutex mutex;
  PoolWorker* receiver = nullptr;

  // Queues `call` on the worker's thread. Qt drops the queued call if the
  // worker is destroyed before it runs.
  void post(std::function<void(PoolWorker*)> call) {
    std::lock_guard lock(mutex);
    if (!receiver) return;
    PoolWorker* target = receiver;
    QMetaObject::invokeMethod(
        target, [target, call = std::move(call)] { call(target); }, Qt::QueuedConnection);
  }
};

PoolWorker::PoolWorker(int index, std::chrono::milliseconds idleTimeout)
    : index_(index), idleTimeout_(idleTimeout), link_(std::make_shared<ReplyLink>()) {
  link_->receiver = this;
  idleTimer_.setSingleShot(true);
  timeoutTimer_.setSingleShot(true);
  connect(&idleTimer_, &QTimer::timeout, this, [this] {
    // A worker stops only when it has been without work for the whole idle time.
    if (!running_ && waiting_.empty()) stop();
  });
}

PoolWorker::~PoolWorker() {
  {
    std::lock_guard lock(link_->mutex);
    link_->receiver = nullptr;
  }
  stop();
}

void PoolWorker::execute(PoolJob job, std::chrono::milliseconds timeout) {
  waiting_.push_back(Pending{std::move(job), timeout});
  if (!running_) startNext();
}

void PoolWorker::startNext() {
  if (running_ || waiting_.empty()) return;
  running_ = true;
  current_ = std::move(waiting_.front());
  waiting_.pop_front();
  const quint64 sequence = ++sequence_;

  ensureStarted();
  if (!thread_) {
    current_.job.fail(std::make_exception_ptr(StateError("Worker " + QString::number(index_) + " is not available")));
    finishCurrent();
    return;
  }

  std::weak_ptr<ReplyLink> link = link_;
  thread_->post([work = current_.job.work, link, sequence]() mutable {
    std::function<void()> deliver = work();
    work = nullptr;  // release the task's captures on this thread, before answering
    if (auto target = link.lock()) {
      target->post([sequence, deliver = std::move(deliver)](PoolWorker* worker) { worker->onReply(sequence, deliver); });
    }
  });

  disconnect(&timeoutTimer_, nullptr, this, nullptr);
  connect(&timeoutTimer_, &QTimer::timeout, this, [this, sequence] { onTimeout(sequence); });
  timeoutTimer_.start(current_.timeout);
}

void PoolWorker::ensureStarted() {
  if (disposed_) return;
  if (!thread_) {
    thread_ = std::make_shared<WorkerThread>();
    std::thread(&WorkerThread::loop, thread_).detach();
  }
  resetIdleTimer();
}

void PoolWorker::resetIdleTimer() {
  idleTimer_.stop();
  if (!disposed_) idleTimer_.start(idleTimeout_);
}

void PoolWorker::stop() {
  if (thread_) {
    thread_->requestStop();
    thread_.reset();
  }
  idleTimer_.stop();
}

void PoolWorker::onReply(quint64 sequence, const std::function<void()>& deliver) {
  // A reply for a task that already timed out, or from an abandoned thread, is dropped.
  if (!running_ || sequence != sequence_) return;
  timeoutTimer_.stop();
  resetIdleTimer();
  deliver();
  finishCurrent();
}

void PoolWorker::onTimeout(quint64 sequence) {
  if (!running_ || sequence != sequence_) return;
  const QString message = "Worker " + QString::number(index_) + " timed out";
  logger().error("Isolate worker " + QString::number(index_) + " timed out after " +
                     formatShortDuration(current_.timeout) + "; restarting.",
                 message);
  stop();
  current_.job.fail(std::make_exception_ptr(TimeoutError(message, current_.timeout)));
  finishCurrent();
}

void PoolWorker::finishCurrent() {
  running_ = false;
  timeoutTimer_.stop();
  current_ = Pending{};
  // Start the next task from the event loop rather than inside this one's completion.
  if (!waiting_.empty()) QMetaObject::invokeMethod(this, [this] { startNext(); }, Qt::QueuedConnection);
}

void PoolWorker::dispose() {
  disposed_ = true;
  stop();
  const auto unavailable = [this] {
    return std::make_exception_ptr(StateError("Worker " + QString::number(index_) + " is not available"));
  };
  // The running task's thread is gone with the worker: its caller hears of it now
  // rather than after the time-out.
  if (running_) {
    ++sequence_;
    current_.job.fail(unavailable());
    running_ = false;
    timeoutTimer_.stop();
    current_ = Pending{};
  }
  std::deque<Pending> waiting;
  waiting.swap(waiting_);
  for (Pending& pending : waiting) pending.job.fail(unavailable());
}

}  // namespace detail

IsolatePool::IsolatePool(int size, std::chrono::milliseconds taskTimeout, std::chrono::milliseconds idleTimeout)
    : size_(size), taskTimeout_(taskTimeout) {
  for (int i = 0; i < size; ++i) workers_.push_back(std::make_unique<detail::PoolWorker>(i, idleTimeout));
}

IsolatePool::~IsolatePool() { dispose(); }

int IsolatePool::startedWorkerCount() const {
  return int(std::count_if(workers_.begin(), workers_.end(), [](const auto& worker) { return worker->isStarted(); }));
}

void IsolatePool::dispatch(detail::PoolJob job) {
  if (disposed_ || workers_.empty()) {
    job.fail(std::make_exception_ptr(StateError(QStringLiteral("IsolatePool is disposed"))));
    return;
  }
  workers_[size_t(selectWorker())]->execute(std::move(job), taskTimeout_);
}

int IsolatePool::selectWorker() {
  const int count = int(workers_.size());
  int best = -1;
  for (int step = 0; step < count; ++step) {
    const int candidate = (searchIndex_ + step) % count;
    if (best < 0 || workers_[size_t(candidate)]->activeCount() < workers_[size_t(best)]->activeCount())
      best = candidate;
  }
  searchIndex_ = (best + 1) % count;
  return best;
}

QFuture<void> IsolatePool::dispose() {
  if (!disposed_) {
    disposed_ = true;
    for (auto& worker : workers_) worker->dispose();
    workers_.clear();
  }
  QPromise<void> done;
  done.start();
  done.finish();
  return done.future();
}

}  // namespace korvel
