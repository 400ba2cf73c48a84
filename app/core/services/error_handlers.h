#pragma once

// The process-wide error hooks of start-up: every failure nobody handled is
// appended to the crash log, so the application goes on and the trace stays
// on disk.
//
// - "PLATFORM ERROR": failures that reach `reportUnhandledError` (futures
//   nobody awaited, exceptions escaping event handlers) and uncaught
//   exceptions that end the process.
// - "FRAMEWORK ERROR": errors Qt reports itself (critical and fatal messages)
//   and exceptions escaping paint, layout and resize handling.

#include <QEvent>
#include <QString>

namespace korvel {

// Points the unhandled-error sink at the crash log and installs Qt's message
// hook and the terminate handler. Safe to call more than once.
void installGlobalErrorHandlers();

// Which label an exception escaping the handling of `type` is filed under.
const char* labelForEventException(QEvent::Type type);

}  // namespace korvel
