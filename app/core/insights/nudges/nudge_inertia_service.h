#pragma once

// How often the user passed a nudge over or rejected it, per routine and
// topic: from 3 its confidence is lowered, from 5 it is suppressed. A score
// wears off by one point a day after its last rise, so a topic the user
// turned away from comes back in time; acting on it or resetting learning
// clears it at once.

#include <QFuture>
#include <QObject>
#include <QString>

#include <chrono>

#include "core/platform/preference_store.h"
#include "core/utils/ordered_map.h"

namespace korvel {

class KorvelTelemetryRepository;

class NudgeInertiaService : public QObject {
 public:
  static constexpr const char* kScoresKey = "nudge_inertia_scores_v1";
  // Inertia key → when its score last rose (Unix milliseconds).
  static constexpr const char* kRaisedAtKey = "nudge_inertia_raised_at_v1";
  static constexpr std::chrono::hours kDecayStep{24};
  static constexpr double kSuppressAt = 5.0;
  static constexpr double kDowngradeFrom = 3.0;

  NudgeInertiaService(PreferenceAccess preferences, KorvelTelemetryRepository& telemetry);
  static NudgeInertiaService& instance();

  // The score as it stands now: the stored one less a point for each whole day since it last rose.
  double getInertiaScore(const QString& routineType, const QString& atomLabel);
  bool shouldSuppress(const QString& routineType, const QString& atomLabel);
  // 1.0 below 3, 0.5 at 3, 0.25 at 4, 0.0 from 5.
  double getDowngradeMultiplier(const QString& routineType, const QString& atomLabel);
  // One more ignore; saves and records telemetry. Nothing while learning is paused.
  QFuture<void> recordIgnore(const QString& routineType, const QString& atomLabel);
  // Sets an existing score back to 0 and saves; an absent one stays absent and nothing is saved.
  QFuture<void> resetInertia(const QString& routineType, const QString& atomLabel);
  // Forgets every score (resetting learning); also while learning is paused.
  QFuture<void> resetAll();

  // Routine type and label, each trimmed, lower-cased and with white-space runs as one blank, joined with "::".
  static QString inertiaKey(const QString& routineType, const QString& atomLabel);

 private:
  void ensureLoaded();
  QFuture<void> save();
  double decayed(const QString& key) const;

  PreferenceAccess preferences_;
  KorvelTelemetryRepository& telemetry_;
  bool loaded_ = false;
  InsertionOrderedMap<QString, double> scores_;
  InsertionOrderedMap<QString, qint64> raisedAt_;
};

}  // namespace korvel
