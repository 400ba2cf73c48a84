/*
 * Builds crash records as text and appends them to one file in the application data folder.
 * `persistCrashLog` ties the helpers together: it reads the clock once, withholds clip content
 * from message and trace, formats the record and writes it under a process-wide mutex. All of this
 * sits in one try block, so an exception on the way drops the record instead of reaching the
 * caller.
 */
#include "core/services/crash_log.h"

#include "core/utils/clip_content_redaction.h"

#include <QFile>
#include <QMutex>

#include <chrono>

#include "core/platform/app_paths.h"

namespace korvel {
namespace {

QMutex& fileMutex() {
  static QMutex mutex;
  return mutex;
}

}  // namespace

QString crashLogPath() { return AppPaths::appDataDir() + "/korvel_crash.log"; }

QString crashLogTimestamp(const QDateTime& localTime, int microsecondsWithinMilli) {
  QString text = localTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  // Padded to three digits so that the fraction reads on as one number: 7 µs after .123 gives
  // .123007.
  if (microsecondsWithinMilli > 0) text += QStringLiteral("%1").arg(microsecondsWithinMilli, 3, 10, QLatin1Char('0'));
  return text;
}

QString formatCrashRecord(const QString& timestamp, const QString& label, const QString& message,
                          const std::optional<QString>& stackTrace) {
  const QString stack = stackTrace && !stackTrace->isEmpty() ? *stackTrace : QStringLiteral("No stack trace");
  return "[" + timestamp + "] " + label + ": " + message + "\nSTACK: " + stack + "\n\n";
}

QString redactForCrashLog(const QString& message) { return withholdClipContent(message); }

void persistCrashLog(const QString& label, const QString& message, const std::optional<QString>& stackTrace) {
  try {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const qint64 micros = duration_cast<microseconds>(now.time_since_epoch()).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(micros / 1000);
    const QString record = formatCrashRecord(crashLogTimestamp(local, static_cast<int>(micros % 1000)), label,
                                             redactForCrashLog(message),
                                             stackTrace ? std::optional(redactForCrashLog(*stackTrace)) : std::nullopt);
    const QString path = crashLogPath();
    QMutexLocker lock(&fileMutex());
    QFile file(path);
    // Asked before `open`, which creates the file: afterwards `exists()` would be true for a new
    // file too, and it would not be made private.
    const bool existed = file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    if (!existed) AppPaths::makePrivateFile(path);
    file.write(record.toUtf8());
  } catch (...) {
    // The crash log must never fail on its own.
  }
}

}  // namespace korvel
