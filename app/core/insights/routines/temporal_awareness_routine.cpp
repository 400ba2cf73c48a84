/*
 * Walks the atoms once and makes two independent checks on each, one for media and one for a burst
 * of recent clips. Both consult the explored keys of the session memory before offering a nudge
 * and mark their own key afterwards, which is what keeps a later run from repeating it.
 */
#include "core/insights/routines/temporal_awareness_routine.h"

#include <algorithm>
#include <exception>

#include "core/insights/multimodal/media_nudge_generator.h"
#include "core/insights/nudges/temporal_analyzer.h"
#include "core/insights/session_memory.h"
#include "core/utils/logger.h"

namespace korvel {

using namespace std::chrono_literals;

TemporalAwarenessRoutine::TemporalAwarenessRoutine(ProviderContainer& container)
    : OnboardRoutine(container, QStringLiteral("temporal"), QStringLiteral("Temporal Awareness")) {}

QFuture<RoutineOutput> TemporalAwarenessRoutine::execute(const RoutineContext& context) {
  SessionMemory& session = sessionMemoryProvider(container_);
  // One reading of the explored keys serves the whole run.
  const QStringList explored = session.state().exploredAtomKeys;
  RoutineOutput output;
  for (const ThematicAtom& atom : context.atoms) {
    // A failure here costs the atom only its media nudge: it is logged, and the burst check below
    // still runs.
    try {
      if (std::optional<Nudge> media = MediaNudgeGenerator::checkAndGenerateMediaNudge(atom, context.now)) {
        // Built before the nudge is moved into the output, since its id is needed again for
        // marking.
        const QString key = QStringLiteral("media_") + media->id;
        if (!explored.contains(key)) {
          output.nudges.push_back(std::move(*media));
          session.markExplored(key);
        }
      }
    } catch (const std::exception& e) {
      logger().warning(QStringLiteral("Failed to evaluate media/multi-modal content: ") + QString::fromUtf8(e.what()));
    }

    const int recent = recentClipCount(atom, context.now, 3600s);
    if (recent < kBurstSize) continue;
    // Unlike the nudge id below, the key carries no time; with the time in it, no later run would
    // find it among the explored keys.
    const QString key = QStringLiteral("temporal_") + atom.label;
    if (explored.contains(key)) continue;
    const TemporalTrendReport report = TemporalAnalyzer::analyzeTrend(atom, context.now);
    Nudge nudge = makeNudge(context, atom, {QStringLiteral("Temporal Review"), QStringLiteral("Trend Analysis")});
    nudge.id = QStringLiteral("temporal_") + atom.label + QLatin1Char('_') + timeId(context);
    nudge.message = QStringLiteral("You clipped ") + QString::number(recent) + QStringLiteral(" things about \"") +
                    atom.label +
                    QStringLiteral("\" in the last hour. This cluster may be ready for a quick review.\n(") +
                    report.trendLabel + QLatin1Char(')');
    // A ratio of 1.0 gives 0.78, one of 0.5 is lifted from 0.39 to 0.6, and one of 2.0 is held at
    // 0.98.
    nudge.confidence = std::clamp(0.78 * report.ratio, 0.6, 0.98);
    nudge.kind = NudgeKind::temporal;
    nudge.actions = {{NudgeActionKind::openSummary, QStringLiteral("Review cluster"), std::nullopt},
                     {NudgeActionKind::exploreMore, QStringLiteral("Explore more"), std::nullopt}};
    nudge.triggerLabel = QStringLiteral("High Temporal Intensity");
    output.nudges.push_back(std::move(nudge));
    session.markExplored(key);
  }
  return readyOutput(std::move(output));
}

}  // namespace korvel
