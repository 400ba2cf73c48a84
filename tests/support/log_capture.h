/*
 * Swaps its own observer into the logger for the object's lifetime and appends each reported call
 * to a mutex-guarded list, which the queries copy before they filter.
 */
#pragma once

// Collects every logger call of every level while it lives.

#include <QMutex>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

#include "core/utils/logger.h"

namespace korvel::test {

class LogCapture {
 public:
  struct Entry {
    LogLevel level;
    QString message;
  };

  LogCapture() {
    previous_ = logger().setObserver([this](LogLevel level, const QString& message) {
      QMutexLocker lock(&mutex_);
      entries_.push_back({level, message});
    });
  }
  // Nested captures must end in reverse order, or this puts back an observer whose capture is
  // already gone.
  ~LogCapture() { logger().setObserver(std::move(previous_)); }
  // The observer holds `this`, and a copy's destructor would restore the earlier observer too
  // soon.
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Entry> entries() const {
    QMutexLocker lock(&mutex_);
    return entries_;
  }
  QStringList messages(LogLevel level) const {
    QStringList out;
    for (const Entry& e : entries())
      if (e.level == level) out << e.message;
    return out;
  }
  QStringList messages() const {
    QStringList out;
    for (const Entry& e : entries()) out << e.message;
    return out;
  }
  bool contains(LogLevel level, const QString& message) const { return messages(level).contains(message); }
  void clear() {
    QMutexLocker lock(&mutex_);
    entries_.clear();
  }

 private:
  mutable QMutex mutex_;
  std::vector<Entry> entries_;
  LogObserver previous_;
};

}  // namespace korvel::test
