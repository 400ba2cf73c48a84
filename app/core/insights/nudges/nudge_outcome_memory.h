#pragma once

// How the user answered the nudges of each topic, routine and trigger:
// impressions, follows, dismissals and ratings. From these counts it decides
// whether such nudges are still worth showing and how much their confidence
// is scaled. Kept whole under one preference key until learning is reset.

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>

#include <vector>

#include "core/platform/preference_store.h"
#include "core/utils/json.h"
#include "core/utils/ordered_map.h"

namespace korvel {

struct Nudge;
class KorvelTelemetryRepository;

enum class NudgeOutcomeKind { impression, acted, dismissed, explicitUp, explicitDown };

QString nudgeOutcomeKindName(NudgeOutcomeKind kind);

struct NudgeOutcomeRecord {
  QString key;
  QString atomLabel;
  QString routineType;
  QString trigger;
  int impressions = 0;
  int actedCount = 0;
  int dismissedCount = 0;
  int explicitUpCount = 0;
  int explicitDownCount = 0;
  QDateTime lastSeenAt;

  static NudgeOutcomeRecord empty(const QString& atomLabel, const QString& key, const QDateTime& time,
                                  const QString& routineType, const QString& trigger);
  // A copy with the count of `kind` one higher, last seen at `time`.
  NudgeOutcomeRecord record(NudgeOutcomeKind kind, const QDateTime& time) const;
  // 1.0 without follows, ratings or dismissals; otherwise in [0.25, 1.55].
  double usefulnessWeight() const;
  bool shouldSuppress() const;

  OrderedJson toJson() const;
  // Throws `std::invalid_argument` for a member of the wrong type.
  static NudgeOutcomeRecord fromJson(const OrderedJson& json);

  bool operator==(const NudgeOutcomeRecord&) const = default;
};

class NudgeOutcomeMemory : public QObject {
 public:
  static constexpr const char* kStorageKey = "nudge_outcome_memory_v1";

  NudgeOutcomeMemory(PreferenceAccess preferences, KorvelTelemetryRepository& telemetry);
  // The application's memory, created on first use.
  static NudgeOutcomeMemory& instance();

  // The nudge's record, or a zero record seen now (not stored).
  NudgeOutcomeRecord peek(const Nudge& nudge);
  // Counts one outcome, saves the whole map and records telemetry; the
  // future gives the new record. While learning is paused: `peek`, nothing saved.
  QFuture<NudgeOutcomeRecord> record(NudgeOutcomeKind kind, const Nudge& nudge);
  bool shouldSuppress(const Nudge& nudge);
  double usefulnessWeightFor(const Nudge& nudge);
  // Newest first.
  std::vector<NudgeOutcomeRecord> records();
  QFuture<void> resetLearningData();

  static QString keyFor(const QString& atomLabel, const QString& routineType, const QString& trigger);
  // The provenance's trigger name when there is one, else one from the routine type.
  static QString triggerForNudge(const Nudge& nudge);

 private:
  void ensureLoaded();
  QFuture<void> save();

  PreferenceAccess preferences_;
  KorvelTelemetryRepository& telemetry_;
  bool loaded_ = false;
  InsertionOrderedMap<QString, NudgeOutcomeRecord> records_;
};

}  // namespace korvel
