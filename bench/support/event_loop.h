#pragma once

// Running the event loop from a benchmark that drives the real application:
// for a while, or until something has happened.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace korvel::bench {

inline void runEventsFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Runs events until `done()` holds (true) or `timeoutMs` has passed (false).
template <typename Done>
bool runEventsUntil(Done done, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    runEventsFor(20);
  }
  return true;
}

}  // namespace korvel::bench
