/*
 * Turns the app's current triage clusters, nudges, session memory and stored learning data into a
 * small summary of what has been learned, and into a larger JSON export for diagnostics. The
 * summary is computed by a pure function from values gathered beforehand, and a notifier
 * recomputes it when the triage result, the nudges or the session change, folding bursts of
 * changes into one pass of the event loop. A second notifier mirrors the stored paused flag, which
 * it reads when built and again when told to. The controller does the writing: it waits for a
 * pause or a reset to finish and only then refreshes the notifiers, so that they read the new
 * values.
 */
#include "features/triage/presentation/providers/insight_telemetry_provider.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

#include "core/insights/adaptive/user_profile_engine.h"
#include "core/insights/nudges/feedback_collector.h"
#include "core/insights/nudges/nudge_inertia_service.h"
#include "core/insights/nudges/nudge_outcome_memory.h"
#include "core/insights/nudges/temporal_analyzer.h"
#include "core/insights/session_memory.h"
#include "core/models/nudge.h"
#include "core/state/insight_state.h"
#include "core/state/learning_memory_erase.h"
#include "core/telemetry/korvel_telemetry.h"
#include "core/utils/clock.h"
#include "core/utils/future_watch.h"
#include "core/utils/iso_time.h"
#include "core/utils/ui_task.h"
#include "features/triage/presentation/providers/clip_providers.h"

namespace korvel {

namespace {

// Gives an empty list while the triage provider holds no value, so callers treat "no result yet"
// and "no clusters" alike.
std::vector<ThematicAtom> currentAtoms(ProviderContainer& container) {
  const std::optional<TriageResult> result = triageResultProvider(container).state().value();
  return result ? result->atoms : std::vector<ThematicAtom>{};
}

// Picks the cluster with the most clips and describes its trend at `now`; no clusters means no
// pattern.
std::optional<InsightPatternSummary> largestAtomPattern(const std::vector<ThematicAtom>& atoms, const QDateTime& now) {
  if (atoms.empty()) return std::nullopt;
  const ThematicAtom* largest = &atoms.front();
  for (const ThematicAtom& atom : atoms)
    if (atom.clips.size() > largest->clips.size()) largest = &atom;  // a tie keeps the earlier one
  const TemporalTrendReport trend = TemporalAnalyzer::analyzeTrend(*largest, now);
  // The last field scales the trend ratio by 2.5 and keeps it within 0.25 to 0.95: a ratio of 1.0
  // gives 0.4, 0.5 gives 0.2 and is raised to 0.25, and 2.5 gives 1.0 and is lowered to 0.95.
  return InsightPatternSummary{
      largest->label,
      QString::number(largest->clips.size()) + QStringLiteral(" connected clips. ") + trend.trendLabel,
      std::clamp(trend.ratio / 2.5, 0.25, 0.95)};
}

// Finds the routine type that most nudges share and its share of them all, held between 0.3 and
// 0.9. With three nudges of which two share a type, the value is 2/3, about 0.67; a lone nudge
// would give 1.0 and is lowered to 0.9.
std::optional<InsightPatternSummary> routineFocusPattern(const std::vector<Nudge>& nudges) {
  if (nudges.empty()) return std::nullopt;
  // Counts in the order the routine types are first met, so a tie keeps the first.
  std::vector<std::pair<QString, int>> counts;
  for (const Nudge& nudge : nudges) {
    // A linear search in a vector rather than a map, because the order of first appearance decides
    // ties below.
    auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == nudge.routineType; });
    if (it == counts.end())
      counts.emplace_back(nudge.routineType, 1);
    else
      ++it->second;
  }
  // Safe to take the front: the list of nudges is not empty here, so at least one type was
  // counted.
  const auto* top = &counts.front();
  for (const auto& entry : counts)
    if (entry.second > top->second) top = &entry;
  QString routine = top->first;
  // Underscores become spaces for display only; the counting above compared the raw types.
  routine.replace(QLatin1Char('_'), QLatin1Char(' '));
  return InsightPatternSummary{
      QStringLiteral("Routine focus: ") + routine,
      top->second == 1 ? QStringLiteral("1 active nudge currently comes from this workflow path.")
                       : QString::number(top->second) +
                             QStringLiteral(" active nudges currently come from this workflow path."),
      std::clamp(double(top->second) / double(nudges.size()), 0.3, 0.9)};
}

// The intent with the highest count, where a tie keeps the earlier entry. A profile without counts
// reads as "explorative", so the snapshot's intent is filled in even before anything was recorded.
QString dominantIntentOf(const UserIntentProfile& profile) {
  if (profile.intentCounts.empty()) return QStringLiteral("explorative");
  const auto* top = &profile.intentCounts.front();
  for (const auto& entry : profile.intentCounts)
    if (entry.second > top->second) top = &entry;
  return top->first;
}

// Session part of the export. Explored clusters and dismissed or acted labels go out as counts
// only, while the fatigue map keeps its labels as keys.
OrderedJson sessionJson(const SessionState& session) {
  OrderedJson intents = OrderedJson::array();
  for (SessionIntent intent : session.intentHistory) intents.push_back(toStd(sessionIntentName(intent)));
  OrderedJson fatigue = OrderedJson::object();
  for (const auto& [label, count] : session.nudgeFatigue) fatigue[toStd(label)] = count;
  OrderedJson json = OrderedJson::object();
  json["sessionStartedAt"] = toStd(formatIsoLocal(session.sessionStartedAt));
  json["exploredAtomCount"] = session.exploredAtomKeys.size();
  json["intentHistory"] = std::move(intents);
  json["nudgeFatigue"] = std::move(fatigue);
  json["totalNudgesShown"] = session.totalNudgesShown;
  json["dismissedCount"] = session.dismissedNudgeLabels.size();
  json["actedCount"] = session.actedNudgeLabels.size();
  return json;
}

OrderedJson activeNudgesJson(const std::vector<Nudge>& nudges) {
  OrderedJson list = OrderedJson::array();
  for (const Nudge& nudge : nudges) {
    OrderedJson json = OrderedJson::object();
    json["id"] = toStd(nudge.id);
    json["atom"] = toStd(nudge.atom.label);
    json["routineType"] = toStd(nudge.routineType);
    json["confidence"] = nudge.confidence;
    // Both branches are wrapped in OrderedJson because the conditional needs one common type. A
    // nudge without provenance exports a null trigger and a signal count of 0, so the keys are
    // present either way.
    json["trigger"] = nudge.provenance ? OrderedJson(toStd(insightTriggerSourceName(nudge.provenance->trigger)))
                                       : OrderedJson(nullptr);
    json["signalCount"] = nudge.provenance ? nudge.provenance->signalList.size() : size_t(0);
    list.push_back(std::move(json));
  }
  return list;
}

// Lists clusters in the order given, without sorting, up to the limit; the order of `atoms`
// therefore decides which ones appear. `atomCount` still counts them all, so a reader can tell
// when the list was cut.
OrderedJson triageJson(const std::vector<ThematicAtom>& atoms) {
  OrderedJson top = OrderedJson::array();
  for (size_t i = 0; i < atoms.size() && i < size_t(TelemetryControlsController::kTopAtomLimit); ++i) {
    OrderedJson json = OrderedJson::object();
    json["label"] = toStd(atoms[i].label);
    json["clipCount"] = atoms[i].clips.size();
    json["keywordCount"] = atoms[i].commonKeywords.size();
    json["score"] = atoms[i].score;
    top.push_back(std::move(json));
  }
  OrderedJson json = OrderedJson::object();
  json["atomCount"] = atoms.size();
  json["topAtoms"] = std::move(top);
  return json;
}

// Takes records from the front up to the limit, in the order the outcome memory returns them. The
// weight and the suppression flag are computed from the record at export time, next to the raw
// counts.
OrderedJson outcomeJson(const std::vector<NudgeOutcomeRecord>& records) {
  OrderedJson list = OrderedJson::array();
  for (size_t i = 0; i < records.size() && i < size_t(TelemetryControlsController::kOutcomeRecordLimit); ++i) {
    const NudgeOutcomeRecord& r = records[i];
    OrderedJson json = OrderedJson::object();
    json["atom"] = toStd(r.atomLabel);
    json["routineType"] = toStd(r.routineType);
    json["trigger"] = toStd(r.trigger);
    json["impressions"] = r.impressions;
    json["actedCount"] = r.actedCount;
    json["dismissedCount"] = r.dismissedCount;
    json["explicitUpCount"] = r.explicitUpCount;
    json["explicitDownCount"] = r.explicitDownCount;
    json["usefulnessWeight"] = r.usefulnessWeight();
    json["shouldSuppress"] = r.shouldSuppress();
    json["lastSeenAt"] = toStd(formatIsoLocal(r.lastSeenAt));
    list.push_back(std::move(json));
  }
  return list;
}

}  // namespace

// Takes a fraction, whereas `roundedPercent` takes a value already in percent; mixing them up is
// off by a factor of 100. Halves round away from zero: 0.125 becomes 12.5 and then 13.
int roundedPercentOfFraction(double fraction) { return int(std::lround(fraction * 100.0)); }
int roundedPercent(double percent) { return int(std::lround(percent)); }

// Works only from its arguments, including the time, so the same input gives the same snapshot and
// it can be checked without a container.
InsightLearningSnapshot computeInsightLearningSnapshot(const std::vector<ThematicAtom>& atoms,
                                                       const std::vector<Nudge>& nudges, const SessionState& session,
                                                       const NudgeAcceptanceMetrics& metrics,
                                                       const UserIntentProfile& profile,
                                                       const std::vector<TelemetryEvent>& events, const QDateTime& now) {
  int actedEvents = 0;
  for (const TelemetryEvent& event : events)
    if (event.layer == TelemetryLayer::interaction && event.action == QLatin1String("insight_acted")) ++actedEvents;
  // Acted nudges are visible both as telemetry events and as session labels. Taking the larger
  // count instead of the sum avoids counting one action twice.
  const int acted = std::max(actedEvents, int(session.actedNudgeLabels.size()));

  InsightLearningSnapshot snapshot;
  snapshot.totalNudgesShown = session.totalNudgesShown;
  // Nothing shown gives 0.0 rather than a division by zero. With 8 shown, 3 acted events and 2
  // acted labels the rate is 3/8 = 0.375; the clamp holds it at 1.0 when the events outnumber the
  // nudges this session has shown.
  snapshot.actionRate =
      session.totalNudgesShown <= 0 ? 0.0 : std::clamp(double(acted) / session.totalNudgesShown, 0.0, 1.0);
  // At most two patterns, the cluster before the routine; either is left out when its input list
  // is empty.
  if (auto pattern = largestAtomPattern(atoms, now)) snapshot.patterns.push_back(*pattern);
  if (auto pattern = routineFocusPattern(nudges)) snapshot.patterns.push_back(*pattern);
  snapshot.dominantIntent = dominantIntentOf(profile);
  snapshot.feedbackApprovalRate = metrics.acceptanceRate;
  // A shorter list is taken whole, since `mid` stops at the end.
  snapshot.topInterests = profile.topInterests.mid(0, 6);
  return snapshot;
}

// Gathers the stored learning data and passes it on with the live values. Only the newest stretch
// of telemetry, bounded by `kEventLimit`, is searched for acted events.
InsightLearningSnapshot readInsightLearningSnapshot(const NudgeLearning& learning,
                                                    const std::vector<ThematicAtom>& atoms,
                                                    const std::vector<Nudge>& nudges, const SessionState& session,
                                                    const QDateTime& now) {
  const NudgeAcceptanceMetrics metrics = learning.feedback->calculateAcceptanceMetrics();
  const UserIntentProfile profile = learning.profile->getUserProfile();
  const std::vector<TelemetryEvent> events =
      learning.telemetry->recentEvents(InsightLearningSnapshotNotifier::kEventLimit);
  return computeInsightLearningSnapshot(atoms, nudges, session, metrics, profile, events, now);
}

// ---- snapshot ----

InsightLearningSnapshotNotifier::InsightLearningSnapshotNotifier(ProviderContainer& container)
    : Notifier(AsyncValue<InsightLearningSnapshot>::loading()), container_(container) {
  // These three providers trigger a recomputation. The learning services are read by `refresh` but
  // not watched here, which is why `runReset` calls `refresh` itself.
  const auto again = [this] { schedule(); };
  connect(&triageResultProvider(container), &NotifierBase::changed, this, again);
  connect(&nudgeProvider(container), &NotifierBase::changed, this, again);
  connect(&sessionMemoryProvider(container), &NotifierBase::changed, this, again);
  // The first computation is queued too, so the state stays loading until the event loop runs.
  schedule();
}

// Queues one refresh for the next pass of the event loop, however many changes arrive before it;
// three changes in a row cost one computation.
void InsightLearningSnapshotNotifier::schedule() {
  if (scheduled_) return;
  scheduled_ = true;
  // Passing `this` as context drops the call if the notifier is destroyed first. The flag is
  // tested again because a direct `refresh` may have run meanwhile and cleared it, leaving nothing
  // to do.
  QTimer::singleShot(0, this, [this] {
    if (scheduled_) refresh();
  });
}

// Recomputes at once, and thereby also settles a queued refresh.
void InsightLearningSnapshotNotifier::refresh() {
  // Cleared before the work, so that a change arriving during the computation can queue another
  // one.
  scheduled_ = false;
  try {
    setState(AsyncValue<InsightLearningSnapshot>::data(readInsightLearningSnapshot(
        nudgeLearningProvider(container_).resolved(), currentAtoms(container_), nudgeProvider(container_).state(),
        sessionMemoryProvider(container_).state(), clockNowDateTime())));
  } catch (...) {
    // Whatever is thrown while reading becomes the failure state instead of escaping into the
    // event loop or the caller.
    const std::exception_ptr error = std::current_exception();
    setState(AsyncValue<InsightLearningSnapshot>::failure(error, describeError(error)));
  }
}

// ---- paused flag ----

TelemetryLearningPausedNotifier::TelemetryLearningPausedNotifier(ProviderContainer& container)
    : Notifier(AsyncValue<bool>::loading()), container_(container) {
  // Read directly in the constructor, so the loading state is replaced before the notifier is
  // handed out. It connects to nothing: later changes show only when `refresh` is called, as the
  // controller does after a pause or reset.
  refresh();
}

void TelemetryLearningPausedNotifier::refresh() {
  try {
    setState(AsyncValue<bool>::data(nudgeLearningProvider(container_).resolved().telemetry->isLearningPaused()));
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    setState(AsyncValue<bool>::failure(error, describeError(error)));
  }
}

// ---- controller ----

TelemetryControlsController::TelemetryControlsController(ProviderContainer& container) : container_(container) {}

QFuture<void> TelemetryControlsController::setLearningPaused(bool paused) { return runPause(paused).future(); }

UiTask<void> TelemetryControlsController::runPause(bool paused) {
  QFuture<void> stored = nudgeLearningProvider(container_).resolved().telemetry->setLearningPaused(paused);
  // The refresh below must come after this wait, or it could read the flag from before the change.
  co_await awaitFuture(stored, this);
  telemetryLearningPausedProvider(container_).refresh();
}

// Collects everything synchronously and returns a finished future. An exception is turned into a
// failed future, so callers handle errors in one place.
QFuture<OrderedJson> TelemetryControlsController::exportDiagnosticsPayload() {
  try {
    const NudgeLearning learning = nudgeLearningProvider(container_).resolved();
    // Read once, without following later changes.
    const SessionState session = sessionMemoryProvider(container_).state();
    const std::vector<Nudge> nudges = nudgeProvider(container_).state();
    const std::vector<ThematicAtom> atoms = currentAtoms(container_);
    const NudgeAcceptanceMetrics metrics = learning.feedback->calculateAcceptanceMetrics();
    const std::vector<NudgeOutcomeRecord> records = learning.outcomes->records();
    const UserIntentProfile profile = learning.profile->getUserProfile();

    // One object per source, under fixed keys; the telemetry service then builds the final payload
    // around it.
    OrderedJson snapshot = OrderedJson::object();
    snapshot["session"] = sessionJson(session);
    snapshot["activeNudges"] = activeNudgesJson(nudges);
    snapshot["triage"] = triageJson(atoms);
    snapshot["feedback"] = metrics.toJson();
    snapshot["outcomeMemory"] = outcomeJson(records);
    snapshot["profile"] = profile.toJson();
    return QtFuture::makeReadyFuture(learning.telemetry->buildDiagnosticsPayload(snapshot));
  } catch (...) {
    return failedFuture<OrderedJson>(std::current_exception());
  }
}

QFuture<void> TelemetryControlsController::resetLearning() { return runReset().future(); }

UiTask<void> TelemetryControlsController::runReset() {
  // The snoozes of dismissed clusters stay: a reset does not bring them back.
  LearningMemoryErase what;
  what.snoozes = false;
  QFuture<void> forgotten = eraseLearningMemory(container_, what);
  co_await awaitFuture(forgotten, this);
  // Both refreshes wait for the erase to finish. Calling the snapshot's `refresh` instead of
  // `schedule` means it is recomputed before this task completes.
  telemetryLearningPausedProvider(container_).refresh();
  insightLearningSnapshotProvider(container_).refresh();
}

// The factory passes on the container it builds for, and the notifier looks up the providers it
// watches in that same container.
const Provider<InsightLearningSnapshotNotifier> insightLearningSnapshotProvider{
    "insightLearningSnapshotProvider",
    [](ProviderContainer& c) { return std::make_unique<InsightLearningSnapshotNotifier>(c); }};
const Provider<TelemetryLearningPausedNotifier> telemetryLearningPausedProvider{
    "telemetryLearningPausedProvider",
    [](ProviderContainer& c) { return std::make_unique<TelemetryLearningPausedNotifier>(c); }};
const Provider<TelemetryControlsController> telemetryControlsControllerProvider{
    "telemetryControlsControllerProvider",
    [](ProviderContainer& c) { return std::make_unique<TelemetryControlsController>(c); }};

}  // namespace korvel
