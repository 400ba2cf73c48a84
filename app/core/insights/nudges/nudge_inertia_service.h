#pragma once

// How often a nudge stayed unused while the user did something else, per
// routine and topic: from 3 its confidence is lowered, from 5 it is suppressed
// until its own score is reset.

#include <QFuture>
#include <QObject>
#include <QString>

#include "core/platform/preference_store.h"
#include "core/utils/ordered_map.h"

namespace korvel {

class KorvelTelemetryRepository;

class NudgeInertiaService : public QObject {
 public:
  static constexpr const char* kScoresKey = "nudge_inertia_scores_v1";
  static constexpr double kSuppressAt = 5.0;
  static constexpr double kDowngradeFrom = 3.0;

  NudgeInertiaService(PreferenceAccess preferences, KorvelTelemetryRepository& telemetry);
  static NudgeInertiaService& instance();

  double getInertiaScore(const QString& routineType, const QString& atomLabel);
  bool shouldSuppress(const QString& routineType, const QString& atomLabel);
  // 1.0 below 3, 0.5 at 3, 0.25 at 4, 0.0 from 5.
  double getDowngradeMultiplier(const QString& routineType, const QString& atomLabel);
  // One more ignore; saves and records telemetry. Nothing while learning is paused.
  QFuture<void> recordIgnore(const QString& routineType, const QString& atomLabel);
  // Sets an existing score back to 0 and saves; an absent one stays absent and nothing is saved.
  QFuture<void> resetInertia(const QString& routineType, const QString& atomLabel);

  // Routine type and label, each trimmed, lower-cased and with white-space runs as one blank, joined with "::".
  static QString inertiaKey(const QString& routineType, const QString& atomLabel);

 private:
  void ensureLoaded();
  QFuture<void> save();

  PreferenceAccess preferences_;
  KorvelTelemetryRepository& telemetry_;
  bool loaded_ = false;
  InsertionOrderedMap<QString, double> scores_;
};

}  // namespace korvel
