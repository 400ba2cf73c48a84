#pragma once

// A watched query: the result of a query that runs on the database thread, at
// once and again after every reported write to one of the tables it reads. The
// watch object lives on the UI thread and never blocks it; results arrive as
// queued deliveries and `changed` is emitted for each. Destroying the watch
// ends it: later results are dropped and the query is no longer run.
//
//   auto watch = db.watchAllClips(100);
//   watch->listen(this, [this](const std::vector<ClipEvent>& clips) { show(clips); },
//                 [](const QString& error) { logger().warning(error); });

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "core/async/async_value.h"

namespace korvel {

class QueryWatchBase : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~QueryWatchBase() override {
    if (onDispose_) onDispose_();
  }

  // How many results (data or error) have arrived so far.
  int emissions() const { return emissions_; }
  // True for a watch that emitted its one result and ended (a blank search).
  bool isDone() const { return done_; }

  // Internal: run when the watch is destroyed.
  void setOnDispose(std::function<void()> callback) { onDispose_ = std::move(callback); }

 Q_SIGNALS:
  // A new result (data or error) has arrived.
  void changed();

 protected:
  int emissions_ = 0;
  bool done_ = false;

 private:
  std::function<void()> onDispose_;
};

template <class T>
class QueryWatch : public QueryWatchBase {
 public:
  QueryWatch() = default;

  // Loading until the first result, then the latest data or error.
  const AsyncValue<T>& state() const { return state_; }
  std::optional<T> value() const { return state_.value(); }

  // Calls `onData` (or `onError`) for the current result, when there is one, and
  // for every later result, for as long as `context` lives.
  QMetaObject::Connection listen(const QObject* context, std::function<void(const T&)> onData,
                                 std::function<void(const QString&)> onError = {}) {
    auto deliver = [this, onData, onError] {
      if (const auto v = state_.value()) {
        if (onData) onData(*v);
      } else if (const auto* e = state_.error()) {
        if (onError) onError(e->message);
      }
    };
    if (!state_.isLoading()) deliver();
    return QObject::connect(this, &QueryWatchBase::changed, context, deliver);
  }

  // Internal: called on the UI thread with each result.
  void deliver(T result) {
    state_ = AsyncValue<T>::data(std::move(result));
    ++emissions_;
    Q_EMIT changed();
  }
  void deliverError(const QString& message) {
    state_ = AsyncValue<T>::failure(std::make_exception_ptr(std::runtime_error(message.toStdString())), message);
    ++emissions_;
    Q_EMIT changed();
  }
  void finish(T result) {
    done_ = true;
    deliver(std::move(result));
  }

 private:
  AsyncValue<T> state_ = AsyncValue<T>::loading();
};

}  // namespace korvel
