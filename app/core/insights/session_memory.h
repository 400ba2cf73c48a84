#pragma once

// The session memory: explored topics, running keyword bridges, inferred
// intents, fatigue per cluster, the last discovery keywords, the count of
// nudges shown and the dismissed and followed topics. It is kept in the
// preference store (eight "session_memory_*" keys) and comes back at the next
// start when its last change is less than 4 hours old.

#include <QString>
#include <QStringList>

#include <vector>

#include "core/insights/session_state.h"
#include "core/platform/preference_store.h"
#include "core/providers/notifier.h"
#include "core/providers/provider_container.h"

namespace korvel {

struct Nudge;

class SessionMemory : public Notifier<SessionState> {
 public:
  static constexpr qint64 kLifetimeMs = 4LL * 60 * 60 * 1000;

  // Restores the stored session at once when it has not expired, so every
  // mutator works on the restored state; an expired one is removed.
  explicit SessionMemory(PreferenceAccess preferences = sharedPreferences());

  // Saved after each change:
  void markExplored(const QString& key);
  void recordIntent(SessionIntent intent);
  void incrementFatigue(const QString& label);
  void saturateFatigue(const QString& label);
  void recordActed(const QString& label);
  void recordDismissed(const QString& label);
  // Only a list that is not empty counts (and saves).
  void recordNudgesShown(const std::vector<Nudge>& nudges);

  // Kept for this process only:
  // One running bridge per pair of labels, whichever way round; a newer one takes the older one's place.
  void updateBridges(const std::vector<ThematicBridge>& bridges);
  void recordLastDiscoveryKeywords(const QStringList& keywords);

  // A new session starting now; the stored keys are removed.
  void clear();
  // Resets the variable of one audit key; other keys change nothing.
  void purgeVariable(const QString& key);
  std::vector<MemoryAuditEntry> getMemoryAudit() const;

 private:
  void loadPersistedState();
  void persist();
  void clearPersistedState();
  void publish(SessionState next, bool save);

  PreferenceAccess preferences_;
};

extern const Provider<SessionMemory> sessionMemoryProvider;

}  // namespace korvel
