#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QThread>

#include <stdexcept>
#include <type_traits>

namespace korvel::test {

template <class Pred>
bool waitUntil(Pred done, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

// Waits for `future` while the event loop runs, then returns its result or
// rethrows its failure; a future that does not finish in time fails the wait.
template <class T>
T awaitFuture(QFuture<T> future, int timeoutMs) {
  if (!waitUntil([&] { return future.isFinished(); }, timeoutMs)) throw std::runtime_error("timed out waiting for a future");
  QCoreApplication::processEvents();
  if constexpr (std::is_void_v<T>) {
    future.waitForFinished();
  } else {
    return future.result();
  }
}

}  // namespace korvel::test
