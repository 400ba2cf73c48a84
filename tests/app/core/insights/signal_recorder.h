#pragma once

// Records every event of an analysis-bus stream from the moment it is made.

#include <QList>
#include <QObject>

#include "core/insights/signal_stream.h"
#include "support/app_test_environment.h"

namespace korvel::test {

template <class T>
class SignalRecorder {
 public:
  explicit SignalRecorder(SignalStream<T>& stream) {
    subscription_ = stream.listen(&context_, [this](const T& event) { events_ << event; });
  }
  ~SignalRecorder() { subscription_.cancel(); }

  const QList<T>& events() const { return events_; }
  // Events for one request id.
  QList<T> forRequest(const QString& id) const {
    QList<T> out;
    for (const T& event : events_)
      if (event.requestId == id) out << event;
    return out;
  }
  bool waitFor(const QString& id, int count = 1, int timeoutMs = 5000) const {
    return waitUntil([&] { return forRequest(id).size() >= count; }, timeoutMs);
  }

 private:
  QObject context_;
  SignalSubscription subscription_;
  QList<T> events_;
};

}  // namespace korvel::test
