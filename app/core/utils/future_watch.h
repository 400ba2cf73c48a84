#pragma once

// Runs a callback on `context`'s thread once a future has finished, whatever
// its outcome: a result, an exception or a cancellation. Unlike `then`, a
// cancelled future still reaches the callback, so a caller that must always
// move on (a queue, a pool) never stalls. The callback is dropped when
// `context` is destroyed first.

#include <QFuture>
#include <QFutureWatcher>
#include <QMutex>
#include <QObject>
#include <QPromise>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <stdexcept>
#include <utility>

namespace korvel {

namespace detail {
// The value type of a QFuture type.
template <class T>
struct FutureValue;
template <class T>
struct FutureValue<QFuture<T>> {
  using type = T;
};
}  // namespace detail

template <class T, class Callback>
void whenFinished(QFuture<T> future, QObject* context, Callback callback) {
  auto* watcher = new QFutureWatcher<T>(context);
  QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                   [watcher, callback = std::move(callback)]() mutable {
                     QFuture<T> done = watcher->future();
                     watcher->deleteLater();
                     callback(done);
                   });
  watcher->setFuture(std::move(future));
}

namespace detail {
// Where whenOwnFutureFinished delivers: a child of the context, so it goes
// with it, and with it the callback and all it holds, whether or not the
// future ever finishes. The thread that finishes the future posts to it only
// while it lives: its destructor closes the gate under the same lock.
template <class Callback>
class OwnFutureReceiver : public QObject {
 public:
  struct Gate {
    QMutex mutex;
    bool open = true;
  };
  OwnFutureReceiver(QObject* context, Callback callback)
      : QObject(context), gate(std::make_shared<Gate>()), callback(std::move(callback)) {}
  ~OwnFutureReceiver() override {
    // Closed before the callback goes.
    QMutexLocker lock(&gate->mutex);
    gate->open = false;
  }
  const std::shared_ptr<Gate> gate;
  std::optional<Callback> callback;
};
}  // namespace detail

// whenFinished for a future the caller alone holds, fresh from a call it has
// just made: the callback is reached through one queued call from the thread
// that finishes the future, instead of a watcher that receives an event for
// every change of state. Qt keeps a single continuation per future, so a
// future that anyone else may watch or continue must go through whenFinished.
// As there, the callback runs later on `context`'s thread, also for a future
// that has already finished, and is dropped when `context` is destroyed first.
template <class T, class Callback>
void whenOwnFutureFinished(QFuture<T> future, QObject* context, Callback callback) {
  auto* receiver = new detail::OwnFutureReceiver<Callback>(context, std::move(callback));
  // Reached once: by the continuation (which also sees a failure), or by the
  // cancellation that skips it.
  auto deliver = [receiver, gate = receiver->gate](QFuture<T> done) {
    QMutexLocker lock(&gate->mutex);
    if (!gate->open) return;
    QMetaObject::invokeMethod(
        receiver,
        [receiver, done]() mutable {
          Callback run = std::move(*receiver->callback);
          receiver->callback.reset();
          receiver->deleteLater();
          run(done);
        },
        Qt::QueuedConnection);
  };
  future.then(QtFuture::Launch::Sync, [deliver](QFuture<T> done) { deliver(std::move(done)); })
      .onCanceled([deliver, future] { deliver(future); });
}

// The outcome of a finished future as an exception pointer: null on success,
// the stored exception, or a "cancelled" error for a future cancelled without one.
template <class T>
std::exception_ptr futureError(QFuture<T>& future) {
  try {
    future.waitForFinished();
  } catch (...) {
    return std::current_exception();
  }
  if (future.isCanceled()) return std::make_exception_ptr(std::runtime_error("operation was cancelled"));
  if constexpr (!std::is_void_v<T>) {
    if (future.resultCount() == 0) return std::make_exception_ptr(std::runtime_error("operation gave no result"));
  }
  return nullptr;
}

// A future that has already failed with `error`.
template <class T>
QFuture<T> failedFuture(std::exception_ptr error) {
  QPromise<T> promise;
  promise.start();
  promise.setException(error);
  promise.finish();
  return promise.future();
}

// Finishes `promise` with the outcome of `future` once it has finished
// (observed on `context`'s thread).
template <class T>
void relayInto(QFuture<T> future, std::shared_ptr<QPromise<T>> promise, QObject* context) {
  whenFinished(std::move(future), context, [promise](QFuture<T> done) {
    if (std::exception_ptr error = futureError(done)) {
      promise->setException(error);
    } else if constexpr (!std::is_void_v<T>) {
      promise->addResult(done.result());
    }
    promise->finish();
  });
}

// A new future with the outcome of `future`. Hand each caller its own copy of
// a shared future: a QFuture keeps only one continuation, so two callers that
// both chain `then` on one future would silently displace each other.
template <class T>
QFuture<T> relayFuture(QFuture<T> future, QObject* context) {
  auto promise = std::make_shared<QPromise<T>>();
  promise->start();
  QFuture<T> result = promise->future();
  relayInto(std::move(future), std::move(promise), context);
  return result;
}

// The text of an exception for a log line.
QString describeError(const std::exception_ptr& error);

}  // namespace korvel
