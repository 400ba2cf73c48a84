#pragma once

// The application's local telemetry: records events into the memory and
// preference sinks, owns the one switch that pauses all learning, reads
// events back, builds a nudge's provenance and the diagnostics export.
// Every subsystem calls the one instance, `korvelTelemetryRepository()`.

#include <QFuture>

#include <memory>
#include <vector>

#include "core/models/nudge.h"
#include "core/platform/preference_store.h"
#include "core/telemetry/telemetry_event.h"
#include "core/telemetry/telemetry_sinks.h"
#include "core/utils/json.h"

namespace korvel {

class KorvelTelemetryRepository {
 public:
  static constexpr const char* kLearningPausedKey = "korvel_telemetry_learning_paused_v1";
  static constexpr int kDiagnosticsEventLimit = 500;

  explicit KorvelTelemetryRepository(PreferenceAccess preferences = sharedPreferences());

  // Offers the event to the memory sink, then the preference sink, unless
  // learning is paused. A failing sink is skipped; the future never fails.
  QFuture<void> record(const TelemetryEvent& event);

  // Read from the preferences once per process (a failure counts as not paused).
  bool isLearningPaused();
  // Takes effect at once; the future finishes when the flag is stored or
  // storing failed (which is ignored).
  QFuture<void> setLearningPaused(bool paused);

  // The newest stored events up to `limit`, oldest first.
  std::vector<TelemetryEvent> recentEvents(int limit) const;

  // Why a nudge exists: its trigger from the routine type, one signal per
  // trace step and per each of the atom's first four clips, its confidence.
  InsightProvenance buildNudgeProvenance(const Nudge& nudge) const;

  // {"generatedAt", "learningPaused", "eventCount", "eventsByLayer",
  // "recentEvents", "snapshot"} over the newest 500 stored events.
  OrderedJson buildDiagnosticsPayload(const OrderedJson& snapshot);

  // Empties both sinks; the paused flag stays.
  QFuture<void> clear();

  const InMemoryTelemetrySink& memorySink() const { return memorySink_; }

 private:
  void ensurePauseHydrated();

  PreferenceAccess preferences_;
  InMemoryTelemetrySink memorySink_;
  SharedPrefsTelemetrySink settingsSink_;
  bool learningPaused_ = false;
  bool pauseLoaded_ = false;
};

// The process's repository, created on first use.
KorvelTelemetryRepository& korvelTelemetryRepository();

}  // namespace korvel
