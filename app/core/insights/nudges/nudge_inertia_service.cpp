/*
 * Keeps a score and the time of its last rise for each routine and topic key, in two maps that are
 * loaded lazily and saved together under two preference keys. Wear-off is worked out at reading
 * time from that pair, so the stored score stays raw until the next ignore folds the lost days in.
 * The suppression test and the confidence multiplier both start from the same worn-off score.
 * While learning is paused, ignores and single resets leave everything as it was.
 */
#include "core/insights/nudges/nudge_inertia_service.h"

#include <QFuture>

#include <algorithm>

#include "core/insights/nudges/learning_keys.h"
#include "core/telemetry/korvel_telemetry.h"
#include "core/utils/clock.h"
#include "core/utils/random_text.h"
#include "core/utils/ui_task.h"

namespace korvel {
namespace {

// Runs on after recordIgnore has returned, hence the event is taken by value. Its timestamp is set
// after the save, so it tells when the ignore was reported.
UiTask<void> saveThenReport(QObject* context, QFuture<void> saved, KorvelTelemetryRepository& telemetry,
                            TelemetryEvent event) {
  co_await awaitFuture(saved, context);
  event.timestamp = clockNow();
  QFuture<void> reported = telemetry.record(event);
  co_await awaitFuture(reported, context);
}

qint64 nowMs() { return std::chrono::duration_cast<std::chrono::milliseconds>(clockNow().time_since_epoch()).count(); }

}  // namespace

NudgeInertiaService::NudgeInertiaService(PreferenceAccess preferences, KorvelTelemetryRepository& telemetry)
    : preferences_(std::move(preferences)), telemetry_(telemetry) {}

// Created on the heap and never deleted, so no destructor runs at program exit while other code
// may still hold the reference.
NudgeInertiaService& NudgeInertiaService::instance() {
  static auto* service = new NudgeInertiaService(sharedPreferences(), korvelTelemetryRepository());
  return *service;
}

// The routine comes first here, while the outcome memory puts the label first: "Focus " and "Deep
// Work" give "focus::deep work".
QString NudgeInertiaService::inertiaKey(const QString& routineType, const QString& atomLabel) {
  return normalizedKeyPart(routineType) + QStringLiteral("::") + normalizedKeyPart(atomLabel);
}

void NudgeInertiaService::ensureLoaded() {
  if (loaded_) return;
  // Set before reading, so unreadable data is not tried again; the scores then start empty and the
  // next save overwrites them.
  loaded_ = true;
  const QString key = QString::fromLatin1(kScoresKey);
  PreferenceStore& store = preferences_();
  if (!store.containsKey(key)) return;
  const OrderedJson decoded = parseJson(store.getString(key).value_or(QString()));
  if (decoded.is_discarded() || !decoded.is_object()) return;
  for (auto it = decoded.begin(); it != decoded.end(); ++it) {
    if (!it->is_number()) {
      scores_.clear();  // one unreadable score drops them all
      return;
    }
    // A theme named by a word that reads as random is forgotten.
    if (!holdsRandomWord(fromStd(it.key()))) scores_.set(fromStd(it.key()), it->get<double>());
  }
  // A score without its time (stored before scores wore off) starts wearing off now.
  const qint64 now = nowMs();
  // Times are read leniently: a missing or non-numeric one costs no score. The loop goes over the
  // scores, so a time whose score was dropped above is dropped as well.
  const OrderedJson times = parseJson(store.getString(QString::fromLatin1(kRaisedAtKey)).value_or(QString()));
  for (const auto& [key, score] : scores_) {
    const std::string name = toStd(key);
    const bool timed = times.is_object() && times.contains(name) && times[name].is_number();
    raisedAt_.set(key, timed ? times[name].get<qint64>() : now);
  }
}

double NudgeInertiaService::decayed(const QString& key) const {
  const double score = scores_.value(key, 0.0);
  if (score <= 0) return score;
  const qint64 step = std::chrono::duration_cast<std::chrono::milliseconds>(kDecayStep).count();
  // A clock set back, or a key without a time, gives no elapsed time rather than a rising score.
  const qint64 elapsed = std::max<qint64>(0, nowMs() - raisedAt_.value(key, nowMs()));
  // The integer division counts whole days: a score of 5 raised 49 hours ago loses 49 / 24 = 2
  // points and reads 3.
  return std::max(0.0, score - double(elapsed / step));
}

QFuture<void> NudgeInertiaService::save() {
  OrderedJson object = OrderedJson::object();
  // Scores go out undecayed beside their rise times; storing the worn-off value with the old time
  // would subtract the same days twice after loading.
  for (const auto& [key, score] : scores_) object[toStd(key)] = score;
  OrderedJson times = OrderedJson::object();
  for (const auto& [key, at] : raisedAt_) times[toStd(key)] = at;
  PreferenceStore& store = preferences_();
  QFuture<void> timesSaved = store.setString(QString::fromLatin1(kRaisedAtKey), dumpJson(times));
  Q_UNUSED(timesSaved);  // the store writes in order: the scores' future finishes after it
  return store.setString(QString::fromLatin1(kScoresKey), dumpJson(object));
}

double NudgeInertiaService::getInertiaScore(const QString& routineType, const QString& atomLabel) {
  ensureLoaded();
  return decayed(inertiaKey(routineType, atomLabel));
}

bool NudgeInertiaService::shouldSuppress(const QString& routineType, const QString& atomLabel) {
  return getInertiaScore(routineType, atomLabel) >= kSuppressAt;
}

double NudgeInertiaService::getDowngradeMultiplier(const QString& routineType, const QString& atomLabel) {
  const double score = getInertiaScore(routineType, atomLabel);
  if (score >= kSuppressAt) return 0.0;
  // Falls in a straight line from 0.5 at 3 towards 0 at 5, so 4.5 gives 0.5 / 2 * 0.5 = 0.125.
  // Just below 3 there is no reduction, which makes 3 a step.
  if (score >= kDowngradeFrom) return std::clamp((kSuppressAt - score) / 2.0 * 0.5, 0.0, 1.0);
  return 1.0;
}

QFuture<void> NudgeInertiaService::recordIgnore(const QString& routineType, const QString& atomLabel) {
  if (telemetry_.isLearningPaused()) return QtFuture::makeReadyFuture();
  ensureLoaded();
  const QString key = inertiaKey(routineType, atomLabel);
  // The wear-off is folded in before the new point: a stored 5 after two days becomes 3 + 1 = 4.
  // The time must move along with it in the next steps, or those two days would count again.
  const double score = decayed(key) + 1.0;
  scores_.set(key, score);
  raisedAt_.set(key, nowMs());
  // An exception thrown while saving becomes a failed future, so callers meet errors in one place.
  // The raised score stays in memory either way.
  QFuture<void> saved;
  try {
    saved = save();
  } catch (...) {
    saved = failedFuture<void>(std::current_exception());
  }
  const TelemetryEvent event = TelemetryEvent::learning(QStringLiteral("nudge_inertia_increased"),
                                                        OrderedJson{{"nudgeType", toStd(routineType)},
                                                                    {"contextCluster", toStd(atomLabel)},
                                                                    {"inertiaScore", score},
                                                                    {"suppressed", score >= kSuppressAt}},
                                                        key);
  return saveThenReport(this, saved, telemetry_, event).future();
}

QFuture<void> NudgeInertiaService::resetInertia(const QString& routineType, const QString& atomLabel) {
  if (telemetry_.isLearningPaused()) return QtFuture::makeReadyFuture();
  ensureLoaded();
  const QString key = inertiaKey(routineType, atomLabel);
  if (!scores_.contains(key)) return QtFuture::makeReadyFuture();
  // The rise time may stay behind: decayed returns a zero score before looking at it, and the next
  // ignore overwrites it.
  scores_.set(key, 0.0);
  return save();
}

QFuture<void> NudgeInertiaService::resetAll() {
  // Marked as loaded without reading, so that a later ensureLoaded cannot bring stored scores
  // back.
  loaded_ = true;
  scores_.clear();
  raisedAt_.clear();
  PreferenceStore& store = preferences_();
  QFuture<void> timesRemoved = store.remove(QString::fromLatin1(kRaisedAtKey));
  Q_UNUSED(timesRemoved);
  return store.remove(QString::fromLatin1(kScoresKey));
}

}  // namespace korvel
