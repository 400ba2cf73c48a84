/*
 * Counts the up and down votes on nudges and learns weights from them, one for a topic and one for
 * each routine on that topic. Stored values are loaded on first use and live in memory from then
 * on. A vote changes memory at once, and the counts, votes and weights are then saved before a
 * telemetry event is recorded. Readers therefore see a new vote before its writes have finished.
 */
#include "core/insights/nudges/feedback_collector.h"

#include <QFuture>

#include <algorithm>

#include "core/insights/nudges/learning_keys.h"
#include "core/telemetry/korvel_telemetry.h"
#include "core/utils/clock.h"
#include "core/utils/iso_time.h"
#include "core/utils/logger.h"
#include "core/utils/ui_task.h"

namespace korvel {
namespace {

const QString kAllRoutines = QStringLiteral("all");

// Thrown and caught within loading, so that each unreadable form of the stored state leads to the
// same reset.
struct UnreadableState {};

// Runs strictly in order: counts and votes, then weights, then the telemetry event. The texts are
// passed by value because the coroutine outlives its caller, and a vote that arrives meanwhile
// cannot change them. The telemetry repository is held by reference and must outlive the whole
// sequence.
UiTask<void> saveAllThenReport(QObject* context, PreferenceAccess preferences, QString stateText, QString weightsText,
                               KorvelTelemetryRepository& telemetry, TelemetryEvent event) {
  QFuture<void> stateSaved = preferences().setString(QString::fromLatin1(NudgeFeedbackService::kStateKey), stateText);
  co_await awaitFuture(stateSaved, context);
  QFuture<void> weightsSaved =
      preferences().setString(QString::fromLatin1(NudgeFeedbackService::kWeightsKey), weightsText);
  co_await awaitFuture(weightsSaved, context);
  // The event is stamped after both saves, so its time is that of the report, not that of the
  // vote.
  event.timestamp = clockNow();
  QFuture<void> reported = telemetry.record(event);
  co_await awaitFuture(reported, context);
}

UiTask<void> removeBoth(QObject* context, PreferenceAccess preferences) {
  QFuture<void> stateRemoved = preferences().remove(QString::fromLatin1(NudgeFeedbackService::kStateKey));
  co_await awaitFuture(stateRemoved, context);
  QFuture<void> weightsRemoved = preferences().remove(QString::fromLatin1(NudgeFeedbackService::kWeightsKey));
  co_await awaitFuture(weightsRemoved, context);
}

// A missing key reads as 0, but a value of another type, such as "3" or 3.0, throws and makes the
// caller reset the whole state.
int storedTotal(const OrderedJson& state, const char* key) {
  auto it = state.find(key);
  if (it == state.end()) return 0;
  if (!it->is_number_integer()) throw UnreadableState{};
  return int(it->get<std::int64_t>());
}

}  // namespace

QString nudgeFeedbackTypeName(NudgeFeedbackType type) {
  return type == NudgeFeedbackType::thumbsUp ? QStringLiteral("up") : QStringLiteral("down");
}

OrderedJson NudgeFeedbackRecord::toJson() const {
  OrderedJson json = OrderedJson::object();
  json["nudgeId"] = toStd(nudgeId);
  json["atomLabel"] = toStd(atomLabel);
  json["routineType"] = toStd(routineType);
  json["type"] = toStd(nudgeFeedbackTypeName(type));
  json["timestamp"] = toStd(formatIsoLocal(timestamp));
  return json;
}

OrderedJson NudgeAcceptanceMetrics::toJson() const {
  OrderedJson json = OrderedJson::object();
  json["totalFeedbacks"] = totalFeedbacks;
  json["thumbsUp"] = thumbsUp;
  json["thumbsDown"] = thumbsDown;
  json["acceptanceRate"] = acceptanceRate;
  return json;
}

NudgeFeedbackService::NudgeFeedbackService(PreferenceAccess preferences, KorvelTelemetryRepository& telemetry)
    : preferences_(std::move(preferences)), telemetry_(telemetry) {}

// The instance is created on the first call and not deleted, so it is still there for code that
// runs during static destruction.
NudgeFeedbackService& NudgeFeedbackService::instance() {
  static auto* service = new NudgeFeedbackService(sharedPreferences(), korvelTelemetryRepository());
  return *service;
}

// The part is a routine type or "all", so both kinds of weight share one map: the topic "music"
// can have music::pivot beside music::all.
QString NudgeFeedbackService::weightKey(const QString& atomLabel, const QString& part) {
  return trimmedLowerKeyPart(atomLabel) + QStringLiteral("::") + trimmedLowerKeyPart(part);
}

void NudgeFeedbackService::ensureLoaded() {
  if (loaded_) return;
  // Set before reading, so unreadable data is not parsed again on each later call.
  loaded_ = true;
  PreferenceStore& store = preferences_();
  const QString stateKey = QString::fromLatin1(kStateKey);
  if (store.containsKey(stateKey)) {
    try {
      const OrderedJson state = parseJson(store.getString(stateKey).value_or(QString()));
      if (state.is_discarded() || !state.is_object()) throw UnreadableState{};
      // A negative stored count is raised to 0.
      totalUp_ = std::max(0, storedTotal(state, "totalUp"));
      totalDown_ = std::max(0, storedTotal(state, "totalDown"));
      auto records = state.find("records");
      if (records != state.end() && records->is_object()) {
        for (auto it = records->begin(); it != records->end(); ++it)
          if (it->is_object()) ratings_[it.key()] = *it;
      }
    } catch (const UnreadableState&) {
      logger().warning(QStringLiteral("The stored nudge feedback could not be read; its counts start again from zero"));
      // Fields may already be filled when the exception comes: with a good totalUp and a bad
      // totalDown, the first was taken over before the throw. All three are reset so that no
      // half-read state remains.
      totalUp_ = 0;
      totalDown_ = 0;
      ratings_ = OrderedJson::object();
    }
  }
  // The weights are stored under their own key and read separately, so an unreadable state does
  // not cost them. An entry that is not a number is skipped and the others are kept.
  const QString weightsKey = QString::fromLatin1(kWeightsKey);
  if (store.containsKey(weightsKey)) {
    const OrderedJson weights = parseJson(store.getString(weightsKey).value_or(QString()));
    if (!weights.is_discarded() && weights.is_object()) {
      for (auto it = weights.begin(); it != weights.end(); ++it)
        if (it->is_number()) weights_.set(fromStd(it.key()), it->get<double>());
    } else {
      logger().warning(QStringLiteral("The stored nudge topic weights could not be read; they start again from 1"));
    }
  }
}

QFuture<void> NudgeFeedbackService::recordFeedback(const QString& atomLabel, const QString& nudgeId,
                                                   const QString& routineType, NudgeFeedbackType type) {
  // While learning is paused a vote changes no count or weight, writes nothing and sends no event;
  // the caller gets a finished future.
  if (telemetry_.isLearningPaused()) return QtFuture::makeReadyFuture();
  ensureLoaded();
  const QDateTime now = clockNowDateTime();
  const std::string id = toStd(nudgeId);

  // A new vote on the same nudge takes the old one back first.
  if (auto previous = ratings_.find(id); previous != ratings_.end()) {
    // With 5 up and 2 down, changing an up vote to down gives 4 and 3, and repeating the up vote
    // leaves 5 and 2. A stored record without a type matches neither branch and takes nothing
    // back.
    const OrderedJson previousType = previous->value("type", OrderedJson());
    if (previousType == "up") totalUp_ = std::max(0, totalUp_ - 1);
    if (previousType == "down") totalDown_ = std::max(0, totalDown_ - 1);
  }
  ratings_[id] = NudgeFeedbackRecord{nudgeId, atomLabel, routineType, type, now}.toJson();
  const bool up = type == NudgeFeedbackType::thumbsUp;
  if (up) {
    ++totalUp_;
  } else {
    ++totalDown_;
  }

  // One vote moves two weights: this routine's on the topic and the topic's across routines. A key
  // without a weight starts from 1.0, so the first vote sets it to the factor itself, held within
  // the limits.
  const QString routineKey = weightKey(atomLabel, routineType);
  const QString topicKey = weightKey(atomLabel, kAllRoutines);
  const double factor = up ? kUpFactor : kDownFactor;
  const double routineWeight = std::clamp(weights_.value(routineKey, 1.0) * factor, kMinWeight, kMaxWeight);
  const double topicWeight = std::clamp(weights_.value(topicKey, 1.0) * factor, kMinWeight, kMaxWeight);
  logger().info(QStringLiteral("NudgeFeedback: \"") + atomLabel + QStringLiteral("\" [") + routineType +
                (up ? QStringLiteral("] upvoted. Weights: routine=") : QStringLiteral("] downvoted. Weights: routine=")) +
                QString::number(routineWeight, 'f', 2) + QStringLiteral(", topic=") +
                QString::number(topicWeight, 'f', 2));
  weights_.set(routineKey, routineWeight);
  weights_.set(topicKey, topicWeight);

  // Each save writes the complete state, not just the change, so a later vote's texts also contain
  // the earlier ones.
  OrderedJson state = OrderedJson::object();
  state["totalUp"] = totalUp_;
  state["totalDown"] = totalDown_;
  state["records"] = ratings_;
  OrderedJson weights = OrderedJson::object();
  for (const auto& [key, weight] : weights_) weights[toStd(key)] = weight;

  const TelemetryEvent event = TelemetryEvent::learning(QStringLiteral("nudge_feedback_recorded"),
                                                        OrderedJson{{"atom", toStd(atomLabel)},
                                                                    {"routineType", toStd(routineType)},
                                                                    {"feedback", toStd(nudgeFeedbackTypeName(type))},
                                                                    {"routineWeight", routineWeight},
                                                                    {"topicWeight", topicWeight},
                                                                    {"totalUp", totalUp_},
                                                                    {"totalDown", totalDown_}},
                                                        nudgeId);
  return saveAllThenReport(this, preferences_, dumpJson(state), dumpJson(weights), telemetry_, event).future();
}

// The most specific weight wins: topic with routine, then the topic alone, then a neutral 1.0. The
// two weights are never multiplied together, and a blank routine type goes straight to the topic's
// weight.
double NudgeFeedbackService::getTopicWeight(const QString& atomLabel, const QString& routineType) {
  ensureLoaded();
  if (!routineType.trimmed().isEmpty()) {
    if (const double* weight = weights_.find(weightKey(atomLabel, routineType))) return *weight;
  }
  if (const double* weight = weights_.find(weightKey(atomLabel, kAllRoutines))) return *weight;
  return 1.0;
}

NudgeAcceptanceMetrics NudgeFeedbackService::calculateAcceptanceMetrics() {
  ensureLoaded();
  NudgeAcceptanceMetrics metrics;
  metrics.thumbsUp = totalUp_;
  metrics.thumbsDown = totalDown_;
  metrics.totalFeedbacks = totalUp_ + totalDown_;
  // The rate is a percentage, so 3 up and 1 down give 75. Without votes it is 0, which avoids
  // dividing by zero.
  metrics.acceptanceRate = metrics.totalFeedbacks == 0 ? 0.0 : double(totalUp_) / metrics.totalFeedbacks * 100.0;
  return metrics;
}

QFuture<void> NudgeFeedbackService::resetLearningData() {
  // Loading first marks the service as loaded; otherwise a call made before the removals finish
  // could bring the old values back from the store.
  ensureLoaded();
  ratings_ = OrderedJson::object();
  weights_.clear();
  totalUp_ = 0;
  totalDown_ = 0;
  return removeBoth(this, preferences_).future();
}

}  // namespace korvel
