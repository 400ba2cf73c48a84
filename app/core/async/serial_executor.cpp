#include "core/async/serial_executor.h"

#include <pthread.h>

namespace korvel {

SerialExecutor::SerialExecutor(const QString& name) {
  thread_ = std::thread([this, threadName = name.left(15).toUtf8()] {
    pthread_setname_np(pthread_self(), threadName.constData());
    loop();
  });
}

SerialExecutor::~SerialExecutor() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) {
    // A task that destroys its own executor cannot wait for itself.
    if (isCurrentThread())
      thread_.detach();
    else
      thread_.join();
  }
}

void SerialExecutor::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void SerialExecutor::loop() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Stopping still drains everything posted before the stop.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace korvel
