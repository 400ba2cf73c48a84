#pragma once

// The crash log: `korvel_crash.log` in the application data folder. Every
// failure nobody handled is appended as a record of three lines:
//
//   [2026-03-01T14:05:09.123] PLATFORM ERROR: message
//   STACK: trace, or "No stack trace"
//   (empty line)
//
// The file is appended to, never truncated; writing it never raises an error.

#include <QDateTime>
#include <QString>

#include <optional>

namespace korvel {

// `<app data>/korvel_crash.log`.
QString crashLogPath();

// The local time as "2026-03-01T14:05:09.123", with three more digits when
// the microseconds are not zero.
QString crashLogTimestamp(const QDateTime& localTime, int microsecondsWithinMilli = 0);

// One record, including its closing empty line.
QString formatCrashRecord(const QString& timestamp, const QString& label, const QString& message,
                          const std::optional<QString>& stackTrace);

// Hides clip content a message may carry before it reaches the file: the
// database's refusal "Sorry, <row> cannot be used for that because: ..."
// quotes the whole row, payload included.
QString redactForCrashLog(const QString& message);

// Appends one record to the crash log. Never throws; failures are ignored.
// Safe from any thread.
void persistCrashLog(const QString& label, const QString& message, const std::optional<QString>& stackTrace = {});

}  // namespace korvel
