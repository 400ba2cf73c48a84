/*
 * Installs a clock source that reads a stored microsecond count, so time stands still until a test
 * sets or advances it. Destruction hands the source back as an empty function.
 */
#pragma once

// Holds the application's clock at a chosen time while it lives.

#include <QDateTime>

#include <atomic>
#include <chrono>

#include "core/utils/clock.h"

namespace korvel::test {

class FakeClock {
 public:
  explicit FakeClock(QDateTime start) : micros_(toSystemTime(start).time_since_epoch().count()) {
    // The source captures `this`, which is why copying is deleted and the destructor has to
    // replace it.
    setClockSourceForTesting([this] { return SystemTime(std::chrono::microseconds(micros_.load())); });
  }
  ~FakeClock() { setClockSourceForTesting({}); }
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  void set(const QDateTime& time) { micros_ = toSystemTime(time).time_since_epoch().count(); }
  void setMicros(qint64 microsSinceEpoch) { micros_ = microsSinceEpoch; }
  void advance(std::chrono::microseconds by) { micros_ += by.count(); }
  QDateTime now() const { return toLocalDateTime(SystemTime(std::chrono::microseconds(micros_.load()))); }

 private:
  // Atomic, so other threads can read the time while a test moves it.
  std::atomic<qint64> micros_;
};

}  // namespace korvel::test
