/*
 * Turns stored term pairs into a drawable graph and supplies the arithmetic that makes its nodes
 * sway. Rows are filtered first, then cut to the strongest links, and only then turned into nodes
 * and edges, so a term whose links were all dropped gets no node.
 */
#include "features/triage/presentation/widgets/discovery_graph_layout.h"
#include "core/utils/word_case.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvel {

DiscoveryGraphLayout layoutDiscoveryGraph(const std::vector<HalvexConnection>& rows, const HalvexDnaSettings& settings,
                                          const std::function<double()>& uniform) {
  DiscoveryGraphLayout layout;
  const bool filter = settings.wordTagMode == HalvexWordTagMode::filterLanguageAdaptors;
  const QSet<QString> excluded(settings.exclusionLexicon.begin(), settings.exclusionLexicon.end());
  std::vector<const HalvexConnection*> kept;
  for (const HalvexConnection& row : rows) {
    // The trimmed and cased copies serve only the checks below; nodes and edges keep the terms as
    // stored.
    const QString a = text::keywordCase(row.termA.trimmed());
    const QString b = text::keywordCase(row.termB.trimmed());
    if (filter && (excluded.contains(a) || excluded.contains(b))) continue;
    if (a.size() < 2 || b.size() < 2) continue;
    kept.push_back(&row);
  }
  if (kept.size() > size_t(kMaxDiscoveryGraphLinks)) {
    // Sorting a copy leaves `kept` in row order, so the survivors still come out in the order of
    // `rows`.
    std::vector<const HalvexConnection*> strongest = kept;
    std::stable_sort(strongest.begin(), strongest.end(),
                     [](const HalvexConnection* x, const HalvexConnection* y) { return x->similarity > y->similarity; });
    const QSet<const HalvexConnection*> chosen(strongest.begin(), strongest.begin() + kMaxDiscoveryGraphLinks);
    std::erase_if(kept, [&](const HalvexConnection* row) { return !chosen.contains(row); });
  }
  QStringList terms;
  QSet<QString> seen;
  for (const HalvexConnection* link : kept) {
    const HalvexConnection& row = *link;
    for (const QString& term : {row.termA, row.termB}) {
      if (seen.contains(term)) continue;
      seen.insert(term);
      terms << term;
    }
    layout.edges.push_back({row.termA, row.termB, row.similarity});
  }
  for (const QString& term : terms) {
    // x is drawn before y in its own statement, so a repeatable `uniform` gives the same layout
    // again.
    const double x = 100 + 600 * uniform();
    const double y = 100 + 400 * uniform();
    layout.nodes.set(term, QPointF(x, y));
  }
  return layout;
}

double discoverySwayPhase(const QString& term) {
  // FNV-1a over the UTF-16 units: the same angle on every run.
  quint32 hash = 2166136261u;
  for (const QChar ch : term) {
    hash ^= ch.unicode();
    hash *= 16777619u;
  }
  // The hash is used as radians as it stands; sine and cosine fold it into one turn.
  return double(hash);
}

QPointF discoveryNodeOrigin(const QPointF& rest, const QString& term, double t) {
  // t = 0 and t = 1 lie one full turn apart and give the same point, on a circle of radius 5.
  const double theta = 2 * std::numbers::pi * t + discoverySwayPhase(term);
  return {rest.x() + 5 * std::sin(theta) - 40, rest.y() + 5 * std::cos(theta) - 20};
}

// The halves mirror each other: 0.25 gives 0.0625, 0.75 gives 0.9375, and they meet at 0.5.
double easeInOutCubic(double t) {
  return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
}

}  // namespace korvel
