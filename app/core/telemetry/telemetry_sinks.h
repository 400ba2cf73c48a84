#pragma once

// Where telemetry events go: a bounded list in memory for this run, and a
// bounded list of JSON texts in the preference store that survives restarts.
// The busy flag's bookkeeping (pipeline events, two per copy) has a bound of
// its own inside each list, so it never pushes the learning events out.

#include <QFuture>
#include <QString>

#include <deque>
#include <vector>

#include "core/platform/preference_store.h"
#include "core/telemetry/telemetry_event.h"

namespace korvel {

class TelemetrySink {
 public:
  virtual ~TelemetrySink() = default;
  virtual QFuture<void> record(const TelemetryEvent& event) = 0;
  virtual QFuture<void> clear() = 0;
};

// The most pipeline-layer events either list keeps; older ones go first.
inline constexpr int kPipelineEventCapacity = 100;

class InMemoryTelemetrySink : public TelemetrySink {
 public:
  static constexpr int kCapacity = 300;

  QFuture<void> record(const TelemetryEvent& event) override;
  QFuture<void> clear() override;
  // Oldest first, at most `kCapacity`.
  const std::deque<TelemetryEvent>& events() const { return events_; }

 private:
  std::deque<TelemetryEvent> events_;
};

class SharedPrefsTelemetrySink : public TelemetrySink {
 public:
  static constexpr int kCapacity = 800;
  static constexpr const char* kEventsKey = "korvel_telemetry_events_v1";

  explicit SharedPrefsTelemetrySink(PreferenceAccess preferences = sharedPreferences());

  // Appends the event's compact JSON to the stored list, keeping the newest
  // `kCapacity`; the future finishes when the store has written it.
  QFuture<void> record(const TelemetryEvent& event) override;
  QFuture<void> clear() override;
  // The newest stored events up to `limit`, oldest first; unreadable entries are skipped.
  std::vector<TelemetryEvent> readEvents(int limit) const;

 private:
  PreferenceAccess preferences_;
};

}  // namespace korvel
