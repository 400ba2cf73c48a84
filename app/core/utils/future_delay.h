#pragma once

// A future that finishes after a pause, on `context`'s thread.

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QTimer>

#include <chrono>
#include <memory>

namespace korvel {

inline QFuture<void> delayFuture(std::chrono::milliseconds pause, QObject* context) {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> future = promise->future();
  QTimer::singleShot(pause, context, [promise] { promise->finish(); });
  return future;
}

}  // namespace korvel
