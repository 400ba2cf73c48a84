#pragma once

// The workspace's themes: the clusters of related clips that the workspace
// triage finds. The review state publishes the latest result through
// `triageResultProvider` (features/triage/presentation/providers/clip_providers.h).

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/database/korvel_tables.g.h"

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

}  // namespace korvel
