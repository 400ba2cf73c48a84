/*
 * Picks an intent from the session's history, the local hour and the current atoms, then expands
 * it into a list of routine ids. Plan and intent leave as artifacts, and the trace repeats both in
 * readable form. Later routines can look at the plan through the context, as the bot explorer does
 * when it searches for its own id. The intent history is only read here.
 */
#include "core/insights/routines/planner_routine.h"

#include "core/insights/session_memory.h"
#include "core/models/clip_utils.h"

namespace korvel {
namespace {

// The entries are routine ids and must match them letter for letter. Order matters where one
// routine feeds another: pivot stands before humanistic and contradiction, which read its bridges,
// and dedupe before housekeeping, which reads its pairs.
QStringList basePlan(SessionIntent intent) {
  switch (intent) {
    case SessionIntent::explorative: return {"tag_pulse", "pivot", "humanistic", "bot_explorer", "contradiction"};
    case SessionIntent::consolidative: return {"dedupe", "housekeeping", "summarizer"};
    case SessionIntent::synthesizing: return {"pivot", "humanistic", "contradiction", "summarizer", "tag_pulse"};
    case SessionIntent::maintenance: return {"tag_pulse", "cluster_wake", "housekeeping"};
  }
  return {};
}

bool isCodeLike(const ClipEvent& clip) {
  return clip.contentType == QLatin1String("code") || clip.contentType == QLatin1String("filePath") ||
         clip_utils::looksLikeCode(clip.payload);
}

}  // namespace

PlannerRoutine::PlannerRoutine(ProviderContainer& container)
    : OnboardRoutine(container, QStringLiteral("planner"), QStringLiteral("Strategic Planner")) {}

// An explorative plan gains both routines at its end, a maintenance plan only dedupe, and a
// consolidative plan stays as it is.
QStringList PlannerRoutine::planFor(SessionIntent intent) {
  QStringList plan = basePlan(intent);
  if (!plan.contains(QLatin1String("dedupe"))) plan << QStringLiteral("dedupe");
  if (!plan.contains(QLatin1String("housekeeping"))) plan << QStringLiteral("housekeeping");
  plan.removeDuplicates();
  return plan;
}

QFuture<RoutineOutput> PlannerRoutine::execute(const RoutineContext& context) {
  const SessionIntent intent = inferIntent(context);
  const QStringList plan = planFor(intent);
  RoutineOutput output;
  output.artifacts.plan = plan;
  output.artifacts.inferredIntent = intent;
  output.trace = {QStringLiteral("Intent inferred: ") + sessionIntentName(intent),
                  QStringLiteral("Strategy: ") + plan.join(QStringLiteral(" -> "))};
  return readyOutput(std::move(output));
}

SessionIntent PlannerRoutine::inferIntent(const RoutineContext& context) const {
  const SessionState& session = sessionMemoryProvider(container_).state();
  double scoreSum = 0.0;
  int totalClips = 0;
  int links = 0;
  int codeLike = 0;
  for (const ThematicAtom& atom : context.atoms) {
    scoreSum += atom.score;
    totalClips += int(atom.clips.size());
    for (const ClipEvent& clip : atom.clips) {
      if (clip.contentType == QLatin1String("url")) ++links;
      if (isCodeLike(clip)) ++codeLike;
    }
  }
  const double averageScore = context.atoms.empty() ? 0.0 : scoreSum / double(context.atoms.size());
  const int hour = context.now.toLocalTime().time().hour();
  const bool hasLastIntent = !session.intentHistory.empty();
  // The fallback value is never acted on, because the rules that use it test hasLastIntent first.
  const SessionIntent lastIntent = hasLastIntent ? session.intentHistory.back() : SessionIntent::maintenance;
  const int shown = session.totalNudgesShown;
  const int dismissed = int(session.dismissedNudgeLabels.size());
  const qint64 sessionMinutes = session.sessionStartedAt.msecsTo(context.now) / 60000;

  // The minimum of five also keeps the division from zero. Of 5 nudges shown, 3 dismissed is
  // exactly 0.6 and not enough; 4 is.
  if (shown >= 5 && double(dismissed) / shown > 0.6) return SessionIntent::maintenance;
  if (hour < 10 && totalClips < 5) return SessionIntent::explorative;
  if (hour > 20 && averageScore > 0.4) return SessionIntent::consolidative;
  // The test for more than zero clips has to come before the two divisions.
  if (totalClips < 8 && totalClips > 0 &&
      (double(links) / totalClips >= 0.5 || double(codeLike) / totalClips >= 0.5))
    return SessionIntent::explorative;
  if (sessionMinutes >= 45 && totalClips >= 12) return SessionIntent::consolidative;
  if (hasLastIntent && lastIntent == SessionIntent::synthesizing && averageScore > 0.5) return SessionIntent::synthesizing;
  if (hasLastIntent && lastIntent == SessionIntent::explorative && totalClips < 15 && averageScore > 0.3)
    return SessionIntent::explorative;
  if (averageScore > 0.7) return SessionIntent::synthesizing;
  if (averageScore > 0.4 && totalClips < 10) return SessionIntent::explorative;
  return SessionIntent::maintenance;
}

}  // namespace korvel
