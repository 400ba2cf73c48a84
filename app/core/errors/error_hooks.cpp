/*
 * Keeps one process-wide sink behind a mutex and routes each reported failure to it, or to the
 * logger while the sink is empty.
 */
#include "core/errors/error_hooks.h"

#include <QMutex>

#include "core/utils/logger.h"

namespace korvel {
namespace {

QMutex sinkMutex;

UnhandledErrorSink& currentSink() {
  static UnhandledErrorSink sink;
  return sink;
}

void defaultSink(const QString& label, const QString& error, const QString& stack) {
  logger().error(label + ": " + error, stack);
}

}  // namespace

UnhandledErrorSink setUnhandledErrorSink(UnhandledErrorSink sink) {
  QMutexLocker lock(&sinkMutex);
  UnhandledErrorSink previous = std::move(currentSink());
  currentSink() = std::move(sink);
  return previous;
}

void reportUnhandledError(const QString& label, const QString& error, const QString& stack) {
  UnhandledErrorSink sink;
  {
    // Copied under the lock and called after its release, so a sink can replace the sink without
    // deadlocking on the non-recursive mutex.
    QMutexLocker lock(&sinkMutex);
    sink = currentSink();
  }
  if (sink)
    sink(label, error, stack);
  else
    defaultSink(label, error, stack);
}

}  // namespace korvel
