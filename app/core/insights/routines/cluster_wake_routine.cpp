/*
 * Divides the clips an atom still lacks by its pace over the last five minutes. A single recent
 * clip is enough for a projection, so the shortest one can reach the artifacts even when no nudge
 * is made. If no atom yields a projection, growthEta stays unset and a merge keeps the earlier
 * value.
 */
#include "core/insights/routines/cluster_wake_routine.h"

#include <algorithm>
#include <cmath>

namespace korvel {

using namespace std::chrono_literals;

ClusterWakeRoutine::ClusterWakeRoutine(ProviderContainer& container)
    : OnboardRoutine(container, QStringLiteral("cluster_wake"), QStringLiteral("Cluster Wake")) {}

QFuture<RoutineOutput> ClusterWakeRoutine::execute(const RoutineContext& context) {
  RoutineOutput output;
  std::optional<std::chrono::minutes> shortest;
  for (const ThematicAtom& atom : context.atoms) {
    if (atom.clips.empty()) continue;
    const int recent = recentClipCount(atom, context.now, 5min);
    const double velocity = recent / 5.0;  // clips per minute
    // An atom without recent clips has no pace to project from, and the division below would be by
    // zero.
    if (!(velocity > 0)) continue;
    const int remaining = kReadySize - int(atom.clips.size());
    if (remaining <= 0) continue;
    // With 6 clips, 3 of them recent, the pace is 0.6 a minute; the 4 missing clips take 6.67
    // minutes, rounded up to 7.
    const auto minutes = static_cast<qint64>(std::ceil(remaining / velocity));
    const std::chrono::minutes projection(minutes);
    if (!shortest || projection < *shortest) shortest = projection;
    if (recent < 2) continue;
    Nudge nudge = makeNudge(context, atom, {QStringLiteral("Growth Prediction")});
    nudge.id = QStringLiteral("wake_") + atom.label;
    nudge.message = QLatin1Char('"') + atom.label + QStringLiteral("\" picked up ") + QString::number(recent) +
                    QStringLiteral(" clips in the last few minutes. At this pace, it may be ready to summarize in about ") +
                    QString::number(std::clamp<qint64>(minutes, 1, 999)) + QStringLiteral("m.");
    nudge.confidence = 0.85;
    nudge.kind = NudgeKind::bot;
    nudge.triggerLabel = QStringLiteral("Growth Prediction");
    output.nudges.push_back(std::move(nudge));
  }
  output.artifacts.growthEta = shortest;
  output.trace = {QStringLiteral("Growth projections updated")};
  return readyOutput(std::move(output));
}

}  // namespace korvel
