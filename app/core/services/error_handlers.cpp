/*
 * Routes three sources of failure into the crash log: the unhandled-error sink, Qt's message hook
 * and the terminate handler. The two hooks keep the handler they replaced and call it as well, so
 * earlier behaviour is preserved.
 */
#include "core/services/error_handlers.h"

#include <QtGlobal>

#include <exception>

#include "core/errors/error_hooks.h"
#include "core/services/crash_log.h"
#include "core/utils/exception_message.h"
#include "core/utils/logger.h"

namespace korvel {
namespace {

QtMessageHandler previousMessageHandler = nullptr;
std::terminate_handler previousTerminate = nullptr;

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // Qt's own presentation first, so the console shows the error as usual.
  if (previousMessageHandler) previousMessageHandler(type, context, message);
  if (type != QtCriticalMsg && type != QtFatalMsg) return;
  std::optional<QString> where;
  // Qt leaves the file out when the message carries no source position; the record then has no
  // trace.
  if (context.file && context.line > 0)
    where = QStringLiteral("%1:%2").arg(QString::fromUtf8(context.file)).arg(context.line);
  persistCrashLog(kFrameworkErrorLabel, message, where);
}

void terminateHandler() {
  QString message = QStringLiteral("terminate called without an active exception");
  if (std::exception_ptr error = std::current_exception()) message = "Uncaught exception: " + describeException(error);
  persistCrashLog(kPlatformErrorLabel, message);
  if (previousTerminate) previousTerminate();
  // A terminate handler must not return; this covers a previous handler that is absent or comes
  // back.
  std::abort();
}

void crashLogSink(const QString& label, const QString& error, const QString& stack) {
  persistCrashLog(label, error, stack.isEmpty() ? std::nullopt : std::optional(stack));
  // `persistCrashLog` redacts only what it writes itself, so the application log needs its own
  // redaction.
  logger().error(label + ": " + redactForCrashLog(error));
}

}  // namespace

const char* labelForEventException(QEvent::Type type) {
  switch (type) {
    case QEvent::Paint:
    case QEvent::LayoutRequest:
    case QEvent::Resize:
    case QEvent::UpdateRequest:
    case QEvent::Polish:
    case QEvent::PolishRequest:
      return kFrameworkErrorLabel;
    default:
      return kPlatformErrorLabel;
  }
}

void installGlobalErrorHandlers() {
  setUnhandledErrorSink(crashLogSink);
  static bool installed = false;
  // A second installation would get `messageHandler` back as its own predecessor, and the next
  // message would recurse without end. The sink above is set again on each call.
  if (installed) return;
  installed = true;
  previousMessageHandler = qInstallMessageHandler(messageHandler);
  previousTerminate = std::set_terminate(terminateHandler);
}

}  // namespace korvel
