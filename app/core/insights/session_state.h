#pragma once

// What the insight engine remembers about the current working session, and
// the rows of the memory audit that the settings show.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

#include "core/models/session_intent.h"
#include "core/models/thematic_bridge.h"
#include "core/utils/clock.h"
#include "core/utils/json.h"
#include "core/utils/ordered_map.h"

namespace korvel {

struct SessionState {
  QDateTime sessionStartedAt = clockNowDateTime();
  QStringList exploredAtomKeys;  // a set in insertion order
  std::vector<ThematicBridge> runningBridges;
  std::vector<SessionIntent> intentHistory;  // oldest first
  InsertionOrderedMap<QString, int> nudgeFatigue;
  QStringList lastDiscoveryKeywords;
  int totalNudgesShown = 0;
  QStringList dismissedNudgeLabels;  // a set in insertion order
  QStringList actedNudgeLabels;      // a set in insertion order

  bool operator==(const SessionState&) const = default;
};

enum class MemoryClass { ephemeral, session };

struct MemoryAuditEntry {
  QString key;
  MemoryClass memoryClass = MemoryClass::ephemeral;
  QString label;
  QString description;
  QString effect;
  OrderedJson currentValue;

  // "MemoryAuditEntry(key: <key>, class: MemoryClass.<name>, label: <label>)"
  QString toString() const;
  bool operator==(const MemoryAuditEntry&) const = default;
};

}  // namespace korvel
