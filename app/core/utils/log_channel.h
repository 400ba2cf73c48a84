#pragma once

// A named log channel apart from the application logger, with its own
// levels. Records below the channel's threshold are not produced; the others
// go only to the channel's listeners: nothing in the application displays or
// stores them. Thread-safe.

#include <QMutex>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace korvel {

enum class ChannelLevel { fine, info, warning, severe };

struct ChannelRecord {
  QString channel;
  ChannelLevel level = ChannelLevel::info;
  QString message;
  std::optional<QString> error;
  std::optional<QString> stackTrace;
};

class LogChannel {
 public:
  using Listener = std::function<void(const ChannelRecord&)>;

  LogChannel(QString name, ChannelLevel threshold) : name_(std::move(name)), threshold_(threshold) {}

  const QString& name() const { return name_; }
  bool produces(ChannelLevel level) const { return level >= threshold_; }

  void log(ChannelLevel level, const QString& message, std::optional<QString> error = {},
           std::optional<QString> stackTrace = {});
  void fine(const QString& message) { log(ChannelLevel::fine, message); }
  void info(const QString& message) { log(ChannelLevel::info, message); }
  void warning(const QString& message) { log(ChannelLevel::warning, message); }
  void severe(const QString& message, std::optional<QString> error = {}, std::optional<QString> stackTrace = {}) {
    log(ChannelLevel::severe, message, std::move(error), std::move(stackTrace));
  }

  // Returns an id for `removeListener`.
  int addListener(Listener listener);
  void removeListener(int id);

 private:
  const QString name_;
  const ChannelLevel threshold_;
  QMutex mutex_;
  std::map<int, Listener> listeners_;
  int nextId_ = 1;
};

}  // namespace korvel
