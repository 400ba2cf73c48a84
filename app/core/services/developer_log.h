#pragma once

// The developer log: the most recent 500 lines of the application log, kept in
// memory for the developer console, and the state around the console window.

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

#include "core/providers/notifier.h"
#include "core/providers/provider_container.h"
#include "core/services/developer_log_window_host.h"
#include "core/utils/json.h"

namespace korvel {

enum class DeveloperLogLevel { info = 0, warning = 1, error = 2, system = 3 };

// A stored or received entry that cannot be read.
class LogEntryFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LogEntry {
 public:
  // Stamped with the current local time.
  LogEntry(QString message, DeveloperLogLevel level, std::optional<QString> stackTrace = {});
  // An entry made at a known moment (microseconds since the Unix epoch).
  LogEntry(qint64 timestampMicros, QString message, DeveloperLogLevel level, std::optional<QString> stackTrace);

  qint64 timestampMicros() const { return timestampMicros_; }
  QDateTime timestamp() const;  // local time, millisecond precision
  const QString& message() const { return message_; }
  DeveloperLogLevel level() const { return level_; }
  const std::optional<QString>& stackTrace() const { return stackTrace_; }

  // "HH:mm:ss" in local time.
  QString formattedTime() const;

  // {"message", "level", "stackTrace", "timestamp"} in this order.
  OrderedJson toJson() const;
  // Throws LogEntryFormatError on a missing member, a member of another kind
  // or a level outside the enumeration.
  static LogEntry fromJson(const OrderedJson& json);

  bool operator==(const LogEntry& other) const = default;

 private:
  qint64 timestampMicros_;
  QString message_;
  DeveloperLogLevel level_;
  std::optional<QString> stackTrace_;
};

// Local ISO 8601 text of a moment: milliseconds always, microseconds only when
// they are not zero, no zone designator.
QString formatLogTimestamp(qint64 timestampMicros);
// Reads ISO 8601 date-time text (local unless it names a zone); nullopt when it is not one.
std::optional<qint64> parseLogTimestamp(const QString& text);

class DeveloperNotifier : public Notifier<QList<LogEntry>> {
 public:
  static constexpr int kMaxEntries = 500;

  DeveloperNotifier() : Notifier(QList<LogEntry>{}) {}

  // Makes the entry now and appends it once the current task has ended, so
  // a line logged while views are built changes no state during the build.
  void log(const QString& message, DeveloperLogLevel level, std::optional<QString> stackTrace = {});
  // Appends an existing entry (keeping its time), also deferred.
  void addEntry(const LogEntry& entry);
  // Empties the log at once.
  void clear();

 private:
  void append(const LogEntry& entry);
};

// The id of the open developer console window, if any.
class DeveloperVisibilityNotifier : public Notifier<std::optional<QString>> {
 public:
  DeveloperVisibilityNotifier() : Notifier(std::nullopt) {}

  // Brings the console window up, creating it with the current log when there
  // is none or the known one is gone. Fails when no window host is installed
  // or the window cannot be created.
  QFuture<void> toggleWindow(ProviderContainer& container);
};

// "Internal Debug Mode": set directly by the settings screen; not stored.
class DebugModeNotifier : public Notifier<bool> {
 public:
  DebugModeNotifier() : Notifier(false) {}
};

extern const Provider<DeveloperNotifier> developerProvider;
extern const Provider<DeveloperVisibilityNotifier> developerVisibilityProvider;
extern const Provider<DebugModeNotifier> debugModeProvider;

}  // namespace korvel
