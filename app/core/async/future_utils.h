#pragma once

// Helpers for futures started and not awaited.

#include <QCoreApplication>
#include <QFuture>
#include <QString>

#include "core/errors/error_hooks.h"
#include "core/utils/future_watch.h"

namespace korvel {

// Lets `future` run on; when it fails, the failure reaches the global error
// hook (on the UI thread) as a "PLATFORM ERROR" naming `what`. It watches the
// future instead of attaching a continuation: a QFuture keeps only one
// continuation, so a `then` added before or after stays in force.
template <class T>
void fireAndForget(QFuture<T> future, const QString& what) {
  whenFinished(std::move(future), QCoreApplication::instance(), [what](QFuture<T> done) {
    try {
      done.waitForFinished();
    } catch (const std::exception& e) {
      reportUnhandledError(kPlatformErrorLabel, what + ": " + QString::fromUtf8(e.what()));
    } catch (...) {
      reportUnhandledError(kPlatformErrorLabel, what + ": unknown error");
    }
  });
}

}  // namespace korvel
