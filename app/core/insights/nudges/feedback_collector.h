#pragma once

// The user's thumbs-up and thumbs-down ratings of nudges, turned into
// multiplicative weights per topic and routine (×1.15 up, ×0.75 down, kept in
// 0.1…5.0), with the acceptance figures of the learning controls.

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>

#include "core/platform/preference_store.h"
#include "core/utils/json.h"
#include "core/utils/ordered_map.h"

namespace korvel {

class KorvelTelemetryRepository;

enum class NudgeFeedbackType { thumbsUp, thumbsDown };

// "up" or "down".
QString nudgeFeedbackTypeName(NudgeFeedbackType type);

struct NudgeFeedbackRecord {
  QString nudgeId;
  QString atomLabel;
  QString routineType;
  NudgeFeedbackType type = NudgeFeedbackType::thumbsUp;
  QDateTime timestamp;

  // {"nudgeId", "atomLabel", "routineType", "type", "timestamp"}.
  OrderedJson toJson() const;
};

struct NudgeAcceptanceMetrics {
  int totalFeedbacks = 0;
  int thumbsUp = 0;
  int thumbsDown = 0;
  double acceptanceRate = 0.0;  // percent

  // {"totalFeedbacks", "thumbsUp", "thumbsDown", "acceptanceRate"}.
  OrderedJson toJson() const;
};

class NudgeFeedbackService : public QObject {
 public:
  static constexpr const char* kStateKey = "nudge_feedback_state_v2";
  static constexpr const char* kWeightsKey = "codex_weights_v2";
  static constexpr double kUpFactor = 1.15;
  static constexpr double kDownFactor = 0.75;
  static constexpr double kMinWeight = 0.1;
  static constexpr double kMaxWeight = 5.0;

  NudgeFeedbackService(PreferenceAccess preferences, KorvelTelemetryRepository& telemetry);
  static NudgeFeedbackService& instance();

  // Stores the rating (replacing the nudge's earlier one), moves both weights
  // of the topic, saves and records telemetry. Nothing while learning is paused.
  QFuture<void> recordFeedback(const QString& atomLabel, const QString& nudgeId, const QString& routineType,
                               NudgeFeedbackType type);
  // The routine weight when the routine type is not blank and has one, else the topic weight, else 1.0.
  double getTopicWeight(const QString& atomLabel, const QString& routineType);
  NudgeAcceptanceMetrics calculateAcceptanceMetrics();
  QFuture<void> resetLearningData();

  // Label and second part, each trimmed and lower-cased, joined with "::".
  static QString weightKey(const QString& atomLabel, const QString& part);

 private:
  void ensureLoaded();

  PreferenceAccess preferences_;
  KorvelTelemetryRepository& telemetry_;
  bool loaded_ = false;
  OrderedJson ratings_ = OrderedJson::object();  // nudge id → rating object, as read
  InsertionOrderedMap<QString, double> weights_;
  int totalUp_ = 0;
  int totalDown_ = 0;
};

}  // namespace korvel
