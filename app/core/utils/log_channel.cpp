/*
 * Delivers records on the logging thread, in order of listener id. The mutex guards the listener
 * table and the id counter.
 */
#include "core/utils/log_channel.h"

#include <vector>

namespace korvel {

void LogChannel::log(ChannelLevel level, const QString& message, std::optional<QString> error,
                     std::optional<QString> stackTrace) {
  if (!produces(level)) return;
  const ChannelRecord record{name_, level, message, std::move(error), std::move(stackTrace)};
  std::vector<Listener> listeners;
  {
    QMutexLocker lock(&mutex_);
    for (const auto& [id, listener] : listeners_) listeners.push_back(listener);
  }
  // Called without the lock, so a listener may log or change listeners itself; one removed
  // meanwhile can still get this record.
  for (const Listener& listener : listeners) listener(record);
}

int LogChannel::addListener(Listener listener) {
  QMutexLocker lock(&mutex_);
  const int id = nextId_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void LogChannel::removeListener(int id) {
  QMutexLocker lock(&mutex_);
  listeners_.erase(id);
}

}  // namespace korvel
