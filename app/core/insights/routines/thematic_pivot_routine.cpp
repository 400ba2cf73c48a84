/*
 * Compares every pair of atoms and turns each non-empty keyword overlap into both a bridge and a
 * nudge. The bridges leave as an artifact for the routines that follow.
 */
#include "core/insights/routines/thematic_pivot_routine.h"

#include "core/insights/keyword_filter.h"
#include "core/insights/nudge_message_builder.h"

namespace korvel {

ThematicPivotRoutine::ThematicPivotRoutine(ProviderContainer& container)
    : OnboardRoutine(container, QStringLiteral("pivot"), QStringLiteral("Thematic Pivot")) {}

QFuture<RoutineOutput> ThematicPivotRoutine::execute(const RoutineContext& context) {
  RoutineOutput output;
  const std::vector<ThematicAtom>& atoms = context.atoms;
  // Without a pair there are no bridges to report, and the running ones stay as they are.
  if (atoms.size() < 2) return readyOutput(std::move(output));
  std::vector<ThematicBridge> bridges;
  for (size_t i = 0; i < atoms.size(); ++i) {
    // Starting at i + 1 visits each pair once and never pairs an atom with itself: three atoms
    // give (0,1), (0,2) and (1,2).
    for (size_t j = i + 1; j < atoms.size(); ++j) {
      const ThematicAtom& a = atoms[i];
      const ThematicAtom& b = atoms[j];
      const QStringList shared = KeywordFilter::bridgeOverlap(a, b, atoms, context.exclusionLexicon);
      if (shared.isEmpty()) continue;
      bridges.push_back(ThematicBridge{a, b, shared});
      Nudge nudge = makeNudge(context, a, {QStringLiteral("Thematic Bridging")});
      nudge.id = QStringLiteral("pivot_") + a.label + QLatin1Char('_') + b.label + QLatin1Char('_') + timeId(context);
      nudge.message = NudgeMessageBuilder::pivot(a, b, shared);
      nudge.relatedAtoms = {b};
      nudge.confidence = 0.8;
      nudge.kind = NudgeKind::thematicBridge;
      nudge.triggerLabel = QStringLiteral("Thematic Bridging");
      output.nudges.push_back(std::move(nudge));
    }
  }
  // The count must be read before the next line moves the bridges away.
  output.trace = {QStringLiteral("Found %1 thematic bridges").arg(bridges.size())};
  // With two or more atoms the field is set even if no bridge was found; an empty list counts as
  // present when artifacts merge, so it replaces older bridges.
  output.artifacts.bridges = std::move(bridges);
  return readyOutput(std::move(output));
}

}  // namespace korvel
