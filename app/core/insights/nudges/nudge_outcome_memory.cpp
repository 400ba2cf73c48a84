/*
 * Counts outcomes per label, routine and trigger key and derives a confidence weight and a
 * suppression verdict from the counts. Each nudge is reduced to its key by triggerForNudge and
 * keyFor; peek looks the record up, and record replaces it with an updated copy, saves the whole
 * map and then reports to telemetry. Records are values, so a caller's copy does not change with
 * later outcomes. The map is filled from the preference store on first use, and peek never adds to
 * it.
 */
#include "core/insights/nudges/nudge_outcome_memory.h"

#include <QFuture>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/insights/nudges/learning_keys.h"
#include "core/models/nudge.h"
#include "core/telemetry/korvel_telemetry.h"
#include "core/utils/clock.h"
#include "core/utils/iso_time.h"
#include "core/utils/random_text.h"
#include "core/utils/ui_task.h"

namespace korvel {
namespace {

// Absent and null members take the fallback, but a wrong type throws, which makes ensureLoaded
// discard the whole memory.
QString textOr(const OrderedJson& json, const char* key, const QString& fallback) {
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return fallback;
  if (!it->is_string()) throw std::invalid_argument(std::string("outcome record: ") + key + " is not a string");
  return fromStd(it->get<std::string>());
}

// Same rule as textOr, with 0 as the fallback. A fractional number is cut off, so 2.7 counts as 2.
int countOf(const OrderedJson& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return 0;
  if (!it->is_number()) throw std::invalid_argument(std::string("outcome record: ") + key + " is not a number");
  return it->is_number_integer() ? int(it->get<std::int64_t>()) : int(it->get<double>());
}

// Outlives the call that starts it, so the attributes and the record are held by value. The
// caller's future yields the record after both the save and the telemetry write have been awaited.
UiTask<NudgeOutcomeRecord> saveThenReport(QObject* context, QFuture<void> saved, KorvelTelemetryRepository& telemetry,
                                          OrderedJson attributes, QString nudgeId, NudgeOutcomeRecord updated) {
  co_await awaitFuture(saved, context);
  const TelemetryEvent event =
      TelemetryEvent::learning(QStringLiteral("nudge_outcome_recorded"), std::move(attributes), nudgeId);
  QFuture<void> reported = telemetry.record(event);
  co_await awaitFuture(reported, context);
  co_return updated;
}

}  // namespace

QString nudgeOutcomeKindName(NudgeOutcomeKind kind) {
  switch (kind) {
    case NudgeOutcomeKind::impression: return QStringLiteral("impression");
    case NudgeOutcomeKind::acted: return QStringLiteral("acted");
    case NudgeOutcomeKind::dismissed: return QStringLiteral("dismissed");
    case NudgeOutcomeKind::explicitUp: return QStringLiteral("explicitUp");
    case NudgeOutcomeKind::explicitDown: return QStringLiteral("explicitDown");
  }
  // Reached just for a value outside the enumerators. Without a default label, compilers can warn
  // when a new kind is not handled above.
  return QString();
}

NudgeOutcomeRecord NudgeOutcomeRecord::empty(const QString& atomLabel, const QString& key, const QDateTime& time,
                                             const QString& routineType, const QString& trigger) {
  NudgeOutcomeRecord record;
  record.key = key;
  record.atomLabel = atomLabel;
  record.routineType = routineType;
  record.trigger = trigger;
  record.lastSeenAt = time;
  return record;
}

NudgeOutcomeRecord NudgeOutcomeRecord::record(NudgeOutcomeKind kind, const QDateTime& time) const {
  NudgeOutcomeRecord next = *this;
  switch (kind) {
    case NudgeOutcomeKind::impression: ++next.impressions; break;
    case NudgeOutcomeKind::acted: ++next.actedCount; break;
    case NudgeOutcomeKind::dismissed: ++next.dismissedCount; break;
    case NudgeOutcomeKind::explicitUp: ++next.explicitUpCount; break;
    case NudgeOutcomeKind::explicitDown: ++next.explicitDownCount; break;
  }
  next.lastSeenAt = time;
  return next;
}

// Balances weighted answers for and against; impressions play no part. Three dismissals give
// negative = 4.2, strength = 4.2 / 6 = 0.7 and a weight of 1 - 0.55 * 0.7 = 0.615. One thumbs-up
// gives strength 0.25 and 1.1375.
double NudgeOutcomeRecord::usefulnessWeight() const {
  const double positive = 1.2 * actedCount + 1.5 * explicitUpCount;
  const double negative = 1.4 * dismissedCount + 1.6 * explicitDownCount;
  const double total = positive + negative;
  // Without any answers the division below would be 0 / 0, so the weight stays neutral.
  if (!(total > 0)) return 1.0;
  // Few answers move the weight little; the full swing of 0.55 needs a weighted total of 6, for
  // example four thumbs-ups.
  const double strength = std::clamp(total / 6.0, 0.0, 1.0);
  return std::clamp(1.0 + 0.55 * strength * (positive - negative) / total, 0.25, 1.55);
}

bool NudgeOutcomeRecord::shouldSuppress() const {
  const int positive = actedCount + explicitUpCount;
  const int negative = dismissedCount + explicitDownCount;
  if (positive >= 1) return false;  // one follow or thumbs-up lifts suppression for good
  if (negative >= 3) return true;
  // Two negative answers suffice once the nudge was shown four times: with two dismissals and
  // three impressions it still appears, and the fourth impression suppresses it.
  return impressions >= 4 && negative >= 2;
}

// The member names must match those in fromJson, which reads a renamed one as absent and falls
// back to its default without an error.
OrderedJson NudgeOutcomeRecord::toJson() const {
  OrderedJson json = OrderedJson::object();
  json["key"] = toStd(key);
  json["atomLabel"] = toStd(atomLabel);
  json["routineType"] = toStd(routineType);
  json["trigger"] = toStd(trigger);
  json["impressions"] = impressions;
  json["actedCount"] = actedCount;
  json["dismissedCount"] = dismissedCount;
  json["explicitUpCount"] = explicitUpCount;
  json["explicitDownCount"] = explicitDownCount;
  json["lastSeenAt"] = toStd(formatIsoLocal(lastSeenAt));
  return json;
}

NudgeOutcomeRecord NudgeOutcomeRecord::fromJson(const OrderedJson& json) {
  if (!json.is_object()) throw std::invalid_argument("outcome record: not an object");
  NudgeOutcomeRecord record;
  record.key = textOr(json, "key", QString());
  record.atomLabel = textOr(json, "atomLabel", QString());
  record.routineType = textOr(json, "routineType", QStringLiteral("unknown"));
  record.trigger = textOr(json, "trigger", QStringLiteral("unknown"));
  record.impressions = countOf(json, "impressions");
  record.actedCount = countOf(json, "actedCount");
  record.dismissedCount = countOf(json, "dismissedCount");
  record.explicitUpCount = countOf(json, "explicitUpCount");
  record.explicitDownCount = countOf(json, "explicitDownCount");
  record.lastSeenAt = parseIsoDateTime(textOr(json, "lastSeenAt", QString()));
  // A missing or unreadable time does not reject the record; it becomes the epoch, which places
  // the record behind more recent ones in records().
  if (!record.lastSeenAt.isValid()) record.lastSeenAt = QDateTime::fromMSecsSinceEpoch(0, Qt::LocalTime);
  return record;
}

NudgeOutcomeMemory::NudgeOutcomeMemory(PreferenceAccess preferences, KorvelTelemetryRepository& telemetry)
    : preferences_(std::move(preferences)), telemetry_(telemetry) {}

NudgeOutcomeMemory& NudgeOutcomeMemory::instance() {
  static auto* memory = new NudgeOutcomeMemory(sharedPreferences(), korvelTelemetryRepository());
  return *memory;
}

// The order of the parts is part of the stored format: changing it, or the normalizing, would
// leave saved records unfound. "Deep  Work", "Focus" and "Temporal" give "deep
// work::focus::temporal".
QString NudgeOutcomeMemory::keyFor(const QString& atomLabel, const QString& routineType, const QString& trigger) {
  return normalizedKeyPart(atomLabel) + QStringLiteral("::") + normalizedKeyPart(routineType) + QStringLiteral("::") +
         normalizedKeyPart(trigger);
}

// The result becomes part of the key, so a changed rule here starts new records for the nudges
// concerned. Words are matched anywhere in the lower-cased routine type, and "temporal" is tested
// first: "TemporalCluster" gives "temporal", not "routine". A type matching none of them uses the
// nudge's own trigger label.
QString NudgeOutcomeMemory::triggerForNudge(const Nudge& nudge) {
  if (nudge.provenance) return insightTriggerSourceName(nudge.provenance->trigger);
  const QString type = nudge.routineType.toLower();
  if (type.contains(QLatin1String("temporal"))) return QStringLiteral("temporal");
  for (const char* word : {"planner", "pivot", "summarizer", "tag", "cluster"})
    if (type.contains(QLatin1String(word))) return QStringLiteral("routine");
  return nudge.triggerLabel;
}

void NudgeOutcomeMemory::ensureLoaded() {
  if (loaded_) return;
  // Set before parsing, so a failed load is not repeated on each call.
  loaded_ = true;
  const QString key = QString::fromLatin1(kStorageKey);
  PreferenceStore& store = preferences_();
  if (!store.containsKey(key)) return;
  try {
    const std::optional<QString> text = store.getString(key);
    if (!text) throw std::invalid_argument("outcome memory: not a string");
    const OrderedJson decoded = parseJson(*text);
    if (decoded.is_discarded() || !decoded.is_object()) throw std::invalid_argument("outcome memory: not an object");
    for (auto it = decoded.begin(); it != decoded.end(); ++it) {
      // An entry that is no object is merely skipped, whereas an object with a member of the wrong
      // type throws and empties the memory.
      if (!it->is_object()) continue;
      // Parsed before the name is checked, so a malformed record drops the others even if its own
      // name would be forgotten.
      NudgeOutcomeRecord record = NudgeOutcomeRecord::fromJson(*it);
      const QString name = fromStd(it.key());
      // A theme named by a word that reads as random (a key or token stored
      // before such words were left out) is forgotten.
      if (holdsRandomWord(name)) continue;
      // The map name is the key used for lookups; a record stored without its own takes it over.
      if (record.key.isEmpty()) record.key = name;
      records_.set(name, std::move(record));
    }
  } catch (const std::exception&) {
    // One unreadable record drops them all; the next outcome rewrites the key.
    records_.clear();
  }
}

QFuture<void> NudgeOutcomeMemory::save() {
  OrderedJson object = OrderedJson::object();
  for (const auto& [key, record] : records_) object[toStd(key)] = record.toJson();
  return preferences_().setString(QString::fromLatin1(kStorageKey), dumpJson(object));
}

// Builds trigger and key exactly as record does; the two must stay alike, or recorded outcomes
// would not be found here.
NudgeOutcomeRecord NudgeOutcomeMemory::peek(const Nudge& nudge) {
  ensureLoaded();
  const QString trigger = triggerForNudge(nudge);
  const QString key = keyFor(nudge.atom.label, nudge.routineType, trigger);
  if (const NudgeOutcomeRecord* stored = records_.find(key)) return *stored;
  return NudgeOutcomeRecord::empty(nudge.atom.label, key, clockNowDateTime(), nudge.routineType, trigger);
}

QFuture<NudgeOutcomeRecord> NudgeOutcomeMemory::record(NudgeOutcomeKind kind, const Nudge& nudge) {
  if (telemetry_.isLearningPaused()) return QtFuture::makeReadyFuture(peek(nudge));
  ensureLoaded();
  const QDateTime now = clockNowDateTime();
  const QString trigger = triggerForNudge(nudge);
  const QString key = keyFor(nudge.atom.label, nudge.routineType, trigger);
  const NudgeOutcomeRecord* stored = records_.find(key);
  const NudgeOutcomeRecord base =
      stored ? *stored : NudgeOutcomeRecord::empty(nudge.atom.label, key, now, nudge.routineType, trigger);
  // The stored record is copied and replaced rather than changed in place. The map is updated
  // before saving, so a peek right after this call already sees the outcome, even if the save
  // fails.
  const NudgeOutcomeRecord updated = base.record(kind, now);
  records_.set(key, updated);

  // As in the inertia service, an exception thrown by the save is passed on through the returned
  // future.
  QFuture<void> saved;
  try {
    saved = save();
  } catch (...) {
    saved = failedFuture<void>(std::current_exception());
  }
  // Weight and verdict are taken from the updated record, so telemetry shows the state after this
  // outcome.
  OrderedJson attributes{{"atom", toStd(nudge.atom.label)},
                         {"routineType", toStd(nudge.routineType)},
                         {"trigger", toStd(trigger)},
                         {"outcome", toStd(nudgeOutcomeKindName(kind))},
                         {"usefulnessWeight", updated.usefulnessWeight()},
                         {"shouldSuppress", updated.shouldSuppress()}};
  return saveThenReport(this, saved, telemetry_, std::move(attributes), nudge.id, updated).future();
}

// Asking does not count as an impression; callers report that through record. An unknown nudge has
// zero counts and is not suppressed.
bool NudgeOutcomeMemory::shouldSuppress(const Nudge& nudge) { return peek(nudge).shouldSuppress(); }

double NudgeOutcomeMemory::usefulnessWeightFor(const Nudge& nudge) { return peek(nudge).usefulnessWeight(); }

std::vector<NudgeOutcomeRecord> NudgeOutcomeMemory::records() {
  ensureLoaded();
  std::vector<NudgeOutcomeRecord> sorted;
  for (const auto& [key, record] : records_) sorted.push_back(record);
  // The sort is stable, so records with equal times keep their order in the map.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const NudgeOutcomeRecord& a, const NudgeOutcomeRecord& b) { return a.lastSeenAt > b.lastSeenAt; });
  return sorted;
}

// Does not check for paused learning, so a reset works then too. Loading first sets loaded_, which
// keeps later calls from reading the old records again.
QFuture<void> NudgeOutcomeMemory::resetLearningData() {
  ensureLoaded();
  records_.clear();
  return preferences_().remove(QString::fromLatin1(kStorageKey));
}

}  // namespace korvel
