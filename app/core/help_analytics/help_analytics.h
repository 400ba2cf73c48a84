#pragma once

// Help progress and the help event log in the preference store: completed
// topics, hidden anchors, the resume point, and the last 120 help events
// (each also sent to local telemetry).

#include <QFuture>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

#include "core/platform/preference_store.h"
#include "core/utils/clock.h"

namespace korvel {

namespace HelpKeys {
inline constexpr const char* events = "korvel_help_events";
inline constexpr const char* completedTopics = "korvel_help_completed_topics";
inline constexpr const char* suppressedAnchors = "korvel_help_suppressed_anchors";
inline constexpr const char* lastFlow = "korvel_help_last_flow";
inline constexpr const char* lastTopic = "korvel_help_last_topic";
}  // namespace HelpKeys

inline constexpr int kHelpEventLimit = 120;

struct HelpAnalyticsEvent {
  QString type;
  QString topicId;
  SystemTime time;
  std::optional<QString> flowId;

  // "<local ISO time>|<type>|<flow id or empty>|<topic id>".
  QString encode() const;
};

struct HelpResumePoint {
  std::optional<QString> flowId;
  std::optional<QString> topicId;
};

class HelpAnalyticsRepository {
 public:
  explicit HelpAnalyticsRepository(PreferenceAccess preferences = sharedPreferences());

  // Appends to the event log (the newest 120 stay), then records telemetry.
  QFuture<void> record(const HelpAnalyticsEvent& event);
  QFuture<void> saveResumePoint(const QString& flowId, const QString& topicId);
  QFuture<void> markCompleted(const QString& topicId);
  QFuture<void> suppressAnchor(const QString& anchorId);

  HelpResumePoint resumePoint() const;
  QSet<QString> completedTopics() const;
  QSet<QString> suppressedAnchors() const;

 private:
  // Adds `id` to the sorted list under `key`.
  QFuture<void> addToSortedList(const char* key, const QString& id);
  PreferenceAccess preferences_;
};

// The application's repository, created on first use.
HelpAnalyticsRepository& helpAnalyticsRepository();

}  // namespace korvel
