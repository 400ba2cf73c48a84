/*
 * Compares each atom's score with the one carried over from the previous pass and raises a nudge
 * where the rise exceeds the threshold. The scores of this pass then go out as an artifact, the
 * baseline for the next comparison, beside the largest rise.
 */
#include "core/insights/routines/tag_pulse_routine.h"

#include <algorithm>

#include "core/utils/number_text.h"

namespace korvel {

using namespace std::chrono_literals;

TagPulseRoutine::TagPulseRoutine(ProviderContainer& container)
    : OnboardRoutine(container, QStringLiteral("tag_pulse"), QStringLiteral("Tag Pulse")) {}

QFuture<RoutineOutput> TagPulseRoutine::execute(const RoutineContext& context) {
  AtomScores current;
  for (const ThematicAtom& atom : context.atoms) current.set(atom.label, atom.score);
  const AtomScores previous = context.artifacts.previousAtomScores.value_or(AtomScores());

  RoutineOutput output;
  double largestRise = 0.0;
  for (const ThematicAtom& atom : context.atoms) {
    // An atom without a previous score counts from 0.0, so a new one scoring 0.5 passes the
    // threshold at once.
    const double rise = atom.score - previous.value(atom.label, 0.0);
    largestRise = std::max(largestRise, rise);
    // The negated test also skips a NaN rise.
    if (!(rise > kRiseThreshold)) continue;
    const int fresh = recentClipCount(atom, context.now, 5min);
    const QString phrase = fresh > 1 ? QString::number(fresh) + QStringLiteral(" fresh things") : QStringLiteral("a fresh thing");
    Nudge nudge = makeNudge(context, atom, {QStringLiteral("Velocity Spike")});
    nudge.id = QStringLiteral("pulse_") + atom.label + QLatin1Char('_') + timeId(context);
    nudge.message = QStringLiteral("You have clipped ") + phrase + QStringLiteral(" around \"") + atom.label +
                    QStringLiteral("\". This topic is heating up; the newest trail can be extracted from here.");
    // A rise of 0.5 gives 0.75; from about 0.67 upwards the confidence stays at 1.0.
    nudge.confidence = std::clamp(1.5 * rise, 0.6, 1.0);
    nudge.kind = NudgeKind::tagPulse;
    nudge.triggerLabel = QStringLiteral("Velocity Spike");
    output.nudges.push_back(std::move(nudge));
  }
  // Set even when no nudge was made; it starts at 0.0, so falling scores never report a negative
  // signal.
  output.artifacts.velocitySignal = largestRise;
  output.artifacts.previousAtomScores = current;
  output.trace = {QStringLiteral("Velocity analysis complete (max: ") + shortestDoubleText(largestRise) +
                  QStringLiteral(")")};
  return readyOutput(std::move(output));
}

}  // namespace korvel
