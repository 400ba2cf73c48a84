#pragma once

// The running help flow: which surface shows it, its steps and the current
// one, and the progress kept across runs (completed topics, anchors the user
// hid, where to resume).

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvel {

enum class ActiveHelpSurface { none, academy, sectionTour };

inline constexpr const char* kAcademyFlowId = "academy";
inline constexpr const char* kSectionFlowPrefix = "section:";

struct HelpState {
  ActiveHelpSurface surface = ActiveHelpSurface::none;
  std::optional<QString> flowId;
  QStringList topicIds;
  int currentIndex = 0;
  QSet<QString> completedTopicIds;
  QSet<QString> suppressedAnchorIds;
  std::optional<QString> lastFlowId;
  std::optional<QString> lastTopicId;
  bool paused = false;

  bool isRunning() const { return surface != ActiveHelpSurface::none && !topicIds.isEmpty(); }
  std::optional<QString> currentTopicId() const;
  // (index + 1) / steps; 0 without steps.
  double progress() const;

  bool operator==(const HelpState&) const = default;
};

}  // namespace korvel
