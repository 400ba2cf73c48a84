/*
 * Holds what the routines share: carrying artifacts from one step to the next, filling the common
 * fields of a nudge and wrapping a finished output as a future. copyWith lays a routine's
 * artifacts over the present ones and appends its trace lines, leaving the original context
 * untouched. Routines start from makeNudge and then add their own id, message, kind and
 * confidence.
 */
#include "core/insights/routines/routine_base.h"

#include <QPromise>

namespace korvel {
namespace {

// An unset value keeps the older one, but a value that is set and empty replaces it.
template <class T>
void takeNewer(std::optional<T>& field, const std::optional<T>& newer) {
  if (newer) field = newer;
}

}  // namespace

// Works field by field, so an artifact added to the struct needs its own line here or its newer
// value is lost.
RoutineArtifacts RoutineArtifacts::merge(const RoutineArtifacts& newer) const {
  RoutineArtifacts merged = *this;
  takeNewer(merged.plan, newer.plan);
  takeNewer(merged.velocitySignal, newer.velocitySignal);
  takeNewer(merged.duplicatePairs, newer.duplicatePairs);
  takeNewer(merged.bridges, newer.bridges);
  takeNewer(merged.growthEta, newer.growthEta);
  takeNewer(merged.previousAtomScores, newer.previousAtomScores);
  takeNewer(merged.inferredIntent, newer.inferredIntent);
  return merged;
}

RoutineContext RoutineContext::copyWith(const RoutineArtifacts& newer, const QStringList& traceLines) const {
  RoutineContext copy = *this;
  copy.artifacts = artifacts.merge(newer);
  copy.pipelineTrace << traceLines;
  return copy;
}

OnboardRoutine::OnboardRoutine(ProviderContainer& container, QString id, QString name)
    : container_(container), id_(std::move(id)), name_(std::move(name)) {}

Nudge OnboardRoutine::makeNudge(const RoutineContext& context, const ThematicAtom& atom,
                                const QStringList& steps) const {
  Nudge nudge;
  nudge.atom = atom;
  nudge.createdAt = context.now;
  nudge.routineType = id_;
  nudge.title = name_;
  nudge.pipelineTrace = context.pipelineTrace + steps;
  return nudge;
}

QString OnboardRoutine::timeId(const RoutineContext& context) {
  return QString::number(context.now.toMSecsSinceEpoch());
}

// The future is already finished when it is returned, so its result can be read without waiting.
QFuture<RoutineOutput> readyOutput(RoutineOutput output) {
  QPromise<RoutineOutput> promise;
  promise.start();
  promise.addResult(std::move(output));
  promise.finish();
  return promise.future();
}

// A clip stamped exactly at the start of the window is not counted.
int recentClipCount(const ThematicAtom& atom, const QDateTime& now, std::chrono::seconds window) {
  const QDateTime since = now.addSecs(-window.count());
  int count = 0;
  for (const ClipEvent& clip : atom.clips)
    if (clip.timestamp > since) ++count;
  return count;
}

}  // namespace korvel
