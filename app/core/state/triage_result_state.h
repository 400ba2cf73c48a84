#pragma once

// The workspace's themes as the review subsystem publishes them. Until that
// subsystem runs in this build the value stays loading, so readers see no
// themes (the history keyword vocabulary is then empty).

#include <QString>
#include <QStringList>

#include <vector>

#include "core/database/korvel_tables.g.h"
#include "core/state/async_value.h"
#include "core/state/notifier.h"
#include "core/state/provider_container.h"

namespace korvel {

struct ThematicAtom {
  QString label;
  std::vector<ClipEvent> clips;
  QStringList commonKeywords;
  bool operator==(const ThematicAtom&) const = default;
};

struct TriageResult {
  std::vector<ThematicAtom> atoms;
  bool operator==(const TriageResult&) const = default;
};

class TriageResultNotifier : public Notifier<AsyncValue<TriageResult>> {
 public:
  TriageResultNotifier() : Notifier(AsyncValue<TriageResult>::loading()) {}
};

extern const Provider<TriageResultNotifier> triageResultProvider;

}  // namespace korvel
