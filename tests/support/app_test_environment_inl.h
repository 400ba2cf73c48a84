#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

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

}  // namespace korvel::test
