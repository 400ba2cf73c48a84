/*
 * Keeps the list of nudges shown to the user and passes what happens to them on to the learning
 * services. A batch given to `addNudges` runs through `filterAndAppend`, which drops unreadable,
 * duplicate, snoozed and suppressed candidates, tests the survivors against the current list, then
 * appends and records them. Acting on a nudge or dismissing it finds it by id, reports the outcome
 * and removes it; a dismissal also writes the snooze mark that later batches read back. Settings
 * edits and new theme maps thin the same list. The list is replaced whole through `setState`, so
 * code that resumes after a wait must read it again.
 */
#include "core/state/insight_state.h"

#include <QSet>
#include <QFuture>

#include <algorithm>
#include <chrono>
#include <utility>

#include "core/insights/adaptive/user_profile_engine.h"
#include "core/insights/nudges/feedback_collector.h"
#include "core/insights/nudges/nudge_inertia_service.h"
#include "core/insights/nudges/nudge_outcome_memory.h"
#include "core/insights/session_memory.h"
#include "core/state/halvex_dna_settings.h"
#include "core/telemetry/korvel_telemetry.h"
#include "core/utils/clock.h"
#include "core/utils/random_text.h"
#include "core/utils/ui_task.h"

namespace korvel {

namespace {

// Milliseconds since the epoch, the unit shared by the stored snooze marks, `kSnoozeMs` and the
// creation times these are compared with.
qint64 nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clockNow().time_since_epoch()).count();
}

// The attributes common to the generated, shown, acted and dismissed events; callers add their own
// to the returned object.
OrderedJson baseAttributes(const Nudge& nudge) {
  OrderedJson attributes = OrderedJson::object();
  attributes["atom"] = nudge.atom.label;
  attributes["routineType"] = nudge.routineType;
  attributes["confidence"] = nudge.confidence;
  return attributes;
}

qint64 timeToActionMs(const Nudge& nudge) { return nowMs() - nudge.createdAt.toMSecsSinceEpoch(); }

void record(KorvelTelemetryRepository& telemetry, const QString& action, OrderedJson attributes, const Nudge& nudge,
            TelemetryLayer layer) {
  // Telemetry never fails and nothing waits for it.
  (void)telemetry.record(TelemetryEvent::create(action, std::move(attributes), nudge.id, layer));
}

// The nudge without the words `leftOut` says go: none when its theme is
// named by one, else the nudge with those words gone from its keywords.
template <typename LeftOut>
std::optional<Nudge> withoutWords(Nudge nudge, const LeftOut& leftOut) {
  // Only the nudge's own label decides whether it goes. A related theme whose label is left out
  // stays and just loses the matching keywords: with "flour" left out, the keywords "rye, flour"
  // become "rye".
  if (leftOut(nudge.atom.label)) return std::nullopt;
  const auto strip = [&](QStringList& keywords) { keywords.removeIf(leftOut); };
  strip(nudge.atom.commonKeywords);
  for (ThematicAtom& related : nudge.relatedAtoms) strip(related.commonKeywords);
  if (nudge.summaryBody) strip(nudge.summaryBody->keywords);
  return nudge;
}

}  // namespace

NudgeLearning NudgeLearning::resolved() const {
  NudgeLearning out = *this;
  if (!out.preferences) out.preferences = sharedPreferences();
  if (!out.telemetry) out.telemetry = &korvelTelemetryRepository();
  if (!out.outcomes) out.outcomes = &NudgeOutcomeMemory::instance();
  if (!out.inertia) out.inertia = &NudgeInertiaService::instance();
  if (!out.feedback) out.feedback = &NudgeFeedbackService::instance();
  if (!out.profile) out.profile = &UserProfileEngine::instance();
  if (!out.suppressed) {
    // The lambda copies the two pointers instead of referring to `out`, which is a local and would
    // be gone by the time the gate calls it. The inertia service is asked only when the outcome
    // memory does not already suppress the nudge.
    NudgeOutcomeMemory* outcomes = out.outcomes;
    NudgeInertiaService* inertia = out.inertia;
    out.suppressed = [outcomes, inertia](const Nudge& nudge) {
      return QtFuture::makeReadyFuture(outcomes->shouldSuppress(nudge) ||
                                       inertia->shouldSuppress(nudge.routineType, nudge.atom.label));
    };
  }
  return out;
}

// Holds a record with nothing filled in. The notifier's constructor resolves it, so creating this
// global reaches for none of the services.
const ValueProvider<NudgeLearning> nudgeLearningProvider{"nudgeLearningProvider", NudgeLearning{}};

NudgeNotifier::NudgeNotifier(ProviderContainer& container)
    : Notifier(std::vector<Nudge>{}), container_(container), learning_(nudgeLearningProvider(container).resolved()) {
  // Browsing themes, clips, tabs and searches passes no nudge over: only
  // acting on another nudge or dismissing one raises inertia. Opening a
  // nudge in the inbox clears its own.
  selectedInsightInboxItemProvider(container).listen(this, [this](const std::optional<InsightInboxSelection>& item) {
    // The type has to be tested first, because the id of a cluster entry is its label and not a
    // nudge id.
    if (item && item->type == InsightInboxItemType::suggestion) resetInertiaForNudgeId(item->id);
  });
  // A word newly left out leaves the nudges on screen at once, not only those
  // made after it (the routines leave it out of those). The words read at
  // start are no edit: the nudges listed then were made without them.
  HalvexDnaSettingsNotifier& settings = halvexDnaSettingsProvider(container);
  // With the insight switch off, the words in force are none. Turning it on therefore makes the
  // whole lexicon count as newly added, and turning it off adds nothing and leaves the list alone.
  const auto applying = [](const HalvexDnaSettings& s) {
    return s.applyExclusionToInsights ? s.exclusionLexicon : QStringList();
  };
  excludedSeen_ = applying(settings.state());
  settings.listen(this, [this, &settings, applying](const HalvexDnaSettings& next) {
    // The remembered words are updated before the loaded test, so changes seen during loading
    // become the baseline for later edits. If the words go from "flour" to "flour, rye", only
    // "rye" is applied below.
    const QStringList before = std::exchange(excludedSeen_, applying(next));
    if (!settings.isLoaded()) return;
    // A copy of the new settings holding just the added words, so that `leavesOutOfInsights`
    // applies its usual matching, including single words within a phrase, without testing the
    // older words again.
    HalvexDnaSettings added = next;
    added.exclusionLexicon.clear();
    for (const QString& word : excludedSeen_)
      if (!before.contains(word)) added.exclusionLexicon << word;
    if (added.exclusionLexicon.isEmpty()) return;
    std::vector<Nudge> kept;
    for (const Nudge& nudge : state())
      if (std::optional<Nudge> rest =
              withoutWords(nudge, [&](const QString& word) { return added.leavesOutOfInsights(word); }))
        kept.push_back(std::move(*rest));
    setState(std::move(kept));
  });
}

QString NudgeNotifier::snoozeKey(const QString& atomLabel) { return QStringLiteral("nudge_snooze_") + atomLabel; }

QFuture<void> NudgeNotifier::addNudges(std::vector<Nudge> candidates) {
  return filterAndAppend(std::move(candidates)).future();
}

UiTask<void> NudgeNotifier::filterAndAppend(std::vector<Nudge> candidates) {
  if (candidates.empty()) co_return;
  PreferenceStore& preferences = learning_.preferences();
  // One time for the whole batch: a snooze that runs out while a candidate is being checked still
  // holds for the candidates after it.
  const qint64 now = nowMs();

  // Ids and labels as they were when the batch began. They save needless checks but may be out of
  // date after the first wait, which is why the accepted nudges are tested again at the end.
  QSet<QString> listedIds;
  QSet<QString> listedLabels;
  for (const Nudge& nudge : state()) {
    listedIds.insert(nudge.id);
    listedLabels.insert(nudge.atom.label);
  }
  QSet<QString> acceptedIds;
  QSet<QString> acceptedLabels;
  std::vector<Nudge> accepted;
  for (Nudge& offered : candidates) {
    // A word that reads as random (a key or token the screening missed)
    // names no listed nudge and is none of its keywords: labels reach the
    // preferences and the learning memories.
    std::optional<Nudge> readable = withoutWords(std::move(offered), holdsRandomWord);
    if (!readable) continue;
    Nudge candidate = std::move(*readable);
    const QString& label = candidate.atom.label;
    if (listedIds.contains(candidate.id) || acceptedIds.contains(candidate.id)) continue;
    if (listedLabels.contains(label) || acceptedLabels.contains(label)) continue;
    // A label without a mark passes, and so does one whose mark equals the present time: the
    // snooze ends at the marked millisecond.
    if (const std::optional<qint64> mark = preferences.getInt(snoozeKey(label)); mark && *mark > now) continue;
    if (!candidate.provenance)
      candidate = candidate.copyWith({.provenance = learning_.telemetry->buildNudgeProvenance(candidate)});
    QFuture<bool> suppressed = learning_.suppressed(candidate);
    // Other work may change the list during this wait, so nothing read from `state()` before it
    // can be relied on afterwards.
    const bool refused = co_await awaitFuture(suppressed, this);
    if (refused) continue;
    // Entered only once the candidate has passed. If two candidates share a label and the first is
    // refused, the second still gets its turn; if the first is accepted, the second is dropped.
    acceptedIds.insert(candidate.id);
    acceptedLabels.insert(candidate.atom.label);
    accepted.push_back(std::move(candidate));
  }
  // Read after the waits, so a pause that begins while candidates are being checked counts for
  // this batch.
  const bool paused = learning_.telemetry->isLearningPaused();
  if (accepted.empty()) co_return;

  // Another batch may have been appended while this one waited: test each
  // accepted nudge again against the list as it is now.
  std::vector<Nudge> next = state();
  QSet<QString> currentIds;
  QSet<QString> currentLabels;
  for (const Nudge& nudge : next) {
    currentIds.insert(nudge.id);
    currentLabels.insert(nudge.atom.label);
  }
  // Holds just the nudges this call adds, so the records below do not count those listed earlier a
  // second time.
  std::vector<Nudge> appended;
  for (Nudge& nudge : accepted) {
    if (currentIds.contains(nudge.id) || currentLabels.contains(nudge.atom.label)) continue;
    currentIds.insert(nudge.id);
    currentLabels.insert(nudge.atom.label);
    // The copy into the list must come before the move, which leaves `nudge` without its contents.
    next.push_back(nudge);
    appended.push_back(std::move(nudge));
  }
  if (appended.empty()) co_return;
  setState(std::move(next));
  if (!paused) sessionMemoryProvider(container_).recordNudgesShown(appended);
  for (const Nudge& nudge : appended) {
    (void)learning_.outcomes->record(NudgeOutcomeKind::impression, nudge);
    OrderedJson generated = baseAttributes(nudge);
    generated["clipCount"] = nudge.atom.clips.size();
    generated["trigger"] = insightTriggerSourceName(nudge.provenance ? nudge.provenance->trigger
                                                                      : InsightTriggerSource::unknown);
    generated["signalCount"] = nudge.provenance ? nudge.provenance->signalList.size() : 0;
    record(*learning_.telemetry, QStringLiteral("insight_generated"), std::move(generated), nudge,
           TelemetryLayer::provenance);
    record(*learning_.telemetry, QStringLiteral("insight_shown"), baseAttributes(nudge), nudge,
           TelemetryLayer::interaction);
  }
}

QFuture<void> NudgeNotifier::actOnNudge(const QString& nudgeId) {
  // `find` returns a copy, which stays usable after the nudge has left the list.
  const std::optional<Nudge> nudge = find(nudgeId);
  if (!nudge) return QtFuture::makeReadyFuture();
  if (!learning_.telemetry->isLearningPaused()) {
    sessionMemoryProvider(container_).recordActed(nudge->atom.label);
    (void)learning_.outcomes->record(NudgeOutcomeKind::acted, *nudge);
    (void)learning_.inertia->resetInertia(nudge->routineType, nudge->atom.label);
  }
  // The event is handed to telemetry outside the pause test above, so it does not depend on that
  // branch.
  OrderedJson attributes = baseAttributes(*nudge);
  attributes["timeToActionMs"] = timeToActionMs(*nudge);
  record(*learning_.telemetry, QStringLiteral("insight_acted"), std::move(attributes), *nudge,
         TelemetryLayer::interaction);
  (void)recordInertiaForUnactedNudges(nudgeId);
  // The ignores started above work on their own copies, so shortening the list here does not
  // disturb them.
  removeId(nudgeId);
  return QtFuture::makeReadyFuture();
}

QFuture<void> NudgeNotifier::dismissNudge(const QString& nudgeId) {
  const std::optional<Nudge> nudge = find(nudgeId);
  if (!nudge) return QtFuture::makeReadyFuture();
  return dismiss(*nudge).future();
}

// Takes the nudge by value: the caller's local is gone once `dismissNudge` returns, while this
// coroutine may still be waiting.
UiTask<void> NudgeNotifier::dismiss(Nudge nudge) {
  // Read before the wait, so the pause setting at the moment of dismissal decides.
  const bool paused = learning_.telemetry->isLearningPaused();
  // The mark is the end of the snooze, not its start. Dismissed at 1,000 ms, the label gets
  // 14,401,000, and the gate refuses it until the clock reaches that value.
  QFuture<void> snoozed = learning_.preferences().setInt(snoozeKey(nudge.atom.label), nowMs() + kSnoozeMs);
  co_await awaitFuture(snoozed, this);
  if (!paused) {
    saturateEngineFatigue(nudge.atom.label);
    sessionMemoryProvider(container_).recordDismissed(nudge.atom.label);
    (void)learning_.outcomes->record(NudgeOutcomeKind::dismissed, nudge);
  }
  OrderedJson attributes = baseAttributes(nudge);
  attributes["snoozed"] = true;
  attributes["timeToActionMs"] = timeToActionMs(nudge);
  record(*learning_.telemetry, QStringLiteral("insight_dismissed"), std::move(attributes), nudge,
         TelemetryLayer::interaction);
  // The user rejected this one; the others were not passed over.
  (void)recordIgnores({nudge});
  // Removal by id works on the list as it is after the wait, so nudges appended in the meantime
  // stay.
  removeId(nudge.id);
}

void NudgeNotifier::clearAll() { setState({}); }

void NudgeNotifier::keepThemesOf(const std::vector<ThematicAtom>& themes) {
  QSet<QString> labels;
  for (const ThematicAtom& theme : themes) labels.insert(theme.label);
  // A nudge without related themes needs just its own label to be present. One about "bread"
  // related to "yeast" goes when either label is missing, and an empty map removes them all.
  const auto shown = [&](const Nudge& nudge) {
    if (!labels.contains(nudge.atom.label)) return false;
    return std::all_of(nudge.relatedAtoms.begin(), nudge.relatedAtoms.end(),
                       [&](const ThematicAtom& related) { return labels.contains(related.label); });
  };
  std::vector<Nudge> kept;
  for (const Nudge& nudge : state())
    if (shown(nudge)) kept.push_back(nudge);
  // The filter only drops entries, so an equal size means nothing went and the state can stay
  // untouched.
  if (kept.size() != state().size()) setState(std::move(kept));
}

// Without a target, the whole list gathers an ignore. The nudges are copied first because the list
// may change while the ignores are being recorded one by one.
QFuture<void> NudgeNotifier::recordInertiaForUnactedNudges(std::optional<QString> targetNudgeId) {
  std::vector<Nudge> others;
  for (const Nudge& nudge : state())
    if (!targetNudgeId || nudge.id != *targetNudgeId) others.push_back(nudge);
  return recordIgnores(std::move(others)).future();
}

UiTask<void> NudgeNotifier::recordIgnores(std::vector<Nudge> nudges) {
  for (const Nudge& nudge : nudges) {
    // Each ignore is awaited before the next one starts, so the inertia service never gets two
    // from the same call at once.
    QFuture<void> ignored = learning_.inertia->recordIgnore(nudge.routineType, nudge.atom.label);
    co_await awaitFuture(ignored, this);
  }
}

void NudgeNotifier::resetInertiaForNudgeId(const QString& nudgeId) {
  // An id no longer in the list resets nothing, since routine and label can only be taken from the
  // listed nudge.
  if (const std::optional<Nudge> nudge = find(nudgeId))
    (void)learning_.inertia->resetInertia(nudge->routineType, nudge->atom.label);
}

void NudgeNotifier::saturateEngineFatigue(const QString& atomLabel) {
  SessionMemory& session = sessionMemoryProvider(container_);
  // A label not seen yet counts as 0 and is saturated; one already at 3 or more is left as it is.
  if (session.state().nudgeFatigue.value(atomLabel, 0) < kFatigueSaturation) session.saturateFatigue(atomLabel);
}

std::optional<Nudge> NudgeNotifier::find(const QString& nudgeId) const {
  for (const Nudge& nudge : state())
    if (nudge.id == nudgeId) return nudge;
  return std::nullopt;
}

void NudgeNotifier::removeId(const QString& nudgeId) {
  // Builds a new list, as the state is replaced and not edited in place. An unknown id sets an
  // unchanged copy.
  std::vector<Nudge> next;
  for (const Nudge& nudge : state())
    if (nudge.id != nudgeId) next.push_back(nudge);
  setState(std::move(next));
}

// This factory passes the container on because the notifier looks up other providers through it;
// the four below need nothing from theirs.
const Provider<NudgeNotifier> nudgeProvider{"nudgeProvider",
                                            [](ProviderContainer& c) { return std::make_unique<NudgeNotifier>(c); }};
const Provider<NudgeVisibilityNotifier> nudgeVisibilityProvider{
    "nudgeVisibilityProvider", [](ProviderContainer&) { return std::make_unique<NudgeVisibilityNotifier>(); }};
const Provider<InsightInboxQueryNotifier> insightInboxQueryProvider{
    "insightInboxQueryProvider", [](ProviderContainer&) { return std::make_unique<InsightInboxQueryNotifier>(); }};
const Provider<InsightInboxTabNotifier> insightInboxTabProvider{
    "insightInboxTabProvider", [](ProviderContainer&) { return std::make_unique<InsightInboxTabNotifier>(); }};
const Provider<SelectedInsightInboxItemNotifier> selectedInsightInboxItemProvider{
    "selectedInsightInboxItemProvider",
    [](ProviderContainer&) { return std::make_unique<SelectedInsightInboxItemNotifier>(); }};

}  // namespace korvel
