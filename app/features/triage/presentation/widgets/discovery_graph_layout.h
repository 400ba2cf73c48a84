#pragma once

// Where the discovery graph puts its terms: every term of a kept connection
// becomes a node at a random resting place in the 600-pixel panel, and every
// kept connection an edge. In the filtered word mode a connection touching an
// excluded word is left out; a term under two characters always is.

#include <QPointF>
#include <QString>

#include <functional>
#include <vector>

#include "core/database/korvel_tables.g.h"
#include "core/state/halvex_dna_settings.h"
#include "core/utils/ordered_map.h"

namespace korvel {

struct DiscoveryGraphEdge {
  QString a;
  QString b;
  double weight = 0.0;
  bool operator==(const DiscoveryGraphEdge&) const = default;
};

struct DiscoveryGraphLayout {
  InsertionOrderedMap<QString, QPointF> nodes;  // term as stored → resting place
  std::vector<DiscoveryGraphEdge> edges;
};

// A library's vocabulary links far more terms than a 600-pixel panel can
// show legibly: the graph draws its strongest links only.
inline constexpr int kMaxDiscoveryGraphLinks = 30;

// Nodes and edges of `rows` under `settings`: of the connections kept, the
// kMaxDiscoveryGraphLinks strongest, in the order of `rows` (ties go to the
// earlier row); `uniform` gives numbers in [0, 1) for the places (x in
// [100, 700), then y in [100, 500), per term).
DiscoveryGraphLayout layoutDiscoveryGraph(const std::vector<HalvexConnection>& rows, const HalvexDnaSettings& settings,
                                          const std::function<double()>& uniform);

// A stable angle (radians) per term, so each node sways on its own phase.
double discoverySwayPhase(const QString& term);
// Top-left corner of a node's pill at sway value `t` (already eased).
QPointF discoveryNodeOrigin(const QPointF& rest, const QString& term, double t);
double easeInOutCubic(double t);

}  // namespace korvel
