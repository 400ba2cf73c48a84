#include "core/errors/error_hooks.h"

#include <QMutex>
#include <QUnhandledException>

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
    QMutexLocker lock(&sinkMutex);
    sink = currentSink();
  }
  if (sink)
    sink(label, error, stack);
  else
    defaultSink(label, error, stack);
}

QString describeException(const std::exception_ptr& error) {
  if (!error) return QStringLiteral("unknown error");
  try {
    std::rethrow_exception(error);
  } catch (const QUnhandledException& e) {
    // A worker's exception as QtConcurrent passes it on: describe the original.
    if (e.exception()) return describeException(e.exception());
    return QStringLiteral("unknown error");
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

}  // namespace korvel
