/*
 * Derives the current topic and the progress fraction from the step list and index; index 1 of 4
 * gives 0.5.
 */
#include "core/help_engine/help_state.h"

namespace korvel {

std::optional<QString> HelpState::currentTopicId() const {
  if (!isRunning() || currentIndex < 0 || currentIndex >= topicIds.size()) return std::nullopt;
  return topicIds.at(currentIndex);
}

double HelpState::progress() const {
  if (topicIds.isEmpty()) return 0;
  return double(currentIndex + 1) / double(topicIds.size());
}

}  // namespace korvel
