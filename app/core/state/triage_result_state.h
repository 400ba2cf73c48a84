#pragma once

// The workspace's themes as the review subsystem publishes them. Until that
// subsystem runs in this build the value stays loading, so readers see no
// themes (the history keyword vocabulary is then empty).

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/database/korvel_tables.g.h"
#include "core/state/async_value.h"
#include "core/state/notifier.h"
#include "core/state/provider_container.h"

namespace korvel {

// One cluster of clips. Its label is the topic key of nudges, snoozes and
// the learning memories.
struct ThematicAtom {
  QString label;
  std::vector<ClipEvent> clips;
  QStringList commonKeywords;
  double score = 0.0;
  bool operator==(const ThematicAtom&) const = default;
};

// One workspace triage: the clusters in the clustering's order, the graph
// JSON, and the message of a clustering that failed or timed out.
struct TriageResult {
  std::vector<ThematicAtom> atoms;
  QString graphJson = QString();
  std::optional<QString> error = std::nullopt;
  bool operator==(const TriageResult&) const = default;
};

class TriageResultNotifier : public Notifier<AsyncValue<TriageResult>> {
 public:
  TriageResultNotifier() : Notifier(AsyncValue<TriageResult>::loading()) {}
};

extern const Provider<TriageResultNotifier> triageResultProvider;

}  // namespace korvel
