#pragma once

// One call for a request on the analysis bus and its answer:
//
//   QFuture<ClusterResponse> answer =
//       requestLocalSignal<ClusterResponse>(ClusterRequest{id, clipsJson, idf, 0.25, 2}, 15s);
//
// It listens on the response type's stream for the request's id, sends the
// request in the same step, and finishes with the first response carrying
// that id (and passing `accept`, when given: web_discovery callers wait for
// the complete answer). The wait goes through `NativeCallGuard::run` under the
// request's operation name: a time-out is logged there and fails the future
// with a `TimeoutError`; the listening ends with the wait, so a late answer is
// dropped. `send` replaces `sendLocalSignal()` where a caller must route the
// request itself (tests). Call on the UI thread.

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>

#include <chrono>
#include <functional>
#include <memory>

#include "core/insights/local_signals.h"
#include "core/insights/signal_stream.h"
#include "core/utils/future_watch.h"
#include "core/utils/native_call_guard.h"

namespace korvel {

template <class Response, class Request>
QFuture<Response> requestLocalSignal(const Request& request, std::chrono::milliseconds timeout,
                                     std::function<bool(const Response&)> accept = {},
                                     std::function<void(const Request&)> send = {}) {
  auto promise = std::make_shared<QPromise<Response>>();
  promise->start();
  QFuture<Response> answer = promise->future();
  auto subscription = std::make_shared<SignalSubscription>();
  *subscription = Response::localSignalStream().listen(
      QCoreApplication::instance(),
      [promise, subscription, id = request.requestId, accept = std::move(accept)](const Response& response) {
        if (response.requestId != id || (accept && !accept(response))) return;
        subscription->cancel();
        promise->addResult(response);
        promise->finish();
      });
  QFuture<Response> guarded = NativeCallGuard::run(
      QString::fromLatin1(Request::kOperation),
      [&request, &send, answer] {
        if (send) {
          send(request);
        } else {
          request.sendLocalSignal();
        }
        return answer;
      },
      timeout);
  whenFinished(guarded, QCoreApplication::instance(), [subscription](const QFuture<Response>&) { subscription->cancel(); });
  return guarded;
}

}  // namespace korvel
