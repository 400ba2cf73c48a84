#pragma once

// The workspace's themes: the clusters of related clips that the workspace
// triage finds. The review state publishes the latest result through
// `triageResultProvider` (features/triage/presentation/providers/clip_providers.h).

#include <QHash>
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

  // An atom of the clustering's answer: "label" (text), "clips" (objects
  // naming a clip by "id", else "sourceId"), "commonKeywords" or else
  // "keywords" (each item in its text form), "score" (a number). A named clip
  // is taken from `clipsById`, else made from its object (`fallbackClip`).
  // Throws `std::runtime_error` on a missing or mistyped field.
  static ThematicAtom fromJson(const OrderedJson& map, const QHash<QString, ClipEvent>& clipsById);
  // The same shape as the cache keeps it: each clip whole, in its row JSON.
  static ThematicAtom fromCacheJson(const OrderedJson& map);
  // "label", "clips" (row JSON of each clip), "commonKeywords", "score".
  OrderedJson toJson() const;
  // A clip that only the clustering knows: its "id" ("unknown" when missing),
  // "contentType" (else "text") and "payload" (else empty), stamped now as a
  // "cluster_payload" event.
  static ClipEvent fallbackClip(const OrderedJson& map);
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
