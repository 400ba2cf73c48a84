/*
 * Holds the state of one session in memory and mirrors part of it into the preferences, so that a
 * restart within the lifetime picks the session up again. Each change copies the current state,
 * edits the copy and publishes it, which sets the new state and, for the stored fields, saves it.
 * Running bridges and the last discovery keywords live in memory only. Keys and labels pass a
 * filter for random-looking words both when they are recorded and when they are loaded.
 */
#include "core/insights/session_memory.h"

#include <optional>

#include "core/models/nudge.h"
#include "core/utils/logger.h"
#include "core/utils/random_text.h"

namespace korvel {
namespace {

// A key or label that holds a word that reads as random (a key, a token) is
// never kept: it would be stored in the preferences as it is.
bool isKeptOut(const QString& keyOrLabel) { return holdsRandomWord(keyOrLabel); }

const QString kExpiresAtKey = QStringLiteral("session_memory_expires_at");
const QString kStartedAtKey = QStringLiteral("session_memory_started_at");
const QString kFatigueKey = QStringLiteral("session_memory_nudge_fatigue");
const QString kExploredKey = QStringLiteral("session_memory_explored_atom_keys");
const QString kSessionIntentHistoryKey = QStringLiteral("session_memory_intent_history");
const QString kTotalShownKey = QStringLiteral("session_memory_total_nudges_shown");
const QString kDismissedKey = QStringLiteral("session_memory_dismissed_nudge_labels");
const QString kActedKey = QStringLiteral("session_memory_acted_nudge_labels");
// These two name fields that are never stored; they serve only the audit and purgeVariable.
const QString kLastDiscoveryKeywords = QStringLiteral("lastDiscoveryKeywords");
const QString kRunningBridges = QStringLiteral("runningBridges");

// A stored value that is there but of another type ends the load.
struct UnreadableValue {};

// Tells an absent key from an unreadable one: absent gives nullopt and the caller's default, while
// a key that exists but yields no value through its getter throws.
template <class T>
std::optional<T> readStored(const PreferenceStore& store, const QString& key,
                            std::optional<T> (PreferenceStore::*getter)(const QString&) const) {
  std::optional<T> value = (store.*getter)(key);
  if (!value && store.containsKey(key)) throw UnreadableValue{};
  return value;
}

// Keeps a list as a set in order of first insertion; adding an item already there changes nothing.
QStringList withAdded(QStringList set, const QString& item) {
  if (!set.contains(item)) set << item;
  return set;
}

QStringList deduplicated(const QStringList& list) {
  QStringList set;
  for (const QString& item : list) set = withAdded(std::move(set), item);
  return set;
}

// Makes the stored order independent of the order of marking. A restored list therefore comes back
// sorted, not in the order its items were added.
QStringList sortedByCodeUnits(QStringList list) {
  list.sort(Qt::CaseSensitive);
  return list;
}

OrderedJson jsonList(const QStringList& list) {
  OrderedJson array = OrderedJson::array();
  for (const QString& item : list) array.push_back(toStd(item));
  return array;
}

OrderedJson fatigueJson(const InsertionOrderedMap<QString, int>& fatigue) {
  OrderedJson object = OrderedJson::object();
  for (const auto& [label, count] : fatigue) object[toStd(label)] = count;
  return object;
}

// The labels are sorted so that a bridge has one key in either direction: "b" with "a" and "a"
// with "b" both give "a<->b".
QString bridgeKey(const ThematicBridge& bridge) {
  QStringList labels{bridge.atomA.label, bridge.atomB.label};
  labels.sort(Qt::CaseSensitive);
  return labels.join(QStringLiteral("<->"));
}

qint64 sessionNowMs() { return clockNowDateTime().toMSecsSinceEpoch(); }

}  // namespace

const Provider<SessionMemory> sessionMemoryProvider{
    "sessionMemoryProvider", [](ProviderContainer&) { return std::make_unique<SessionMemory>(); }};

QString MemoryAuditEntry::toString() const {
  const QString className = memoryClass == MemoryClass::session ? QStringLiteral("session") : QStringLiteral("ephemeral");
  return QStringLiteral("MemoryAuditEntry(key: ") + key + QStringLiteral(", class: MemoryClass.") + className +
         QStringLiteral(", label: ") + label + QStringLiteral(")");
}

SessionMemory::SessionMemory(PreferenceAccess preferences)
    : Notifier(SessionState{}), preferences_(std::move(preferences)) {
  // Must come last: loading needs preferences_ and starts from the fresh state that the base was
  // given.
  loadPersistedState();
}

// Restores all or nothing. Values are gathered in a local copy that becomes the state only at the
// end, so a throw at any read leaves the fresh session untouched.
void SessionMemory::loadPersistedState() {
  PreferenceStore& store = preferences_();
  try {
    const qint64 expiresAt = readStored<qint64>(store, kExpiresAtKey, &PreferenceStore::getInt).value_or(0);
    // A missing expiry reads as 0 and means that no session is stored; the other keys are then not
    // looked at.
    if (expiresAt == 0) return;
    // The session has already expired at the exact millisecond of its expiry, and its keys are
    // removed.
    if (sessionNowMs() >= expiresAt) {
      clearPersistedState();
      return;
    }

    SessionState restored = state();
    restored.nudgeFatigue.clear();
    if (const auto text = readStored<QString>(store, kFatigueKey, &PreferenceStore::getString)) {
      const OrderedJson decoded = parseJson(*text);
      // Malformed JSON gives up the whole load, whereas valid JSON that is not an object merely
      // restores no fatigue.
      if (decoded.is_discarded()) throw UnreadableValue{};
      if (decoded.is_object()) {
        for (auto it = decoded.begin(); it != decoded.end(); ++it) {
          // Entries that are not numbers are dropped one by one; a fractional count loses its
          // fraction, so 2.7 becomes 2.
          if (!it->is_number()) continue;
          const int count = it->is_number_integer() ? int(it->get<std::int64_t>()) : int(it->get<double>());
          if (!isKeptOut(fromStd(it.key()))) restored.nudgeFatigue.set(fromStd(it.key()), count);
        }
      }
    }
    restored.intentHistory.clear();
    const QStringList intents =
        readStored<QStringList>(store, kSessionIntentHistoryKey, &PreferenceStore::getStringList).value_or(QStringList());
    // Names that match no known intent are skipped; the others keep their order and their repeats.
    for (const QString& name : intents)
      if (const std::optional<SessionIntent> intent = sessionIntentFromName(name))
        restored.intentHistory.push_back(*intent);
    // Without a stored start the new session's own start time stays.
    if (const auto started = readStored<qint64>(store, kStartedAtKey, &PreferenceStore::getInt))
      restored.sessionStartedAt = QDateTime::fromMSecsSinceEpoch(*started, Qt::LocalTime);
    restored.exploredAtomKeys = deduplicated(
        readStored<QStringList>(store, kExploredKey, &PreferenceStore::getStringList).value_or(QStringList()));
    restored.dismissedNudgeLabels = deduplicated(
        readStored<QStringList>(store, kDismissedKey, &PreferenceStore::getStringList).value_or(QStringList()));
    restored.actedNudgeLabels = deduplicated(
        readStored<QStringList>(store, kActedKey, &PreferenceStore::getStringList).value_or(QStringList()));
    restored.totalNudgesShown = int(readStored<qint64>(store, kTotalShownKey, &PreferenceStore::getInt).value_or(0));
    for (QStringList* keys : {&restored.exploredAtomKeys, &restored.dismissedNudgeLabels, &restored.actedNudgeLabels})
      keys->removeIf(isKeptOut);
    // Goes to setState and not through publish: loading writes nothing back, so it does not extend
    // the session's expiry.
    setState(std::move(restored));
  } catch (const UnreadableValue&) {
    // The new session stays; the next save rewrites every stored key.
    logger().warning(QStringLiteral("The stored session could not be read; a new session begins"));
  }
}

// Writes every stored field, whichever one changed, and sets the expiry to a full lifetime from
// now. The session thus expires a lifetime after its last save, not after its start.
void SessionMemory::persist() {
  const SessionState& s = state();
  PreferenceStore& store = preferences_();
  // Saves are not awaited: a failure leaves the state in memory as it is.
  QStringList intents;
  for (SessionIntent intent : s.intentHistory) intents << sessionIntentName(intent);
  (void)store.setInt(kExpiresAtKey, sessionNowMs() + kLifetimeMs);
  (void)store.setInt(kStartedAtKey, s.sessionStartedAt.toMSecsSinceEpoch());
  (void)store.setString(kFatigueKey, dumpJson(fatigueJson(s.nudgeFatigue)));
  (void)store.setStringList(kExploredKey, sortedByCodeUnits(s.exploredAtomKeys));
  (void)store.setStringList(kSessionIntentHistoryKey, intents);
  (void)store.setInt(kTotalShownKey, s.totalNudgesShown);
  (void)store.setStringList(kDismissedKey, sortedByCodeUnits(s.dismissedNudgeLabels));
  (void)store.setStringList(kActedKey, sortedByCodeUnits(s.actedNudgeLabels));
}

// Has to cover every key that persist writes; one left out would outlive the session and could be
// picked up by a later load.
void SessionMemory::clearPersistedState() {
  PreferenceStore& store = preferences_();
  for (const QString& key : {kFatigueKey, kExploredKey, kSessionIntentHistoryKey, kDismissedKey, kActedKey, kTotalShownKey,
                             kStartedAtKey, kExpiresAtKey})
    (void)store.remove(key);
}

// The state is set first because persist reads it back from state(). Pass `save` as false for
// changes to fields that are not stored.
void SessionMemory::publish(SessionState next, bool save) {
  setState(std::move(next));
  if (save) persist();
}

// A key that is kept out is dropped silently, so a caller looking for it among the explored keys
// will not find it. A key already present still causes a save, which renews the expiry.
void SessionMemory::markExplored(const QString& key) {
  if (isKeptOut(key)) return;
  SessionState next = state();
  next.exploredAtomKeys = withAdded(next.exploredAtomKeys, key);
  publish(std::move(next), true);
}

// Appends without removing repeats, so the history shows each recorded intent in order.
void SessionMemory::recordIntent(SessionIntent intent) {
  SessionState next = state();
  next.intentHistory.push_back(intent);
  publish(std::move(next), true);
}

void SessionMemory::incrementFatigue(const QString& label) {
  if (isKeptOut(label)) return;
  SessionState next = state();
  // A label without a count starts from 0, so its first increment stores 1.
  next.nudgeFatigue.set(label, next.nudgeFatigue.value(label, 0) + 1);
  publish(std::move(next), true);
}

// Sets the count to 3 whatever it was, instead of adding to it; a later increment goes on to 4.
void SessionMemory::saturateFatigue(const QString& label) {
  if (isKeptOut(label)) return;
  SessionState next = state();
  next.nudgeFatigue.set(label, 3);
  publish(std::move(next), true);
}

void SessionMemory::recordActed(const QString& label) {
  if (isKeptOut(label)) return;
  SessionState next = state();
  next.actedNudgeLabels = withAdded(next.actedNudgeLabels, label);
  publish(std::move(next), true);
}

// Dismissed and acted labels are separate sets: recording a label in one does not take it out of
// the other.
void SessionMemory::recordDismissed(const QString& label) {
  if (isKeptOut(label)) return;
  SessionState next = state();
  next.dismissedNudgeLabels = withAdded(next.dismissedNudgeLabels, label);
  publish(std::move(next), true);
}

// Adds the number of nudges in the batch, not 1 per call. An empty batch returns early and so does
// not renew the expiry either.
void SessionMemory::recordNudgesShown(const std::vector<Nudge>& nudges) {
  if (nudges.empty()) return;
  SessionState next = state();
  next.totalNudgesShown += int(nudges.size());
  publish(std::move(next), true);
}

// Merges the given bridges into the running ones. The old ones are entered first, so a new bridge
// between the same two labels replaces its predecessor: a running a-b met by b-a and c-d leaves
// two bridges. An empty argument removes nothing.
void SessionMemory::updateBridges(const std::vector<ThematicBridge>& bridges) {
  InsertionOrderedMap<QString, ThematicBridge> byKey;
  for (const ThematicBridge& bridge : state().runningBridges) byKey.set(bridgeKey(bridge), bridge);
  for (const ThematicBridge& bridge : bridges) byKey.set(bridgeKey(bridge), bridge);
  SessionState next = state();
  next.runningBridges.clear();
  for (const auto& [key, bridge] : byKey) next.runningBridges.push_back(bridge);
  publish(std::move(next), false);
}

// Replaces the previous keywords instead of adding to them. They are filtered although they are
// not stored.
void SessionMemory::recordLastDiscoveryKeywords(const QStringList& keywords) {
  SessionState next = state();
  next.lastDiscoveryKeywords = keywords;
  next.lastDiscoveryKeywords.removeIf(isKeptOut);
  publish(std::move(next), false);
}

// Removes the stored keys directly; a save at this point would write the empty session back with a
// new expiry.
void SessionMemory::clear() {
  setState(SessionState{});
  clearPersistedState();
}

// Resets the one field named by `key`, taking the same keys that getMemoryAudit reports. Any other
// key, including those of the expiry, the start time and the intent history, changes nothing and
// publishes nothing.
void SessionMemory::purgeVariable(const QString& key) {
  SessionState next = state();
  bool save = true;
  if (key == kLastDiscoveryKeywords) {
    next.lastDiscoveryKeywords.clear();
    // This field is not stored, so a save would only renew the expiry.
    save = false;
  } else if (key == kRunningBridges) {
    next.runningBridges.clear();
    save = false;
  } else if (key == kFatigueKey) {
    next.nudgeFatigue.clear();
  } else if (key == kExploredKey) {
    next.exploredAtomKeys.clear();
  } else if (key == kDismissedKey) {
    next.dismissedNudgeLabels.clear();
  } else if (key == kActedKey) {
    next.actedNudgeLabels.clear();
  } else if (key == kTotalShownKey) {
    next.totalNudgesShown = 0;
  } else {
    return;
  }
  // For stored fields the save overwrites the old value with the emptied one, so it does not
  // return on the next load.
  publish(std::move(next), save);
}

// Describes the current state as a list of entries with their values copied into JSON. A field
// added here needs a branch in purgeVariable too, or its key will have no effect there.
std::vector<MemoryAuditEntry> SessionMemory::getMemoryAudit() const {
  const SessionState& s = state();
  OrderedJson bridges = OrderedJson::array();
  for (const ThematicBridge& bridge : s.runningBridges)
    bridges.push_back(toStd(bridge.atomA.label + QStringLiteral(" -> ") + bridge.atomB.label));
  return {
      {kLastDiscoveryKeywords, MemoryClass::ephemeral, QStringLiteral("Active Search Keywords"),
       QStringLiteral("Temporary buffer of keywords extracted from current search nodes."),
       QStringLiteral("Affects real-time filter overlays on the DNA visualization canvas."),
       jsonList(s.lastDiscoveryKeywords)},
      {kRunningBridges, MemoryClass::ephemeral, QStringLiteral("Dynamic Thematic Bridges"),
       QStringLiteral("Discovered co-occurring relationship arcs across visual clusters."),
       QStringLiteral("Controls connected line widgets drawn on the active graph canvas."), bridges},
      {kFatigueKey, MemoryClass::session, QStringLiteral("Suggestion Cooldown (Fatigue)"),
       QStringLiteral("Maintains snooze counters tracking repeated presentation limits."),
       QStringLiteral("Blocks excessive suggestion popup alerts for heavily-snoozed topics."),
       fatigueJson(s.nudgeFatigue)},
      {kExploredKey, MemoryClass::session, QStringLiteral("Explored Atom Topics"),
       QStringLiteral("Registry of key nodes clicked by the user during this session."),
       QStringLiteral("Suppresses duplicate tutorial nudges for concepts already learned."),
       jsonList(s.exploredAtomKeys)},
      {kDismissedKey, MemoryClass::session, QStringLiteral("Dismissed Suggestion Mutes"),
       QStringLiteral("Persistent list of topics closed by selecting the \"Dismiss\" action."),
       QStringLiteral("Indefinitely hides specific suggestions from repeating in the side panel."),
       jsonList(s.dismissedNudgeLabels)},
      {kActedKey, MemoryClass::session, QStringLiteral("Accepted Nudge History"),
       QStringLiteral("Topics that you clicked through to inspect inside detail panels."),
       QStringLiteral("De-prioritizes suggestion cards that you have already fully investigated."),
       jsonList(s.actedNudgeLabels)},
      {kTotalShownKey, MemoryClass::session, QStringLiteral("Total Suggested Suggestions Count"),
       QStringLiteral("Incremental session counter tracking suggestion impressions."),
       QStringLiteral("Monitors user engagement level with proactive analytical prompts."),
       OrderedJson(s.totalNudgesShown)},
  };
}

}  // namespace korvel
