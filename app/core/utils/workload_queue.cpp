/*
 * Runs labelled asynchronous jobs one at a time. A submitted job either waits in deferred_ while
 * quiet mode holds background work back, or enters chain_, from which pump() starts the front job.
 * The job's done callback leads to finishOne(), which pumps again. A queue may also give way to
 * another one, and then polls until that one has nothing pending.
 */
#include "core/utils/workload_queue.h"

#include <QCoreApplication>
#include <QTimer>

#include "core/utils/logger.h"

namespace korvel {
namespace {

QString quoted(const QString& label) { return QLatin1Char('"') + label + QLatin1Char('"'); }

}  // namespace

WorkloadQueue::WorkloadQueue(QObject* parent) : QObject(parent) {}

WorkloadQueue& workloadQueue() {
  static WorkloadQueue* queue = new WorkloadQueue(QCoreApplication::instance());
  return *queue;
}

WorkloadQueue& enrichmentQueue() {
  static WorkloadQueue* queue = [] {
    auto* q = new WorkloadQueue(QCoreApplication::instance());
    q->giveWayTo(&workloadQueue());
    return q;
  }();
  return *queue;
}

namespace {
// How soon a queue that gave way looks again whether it may go on.
constexpr int kGiveWayRetryMs = 25;
}  // namespace

// Pumping at once lets waiting jobs start without a further delay when `other` is null or idle.
void WorkloadQueue::giveWayTo(const WorkloadQueue* other) {
  givesWayTo_ = other;
  pump();
}

void WorkloadQueue::submit(Job job, WorkloadPriority priority) {
  if (priority == WorkloadPriority::background && quiet_) {
    logger().debug("WorkloadQueue: Deferring " + quoted(job.label) + " while app is inactive.");
    deferred_.push_back(std::move(job));
    return;
  }
  enter(std::move(job));
}

void WorkloadQueue::enter(Job job) {
  ++pending_;
  logger().debug("WorkloadQueue: Adding task " + quoted(job.label) + ". Pending: " + QString::number(pending_));
  chain_.push_back(std::move(job));
  pump();
}

void WorkloadQueue::pump() {
  if (running_ || chain_.empty()) return;
  if (givesWayTo_ && givesWayTo_->pendingCount() > 0) {
    // At most one retry timer is outstanding; without the flag each job entering during the wait
    // would start another.
    if (!retryScheduled_) {
      retryScheduled_ = true;
      QTimer::singleShot(kGiveWayRetryMs, this, [this] {
        retryScheduled_ = false;
        pump();
      });
    }
    return;
  }
  running_ = true;
  Job job = std::move(chain_.front());
  chain_.pop_front();
  job.start([this] {
    // The next task starts from the event loop, never inside the previous
    // task's completion, so a long run of quick tasks cannot deepen the stack.
    QMetaObject::invokeMethod(this, [this] { finishOne(); }, Qt::QueuedConnection);
  });
}

// A running job counts as pending until here, so a queue that gives way is held back by it as well
// as by waiting ones.
void WorkloadQueue::finishOne() {
  running_ = false;
  if (pending_ > 0 && --pending_ == 0) logger().debug("WorkloadQueue: All tasks completed.");
  pump();
}

void WorkloadQueue::setQuietMode(bool quiet) {
  if (quiet == quiet_) return;
  quiet_ = quiet;
  logger().debug(QStringLiteral("WorkloadQueue: quiet mode ") + (quiet ? "enabled" : "disabled") + ".");
  if (quiet) return;
  // deferred_ is emptied before the first job starts, because enter() may run a task's code at
  // once and that code may submit again.
  std::deque<Job> released;
  released.swap(deferred_);
  for (Job& job : released) enter(std::move(job));
}

void WorkloadQueue::logFailure(const QString& label, const std::exception_ptr& error) {
  const QString text = describeError(error);
  logger().error("WorkloadQueue: Task " + quoted(label) + " failed: " + text, text);
}

}  // namespace korvel
