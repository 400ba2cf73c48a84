/*
 * Offers learning events to a bounded list in memory and to the stored list, and builds the
 * diagnostics export from the stored list alone. One pause flag gates recording: it is read from
 * the preferences when first needed and held in memory from then on. Errors while recording an
 * event or saving the flag end as log warnings, so those callers get a future that finishes
 * normally.
 */
#include "core/telemetry/korvel_telemetry.h"

#include <QVariant>
#include <QFuture>

#include <exception>

#include "core/utils/exception_message.h"
#include "core/utils/iso_time.h"
#include "core/utils/logger.h"

namespace korvel {
namespace {

void warnNotStored(std::exception_ptr error) {
  logger().warning(QStringLiteral("A learning event could not be stored"), describeException(error));
}

// Matches anywhere in the lowercased type, and the temporal test runs first: "TemporalPlanner"
// gives temporal although it also contains "planner".
InsightTriggerSource triggerFromRoutineType(const QString& routineType) {
  const QString type = routineType.toLower();
  if (type.contains(QLatin1String("temporal"))) return InsightTriggerSource::temporal;
  for (const char* word : {"planner", "pivot", "summarizer", "tag", "cluster"})
    if (type.contains(QLatin1String(word))) return InsightTriggerSource::routine;
  return InsightTriggerSource::unknown;
}

}  // namespace

// The argument is copied into `preferences_` and only then moved into the sink. Members initialise
// in declaration order, so `preferences_` must stay declared before `settingsSink_`; otherwise the
// copy would come from a moved-from value.
KorvelTelemetryRepository::KorvelTelemetryRepository(PreferenceAccess preferences)
    : preferences_(preferences), settingsSink_(std::move(preferences)) {}

QFuture<void> KorvelTelemetryRepository::record(const TelemetryEvent& event) {
  if (isLearningPaused()) return QtFuture::makeReadyFuture();
  try {
    QFuture<void> kept = memorySink_.record(event);
    Q_UNUSED(kept);
  } catch (...) {
    // A failing sink is skipped; the next one still gets the event.
    logger().warning(QStringLiteral("A learning event could not be kept in memory"),
                     describeException(std::current_exception()));
  }
  try {
    // Storing can fail in two ways: by throwing before a future exists, which the catch handles,
    // or later through the future, which `onFailed` handles.
    return settingsSink_.record(event).onFailed([] { warnNotStored(std::current_exception()); });
  } catch (...) {
    warnNotStored(std::current_exception());
    return QtFuture::makeReadyFuture();
  }
}

void KorvelTelemetryRepository::ensurePauseHydrated() {
  if (pauseLoaded_) return;
  try {
    learningPaused_ = preferences_().getBool(QString::fromLatin1(kLearningPausedKey)).value_or(false);
  } catch (...) {
    learningPaused_ = false;
  }
  // Set after a failed read as well, so the read is not tried again; the flag then stays false
  // until `setLearningPaused` changes it.
  pauseLoaded_ = true;
}

bool KorvelTelemetryRepository::isLearningPaused() {
  ensurePauseHydrated();
  return learningPaused_;
}

QFuture<void> KorvelTelemetryRepository::setLearningPaused(bool paused) {
  // Marking the flag as loaded keeps a later `ensurePauseHydrated` from replacing this choice with
  // the older stored value.
  learningPaused_ = paused;
  pauseLoaded_ = true;
  // The flag holds in memory whatever happens to its stored copy.
  const auto warn = [paused](std::exception_ptr error) {
    logger().warning(paused ? QStringLiteral("Pausing learning could not be saved; it lasts until Korvel quits")
                            : QStringLiteral("Resuming learning could not be saved; it lasts until Korvel quits"),
                     describeException(error));
  };
  try {
    // `warn` is copied into the continuation because the write may fail after this function has
    // returned.
    return preferences_().setBool(QString::fromLatin1(kLearningPausedKey), paused).onFailed([warn] {
      warn(std::current_exception());
    });
  } catch (...) {
    warn(std::current_exception());
    return QtFuture::makeReadyFuture();
  }
}

std::vector<TelemetryEvent> KorvelTelemetryRepository::recentEvents(int limit) const {
  return settingsSink_.readEvents(limit);
}

InsightProvenance KorvelTelemetryRepository::buildNudgeProvenance(const Nudge& nudge) const {
  InsightProvenance provenance;
  provenance.trigger = triggerFromRoutineType(nudge.routineType);
  for (const QString& step : nudge.pipelineTrace)
    provenance.signalList.push_back({InsightSignal::Kind::traceStep, step});
  // At most four clips become signals, after the trace steps: two steps and six clips give 2 + 4 =
  // 6 signals.
  const size_t clips = std::min<size_t>(nudge.atom.clips.size(), 4);
  for (size_t i = 0; i < clips; ++i) provenance.signalList.push_back({InsightSignal::Kind::clip, nudge.atom.clips[i].id});
  provenance.confidence = nudge.confidence;
  return provenance;
}

OrderedJson KorvelTelemetryRepository::buildDiagnosticsPayload(const OrderedJson& snapshot) {
  const std::vector<TelemetryEvent> events = recentEvents(kDiagnosticsEventLimit);
  OrderedJson byLayer = OrderedJson::object();
  OrderedJson recent = OrderedJson::array();
  for (const TelemetryEvent& event : events) {
    const std::string layer = toStd(telemetryLayerName(event.layer));
    // A layer not seen yet counts from 0, so pipeline, learning, pipeline gives pipeline 2 and
    // learning 1.
    byLayer[layer] = byLayer.value(layer, 0) + 1;
    recent.push_back(event.toJson());
  }
  OrderedJson payload = OrderedJson::object();
  payload["generatedAt"] = toStd(formatIsoLocal(clockNow()));
  payload["learningPaused"] = isLearningPaused();
  // Taken from the same list as the layer counts, so those add up to it; it cannot pass
  // `kDiagnosticsEventLimit`.
  payload["eventCount"] = events.size();
  payload["eventsByLayer"] = std::move(byLayer);
  payload["recentEvents"] = std::move(recent);
  payload["snapshot"] = snapshot;
  return payload;
}

QFuture<void> KorvelTelemetryRepository::clear() {
  // The memory sink clears before it returns, so only the stored list's future is worth waiting
  // for.
  QFuture<void> memoryCleared = memorySink_.clear();
  Q_UNUSED(memoryCleared);
  return settingsSink_.clear();
}

KorvelTelemetryRepository& korvelTelemetryRepository() {
  // Never destroyed: events may still be recorded while the process winds down.
  static auto* repository = new KorvelTelemetryRepository();
  return *repository;
}

}  // namespace korvel
