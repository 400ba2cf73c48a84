#include "core/async/serial_executor.h"

#include <QMetaObject>

namespace korvel {

SerialExecutor::SerialExecutor(const QString& name) : worker_(new QObject) {
  thread_.setObjectName(name);
  worker_->moveToThread(&thread_);
  thread_.start();
}

SerialExecutor::~SerialExecutor() {
  // The stop request queues behind every task already posted.
  post([this] { thread_.quit(); });
  thread_.wait();
  delete worker_;
}

void SerialExecutor::post(std::function<void()> job) {
  QMetaObject::invokeMethod(worker_, std::move(job), Qt::QueuedConnection);
}

}  // namespace korvel
