#pragma once

// The user's long-term intents and interests for the learning snapshot and
// the diagnostics export. Read-only: the four "profile_*" keys are read when
// present and removed on a learning reset, never written.

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

#include "core/platform/preference_store.h"
#include "core/utils/json.h"
#include "core/utils/ordered_map.h"

namespace korvel {

struct UserIntentProfile {
  std::vector<std::pair<QString, int>> intentCounts;  // in map order
  QStringList topInterests;                            // at most 20, heaviest first
  double activeScore = 0.0;                            // in [0, 1]

  // {"intentCounts", "topInterests", "activeScore"}.
  OrderedJson toJson() const;
};

class UserProfileEngine : public QObject {
 public:
  static constexpr int kMaxInterests = 20;

  explicit UserProfileEngine(PreferenceAccess preferences = sharedPreferences());
  static UserProfileEngine& instance();

  UserIntentProfile getUserProfile();
  // Back to the three zero counts, no interests and no history; the four keys are removed.
  QFuture<void> resetLearningData();

  // Read into memory with the rest; no report shows it.
  const QStringList& intentHistory() {
    ensureLoaded();
    return intentHistory_;
  }

 private:
  void ensureLoaded();
  void resetInMemory();

  PreferenceAccess preferences_;
  bool loaded_ = false;
  InsertionOrderedMap<QString, int> intentCounts_;
  InsertionOrderedMap<QString, double> interestWeights_;
  QStringList intentHistory_;
};

}  // namespace korvel
