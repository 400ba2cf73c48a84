#pragma once

// The application's one logger. Only warnings and worse are printed, each as a
// boxed block of coloured lines on standard output; every printed line is also
// handed to the developer-log sink when the call happens on the UI thread.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace korvel {

enum class LogLevel { trace, debug, info, warning, error, fatal };

using DeveloperLogSink = std::function<void(const QString& line, LogLevel level, const std::optional<QString>& error,
                                            const std::optional<QString>& stackTrace)>;
using ConsoleWriter = std::function<void(const QString& line)>;
// Hears every call, whatever its level, before anything is filtered out.
using LogObserver = std::function<void(LogLevel level, const QString& message)>;

class Logger {
 public:
  void debug(const QString& message, std::optional<QString> error = {}, std::optional<QString> stackTrace = {});
  void info(const QString& message, std::optional<QString> error = {}, std::optional<QString> stackTrace = {});
  void warning(const QString& message, std::optional<QString> error = {}, std::optional<QString> stackTrace = {});
  void error(const QString& message, std::optional<QString> error = {}, std::optional<QString> stackTrace = {});

  void log(LogLevel level, const QString& message, const std::optional<QString>& error,
           const std::optional<QString>& stackTrace);

  // The developer-log slot of the root application; empty before boot and after quit.
  void setDeveloperLogSink(DeveloperLogSink sink);
  // Where printed lines go; standard output unless a test replaces it. Returns the previous writer.
  ConsoleWriter setConsoleWriter(ConsoleWriter writer);
  // Lets tests see the lines of every level (debug and info are never
  // printed). Returns the previous observer; an empty one removes it.
  LogObserver setObserver(LogObserver observer);

  // The lines one event renders to (colour sequences included).
  static QStringList render(LogLevel level, const QString& message, const std::optional<QString>& error,
                            const std::optional<QString>& stackTrace);

  static bool passes(LogLevel level) { return level >= LogLevel::warning; }
  // Whether a line of `level` reaches anyone (printed, or an observer is set):
  // a hot path builds a costly message only when it does.
  bool hears(LogLevel level) const;
};

Logger& logger();

}  // namespace korvel
