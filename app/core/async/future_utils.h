#pragma once

// Helpers for futures started and not awaited.

#include <QCoreApplication>
#include <QFuture>
#include <QString>

#include "core/errors/error_hooks.h"

namespace korvel {

// Lets `future` run on; when it fails, the failure reaches the global error
// hook (on the UI thread) as a "PLATFORM ERROR" naming `what`.
template <class T>
void fireAndForget(QFuture<T> future, const QString& what) {
  future.onFailed(QCoreApplication::instance(), [what](const std::exception& e) {
    reportUnhandledError(kPlatformErrorLabel, what + ": " + QString::fromUtf8(e.what()));
    if constexpr (!std::is_void_v<T>) return T{};
  }).onFailed(QCoreApplication::instance(), [what]() {
    reportUnhandledError(kPlatformErrorLabel, what + ": unknown error");
    if constexpr (!std::is_void_v<T>) return T{};
  });
}

}  // namespace korvel
