/*
 * Works out one sweep depth and one confidence from the pass's velocity signal, then walks the
 * atoms and, for each that qualifies, sends a web discovery request and adds a nudge announcing
 * it. An atom's seed is its first three keywords joined by spaces, and that text is also its key
 * in session memory. The depth, the plan and the explored keys are read once before the loop, so
 * the atoms of a run are judged by the same values.
 */
#include "core/insights/routines/bot_explorer_routine.h"

#include <QUuid>

#include <algorithm>

#include "core/insights/local_signals.h"
#include "core/models/clip_own_text.h"
#include "core/insights/session_memory.h"
#include "core/utils/logger.h"

namespace korvel {

// An empty sender is replaced by one that drops the returned future, so execute never learns how a
// sweep ended.
BotExplorerRoutine::BotExplorerRoutine(ProviderContainer& container, DiscoverySender send)
    : OnboardRoutine(container, QStringLiteral("bot_explorer"), QStringLiteral("Bot Explorer")),
      send_(send ? std::move(send) : DiscoverySender([](const WebDiscoveryRequest& request) {
        QFuture<void> sent = request.sendLocalSignal();  // failures arrive on the bus's error stream
        Q_UNUSED(sent);
      })) {}

// The cast drops the fraction after clamping: velocity 0 gives 3, 0.25 gives 5.5 and so 5, and
// anything above 0.7 stays at 10.
int BotExplorerRoutine::sweepDepth(double velocity) { return int(std::clamp(10.0 * velocity + 3.0, 3.0, 10.0)); }

// Velocity 0 gives 0.7 and 0.3 gives 0.85; from 0.5 on the cap of 0.95 holds.
double BotExplorerRoutine::sweepConfidence(double velocity) { return std::clamp(velocity / 2.0 + 0.7, 0.7, 0.95); }

QFuture<RoutineOutput> BotExplorerRoutine::execute(const RoutineContext& context) {
  const double velocity = context.artifacts.velocitySignal.value_or(0.0);
  const QStringList plan = context.artifacts.plan.value_or(QStringList());
  const int depth = sweepDepth(velocity);
  SessionMemory& session = sessionMemoryProvider(container_);
  // One reading of the explored keys serves the whole run.
  const QStringList explored = session.state().exploredAtomKeys;
  RoutineOutput output;
  for (const ThematicAtom& atom : context.atoms) {
    const QString seed = atom.commonKeywords.mid(0, 3).join(QLatin1Char(' '));
    if (explored.contains(seed)) {
      logger().debug(QStringLiteral("BotExplorer: Skipping already explored seed: ") + seed);
      continue;
    }
    // A score of exactly 0.7 does not pass by itself, but a plan that names this routine lets an
    // atom of any score through.
    if (!(atom.score > 0.7) && !plan.contains(QLatin1String("bot_explorer"))) continue;
    WebDiscoveryRequest request;
    request.requestId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    session.markExplored(seed);
    // The sweep looks for what it was asked: the sites linked from the
    // theme's own clips that mention its seed words.
    OrderedJson clips = OrderedJson::array();
    for (const ClipEvent& row : atom.clips) {
      // Rows that yield no clip for analysis are left out; the request still goes out if that
      // leaves the array empty.
      const std::optional<ClipEvent> clip = clipForAnalysis(row);
      if (!clip) continue;
      clips.push_back(OrderedJson{
          {"id", toStd(clip->id)},
          {"payload", toStd(clip->payload)},
          {"contentType", toStd(clip->contentType)},
          {"articleText", clip->articleText ? OrderedJson(toStd(*clip->articleText)) : OrderedJson()}});
    }
    request.clipsJson = dumpJson(clips);
    request.keywords = atom.commonKeywords.mid(0, 3);
    request.maxSites = depth;
    send_(request);

    Nudge nudge = makeNudge(context, atom, {QStringLiteral("Reasoned Discovery")});
    nudge.id = QStringLiteral("bot_") + atom.label;
    nudge.message = QLatin1Char('"') + atom.label +
                    QStringLiteral("\" has enough signal for a wider pass. A focused discovery sweep has been started "
                                   "with up to ") +
                    QString::number(depth) + QStringLiteral(" sources.");
    nudge.confidence = sweepConfidence(velocity);
    nudge.kind = NudgeKind::discovery;
    nudge.triggerLabel = QStringLiteral("Reasoned Discovery");
    output.nudges.push_back(std::move(nudge));
  }
  output.trace = {QStringLiteral("Bot deployed with depth %1").arg(depth)};
  return readyOutput(std::move(output));
}

}  // namespace korvel
