#pragma once

// How a pane loads: it starts its one load when it is made, the reading and
// parsing run on a worker thread over copies, and the outcome is applied on
// the UI thread only while the pane still lives (a pane closed or replaced
// meanwhile never hears of it). Parsers never throw for bad input — they
// return a result that carries the message — but a failed read or an
// unexpected exception still reaches `onError` with its message.
//
//   loadOnWorker(this, [path] { return parseThing(path); },
//                [this](ThingResult r) { show(r); }, [this](QString error) { fail(error); });
//
// Include this header from .cpp files only (it brings in QtConcurrent).

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

#include "core/utils/exception_message.h"
#include "core/utils/future_watch.h"

namespace korvel {

// Hands the outcome of `future` to `pane`'s thread while `pane` lives: the
// value to `onData`, a failure's message to `onError`.
template <class T, class OnData, class OnError>
void applyWhileAlive(QObject* pane, QFuture<T> future, OnData onData, OnError onError) {
  whenFinished(std::move(future), pane,
               [onData = std::move(onData), onError = std::move(onError)](QFuture<T> done) mutable {
                 if (std::exception_ptr error = futureError(done)) {
                   onError(describeException(error));
                 } else if constexpr (std::is_void_v<T>) {
                   onData();
                 } else {
                   onData(done.result());
                 }
               });
}

// Runs `work` on a worker thread; its result goes to `onData` while `pane` lives.
template <class Work, class OnData, class OnError>
void loadOnWorker(QObject* pane, Work work, OnData onData, OnError onError) {
  applyWhileAlive(pane, QtConcurrent::run(std::move(work)), std::move(onData), std::move(onError));
}

// Waits for `bytes` (a file read or a fetch), then runs `parse(bytes)` on a worker.
template <class Parse, class OnData, class OnError>
void parseOnWorker(QObject* pane, QFuture<QByteArray> bytes, Parse parse, OnData onData, OnError onError) {
  applyWhileAlive(
      pane, std::move(bytes),
      [pane, parse = std::move(parse), onData, onError](QByteArray data) mutable {
        loadOnWorker(pane, [data = std::move(data), parse = std::move(parse)] { return parse(data); },
                     std::move(onData), std::move(onError));
      },
      onError);
}

}  // namespace korvel
