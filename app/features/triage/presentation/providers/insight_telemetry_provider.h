#pragma once

// What the insight engine has learned, made visible and controllable: the
// learning snapshot (a few figures and up to two patterns) that the review
// hub shows, the learning-paused flag, and the controller behind the
// telemetry controls (pause learning, export the diagnostics, reset what was
// learned).

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

#include "core/async/async_value.h"
#include "core/providers/notifier.h"
#include "core/providers/provider_container.h"
#include "core/utils/json.h"

namespace korvel {

struct Nudge;
struct NudgeAcceptanceMetrics;
struct NudgeLearning;
struct SessionState;
struct TelemetryEvent;
struct ThematicAtom;
struct UserIntentProfile;
template <class T>
class UiTask;

struct InsightPatternSummary {
  QString title;
  QString description;
  double strength = 0.0;  // 0 to 1
  bool operator==(const InsightPatternSummary&) const = default;
};

struct InsightLearningSnapshot {
  int totalNudgesShown = 0;           // this session
  double actionRate = 0.0;            // a fraction, 0 to 1
  double feedbackApprovalRate = 0.0;  // a percentage, 0 to 100
  QString dominantIntent;
  QStringList topInterests;                    // at most 6, strongest first
  std::vector<InsightPatternSummary> patterns;  // the largest theme's, then the routine focus
  bool operator==(const InsightLearningSnapshot&) const = default;
};

// The snapshot of these sources. `events` are the newest stored telemetry
// events (only the interaction layer counts); `now` dates the theme's trend.
InsightLearningSnapshot computeInsightLearningSnapshot(const std::vector<ThematicAtom>& atoms,
                                                       const std::vector<Nudge>& nudges, const SessionState& session,
                                                       const NudgeAcceptanceMetrics& metrics,
                                                       const UserIntentProfile& profile,
                                                       const std::vector<TelemetryEvent>& events, const QDateTime& now);

// Reads what was learned (the feedback metrics, the profile, the newest
// `InsightLearningSnapshotNotifier::kEventLimit` stored events) and computes
// the snapshot from it; throws when any of them cannot be read.
InsightLearningSnapshot readInsightLearningSnapshot(const NudgeLearning& learning,
                                                    const std::vector<ThematicAtom>& atoms,
                                                    const std::vector<Nudge>& nudges, const SessionState& session,
                                                    const QDateTime& now);

// A whole-number percentage, halves away from zero: 0.375 → 38 (of a
// fraction), 45.5 → 46 (of a percentage).
int roundedPercentOfFraction(double fraction);
int roundedPercent(double percent);

// The snapshot of the current triage result, nudge list and session: loading
// until first computed, then computed again (once per event-loop turn) after
// any of them changes, or at once on `refresh`. A failure to read what was
// learned leaves it in its error state.
class InsightLearningSnapshotNotifier : public Notifier<AsyncValue<InsightLearningSnapshot>> {
 public:
  static constexpr int kEventLimit = 300;

  explicit InsightLearningSnapshotNotifier(ProviderContainer& container);
  void refresh();

 private:
  void schedule();
  ProviderContainer& container_;
  bool scheduled_ = false;
};

// Whether learning is paused, as telemetry last said; read again on `refresh`.
class TelemetryLearningPausedNotifier : public Notifier<AsyncValue<bool>> {
 public:
  explicit TelemetryLearningPausedNotifier(ProviderContainer& container);
  void refresh();

 private:
  ProviderContainer& container_;
};

// The actions of the telemetry controls. None of them catches: a failing
// step fails the future and the later steps do not run.
class TelemetryControlsController : public QObject {
 public:
  static constexpr int kOutcomeRecordLimit = 40;
  static constexpr int kTopAtomLimit = 10;

  explicit TelemetryControlsController(ProviderContainer& container);

  // Stores the flag, then reads it again.
  QFuture<void> setLearningPaused(bool paused);
  // Telemetry's diagnostics envelope with the learned state under "snapshot".
  QFuture<OrderedJson> exportDiagnosticsPayload();
  // Clears telemetry, feedback, outcomes and the profile, one after another,
  // then the session memory and the nudge list. Inertia, snoozes and the
  // paused flag stay.
  QFuture<void> resetLearning();

 private:
  UiTask<void> runPause(bool paused);
  UiTask<void> runReset();
  ProviderContainer& container_;
};

extern const Provider<InsightLearningSnapshotNotifier> insightLearningSnapshotProvider;
extern const Provider<TelemetryLearningPausedNotifier> telemetryLearningPausedProvider;
extern const Provider<TelemetryControlsController> telemetryControlsControllerProvider;

}  // namespace korvel
