/*
 * Loads the user's stored intent counts, interest weights and intent history into memory and
 * builds a profile from the first two. Loading happens once, on the first call that needs it;
 * later calls answer from memory and do not notice changes made in the store. Each stored value is
 * read on its own, so one that is unreadable does not cost the others. A reset clears memory at
 * once and removes the stored keys asynchronously.
 */
#include "core/insights/adaptive/user_profile_engine.h"

#include <algorithm>

#include "core/utils/logger.h"
#include "core/utils/ui_task.h"

namespace korvel {
namespace {

const QString kIntentCountsKey = QStringLiteral("profile_intent_counts");
const QString kInterestWeightsKey = QStringLiteral("profile_interest_weights");
const QString kIntentHistoryKey = QStringLiteral("profile_intent_history");
const QString kTopInterestsKey = QStringLiteral("profile_top_interests");

// Thrown for a key that is present but unusable, to set it apart from an absent one; ensureLoaded
// catches it.
struct UnreadableProfile {};

// The JSON object stored as text under `key`; nothing when the key is absent.
std::optional<OrderedJson> storedObject(const PreferenceStore& store, const QString& key) {
  if (!store.containsKey(key)) return std::nullopt;
  const std::optional<QString> text = store.getString(key);
  if (!text) throw UnreadableProfile{};
  OrderedJson decoded = parseJson(*text);
  if (decoded.is_discarded() || !decoded.is_object()) throw UnreadableProfile{};
  return decoded;
}

QStringList storedList(const PreferenceStore& store, const QString& key) {
  if (!store.containsKey(key)) return {};
  const std::optional<QStringList> list = store.getStringList(key);
  if (!list) throw UnreadableProfile{};
  return *list;
}

const QString kRemovedInOrder[] = {kIntentCountsKey, kInterestWeightsKey, kIntentHistoryKey, kTopInterestsKey};

// Waits for each removal before starting the next. The accessor is taken by value so that the
// coroutine keeps its own copy across the waits.
UiTask<void> removeKeys(QObject* context, PreferenceAccess preferences) {
  for (const QString& key : kRemovedInOrder) {
    QFuture<void> removed = preferences().remove(key);
    co_await awaitFuture(removed, context);
  }
}

}  // namespace

OrderedJson UserIntentProfile::toJson() const {
  OrderedJson counts = OrderedJson::object();
  for (const auto& [name, count] : intentCounts) counts[toStd(name)] = count;
  OrderedJson interests = OrderedJson::array();
  for (const QString& interest : topInterests) interests.push_back(toStd(interest));
  OrderedJson json = OrderedJson::object();
  json["intentCounts"] = std::move(counts);
  json["topInterests"] = std::move(interests);
  json["activeScore"] = activeScore;
  return json;
}

UserProfileEngine::UserProfileEngine(PreferenceAccess preferences) : preferences_(std::move(preferences)) {
  resetInMemory();
}

UserProfileEngine& UserProfileEngine::instance() {
  // Never deleted, so it stays usable while other statics are torn down at exit.
  static auto* engine = new UserProfileEngine();
  return *engine;
}

void UserProfileEngine::resetInMemory() {
  // The planner's "synthesizing" has no count here.
  intentCounts_.clear();
  // These names are also the only ones ensureLoaded looks up; stored counts under other names are
  // ignored.
  for (const char* intent : {"explorative", "consolidative", "maintenance"}) intentCounts_.set(QString::fromLatin1(intent), 0);
  interestWeights_.clear();
  intentHistory_.clear();
}

void UserProfileEngine::ensureLoaded() {
  if (loaded_) return;
  // Set before reading, so a value that fails is not tried and logged again on every call.
  loaded_ = true;
  const PreferenceStore& store = preferences_();
  // A stored value that cannot be read keeps its start value and is logged
  // (by its key: the value is the user's); the others are still read.
  const auto readEach = [](const QString& key, const auto& read) {
    try {
      read();
    } catch (const UnreadableProfile&) {
      logger().warning("The stored profile value " + key + " could not be read; it is left out");
    }
  };
  readEach(kIntentCountsKey, [&] {
    if (const std::optional<OrderedJson> counts = storedObject(store, kIntentCountsKey)) {
      // Loops over a copy because set changes the map inside the loop.
      for (const auto& [name, count] : std::vector(intentCounts_.begin(), intentCounts_.end())) {
        auto it = counts->find(toStd(name));
        if (it == counts->end()) continue;
        // A fraction is cut off, so 3.9 counts as 3; anything but a number leaves the count at
        // zero.
        if (it->is_number_integer()) intentCounts_.set(name, int(it->get<std::int64_t>()));
        else if (it->is_number_float()) intentCounts_.set(name, int(it->get<double>()));
      }
    }
  });
  if (store.containsKey(kInterestWeightsKey)) {
    readEach(kInterestWeightsKey, [&] {
      const std::optional<OrderedJson> weights = storedObject(store, kInterestWeightsKey);
      for (auto it = weights->begin(); it != weights->end(); ++it)
        if (it->is_number()) interestWeights_.set(fromStd(it.key()), it->get<double>());
    });
  } else {
    // Reached only when no weights are stored, not when they are unreadable. All get the same
    // weight, so their stored order decides their rank.
    readEach(kTopInterestsKey, [&] {
      const QStringList interests = storedList(store, kTopInterestsKey);
      for (const QString& interest : interests.mid(0, kMaxInterests)) interestWeights_.set(interest.toLower(), 1.0);
    });
  }
  readEach(kIntentHistoryKey, [&] { intentHistory_ = storedList(store, kIntentHistoryKey); });
}

UserIntentProfile UserProfileEngine::getUserProfile() {
  ensureLoaded();
  UserIntentProfile profile;
  int total = 0;
  for (const auto& [name, count] : intentCounts_) {
    profile.intentCounts.emplace_back(name, count);
    total += count;
  }
  std::vector<std::pair<QString, double>> interests(interestWeights_.begin(), interestWeights_.end());
  // Stable, so interests of equal weight keep the map's order.
  std::stable_sort(interests.begin(), interests.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  for (size_t i = 0; i < interests.size() && i < size_t(kMaxInterests); ++i) profile.topInterests << interests[i].first;
  // A total of 4 gives 0.4; from 10 upward the score stays at 1.
  profile.activeScore = std::clamp(total / 10.0, 0.0, 1.0);
  return profile;
}

QFuture<void> UserProfileEngine::resetLearningData() {
  // Loading first sets loaded_. Otherwise a later call could load keys whose removal is still
  // under way and bring the old data back.
  ensureLoaded();
  resetInMemory();
  return removeKeys(this, preferences_).future();
}

}  // namespace korvel
