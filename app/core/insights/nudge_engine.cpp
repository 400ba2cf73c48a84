/*
 * Runs the routines that turn a triage result into nudges and delivers them through a future. A
 * pass takes a context on entry, waits in the workload queue, asks the planner for a plan and then
 * walks that plan recursively, each link handing its artifacts and trace to the next. A link's
 * nudges go through the fatigue gate first and the learning weights second. Session memory is
 * shared by both kinds of pass, so nudges from one count towards the fatigue seen by the other.
 */
#include "core/insights/nudge_engine.h"

#include <QPointer>

#include <algorithm>
#include <exception>

#include "core/insights/nudge_message_builder.h"
#include "core/insights/nudges/feedback_collector.h"
#include "core/insights/nudges/nudge_inertia_service.h"
#include "core/insights/nudges/nudge_outcome_memory.h"
#include "core/insights/routines/bot_explorer_routine.h"
#include "core/insights/routines/cluster_wake_routine.h"
#include "core/insights/routines/contradiction_routine.h"
#include "core/insights/routines/dedupe_routine.h"
#include "core/insights/routines/housekeeping_routine.h"
#include "core/insights/routines/humanistic_bridge_routine.h"
#include "core/insights/routines/planner_routine.h"
#include "core/insights/routines/summarizer_routine.h"
#include "core/insights/routines/tag_pulse_routine.h"
#include "core/insights/routines/temporal_awareness_routine.h"
#include "core/insights/routines/thematic_pivot_routine.h"
#include "core/insights/session_memory.h"
#include "core/utils/exception_message.h"
#include "core/utils/logger.h"
#include "core/utils/ui_task.h"
#include "core/utils/workload_queue.h"

namespace korvel {
namespace {

// Wraps a known list in a finished future, so early exits have the same return type as queued
// passes. finish must come before the local promise is destroyed, because a QPromise destroyed
// unfinished cancels its future.
QFuture<std::vector<Nudge>> readyNudges(std::vector<Nudge> nudges = {}) {
  QPromise<std::vector<Nudge>> promise;
  promise.start();
  promise.addResult(std::move(nudges));
  promise.finish();
  return promise.future();
}

}  // namespace

const Provider<RoutineEngine> routineEngineProvider{
    "routineEngineProvider", [](ProviderContainer& container) { return std::make_unique<RoutineEngine>(container); }};

// The function-local static is built on the first call, so code in another translation unit that
// fills the slot during static initialization finds a constructed object.
ExclusionLexiconSource& routineExclusionLexicon() {
  static ExclusionLexiconSource source;
  return source;
}

LearningServices LearningServices::application() {
  return {&NudgeFeedbackService::instance(), &NudgeOutcomeMemory::instance(), &NudgeInertiaService::instance()};
}

// A null queue selects the application's queue. Registration order decides the order of
// routineIds, not the order of a run, which follows the planner's plan.
RoutineEngine::RoutineEngine(ProviderContainer& container, LearningServices learning, WorkloadQueue* queue)
    : container_(container), learning_(learning), queue_(queue ? queue : &workloadQueue()) {
  registerRoutine(std::make_unique<PlannerRoutine>(container));
  registerRoutine(std::make_unique<TagPulseRoutine>(container));
  registerRoutine(std::make_unique<ClusterWakeRoutine>(container));
  registerRoutine(std::make_unique<BotExplorerRoutine>(container));
  registerRoutine(std::make_unique<DedupeRoutine>(container));
  registerRoutine(std::make_unique<SummarizerRoutine>(container));
  registerRoutine(std::make_unique<ThematicPivotRoutine>(container));
  registerRoutine(std::make_unique<HousekeepingRoutine>(container));
  registerRoutine(std::make_unique<HumanisticBridgeRoutine>(container));
  registerRoutine(std::make_unique<TemporalAwarenessRoutine>(container));
  registerRoutine(std::make_unique<ContradictionRoutine>(container));
}

RoutineEngine::~RoutineEngine() = default;

QStringList RoutineEngine::routineIds() const {
  QStringList ids;
  for (const auto& r : routines_) ids << r->id();
  return ids;
}

// The engine keeps ownership; the pointer is valid until registerRoutine puts another routine
// under the same id.
OnboardRoutine* RoutineEngine::routine(const QString& id) const {
  for (const auto& r : routines_)
    if (r->id() == id) return r.get();
  return nullptr;
}

// Replacing in place keeps the id's position and makes sure that no id occurs twice.
void RoutineEngine::registerRoutine(std::unique_ptr<OnboardRoutine> routine) {
  for (auto& existing : routines_) {
    if (existing->id() == routine->id()) {
      existing = std::move(routine);
      return;
    }
  }
  routines_.push_back(std::move(routine));
}

RoutineContext RoutineEngine::baseContext(const TriageResult& result) const {
  RoutineContext context;
  context.triageResult = result;
  context.atoms = result.atoms;
  context.artifacts.previousAtomScores = lastAtomScores_;
  // An empty slot tests false, and the exclusion list then keeps its default.
  if (const ExclusionLexiconSource& lexicon = routineExclusionLexicon()) context.exclusionLexicon = lexicon(container_);
  context.now = clockNowDateTime();
  return context;
}

QFuture<std::vector<Nudge>> RoutineEngine::processTriageResult(const TriageResult& result) {
  RoutineContext base = baseContext(result);
  logger().info(QStringLiteral("RoutineEngine: Starting structured analytical pipeline."));
  // Replaced at call time, so this pass's context keeps the scores of the pass before.
  AtomScores scores;
  for (const ThematicAtom& atom : result.atoms) scores.set(atom.label, atom.score);
  lastAtomScores_ = std::move(scores);
  // Testing mode leaves only after the scores are stored, so the next pass compares with this
  // result although no routine ran on it.
  if (testingMode_) {
    logger().info(QStringLiteral("RoutineEngine: Testing mode active. Skipping analytical pipeline."));
    return readyNudges();
  }
  // The task may start after the engine is gone; the QPointer is then null and the task gives an
  // empty list.
  QPointer<RoutineEngine> self(this);
  return queue_->add(
      [self, base = std::move(base)]() {
        if (!self) return readyNudges();
        return self->runPipeline(base).future();
      },
      // Nudges follow each clustering, also while the user works in another
      // window: one short pass per clustering, never held for the focus.
      QStringLiteral("RoutineEngine Pipeline"), WorkloadPriority::interactive);
}

// The context is taken by value because the coroutine outlives the call that starts it, and a
// reference could dangle after the first co_await.
UiTask<std::vector<Nudge>> RoutineEngine::runPipeline(RoutineContext base) {
  std::vector<Nudge> collected;
  try {
    // The planner is executed here, outside the chain, and nudges in its output are not read. Its
    // plan, inferred intent, artifacts and trace are what the pass uses.
    OnboardRoutine* planner = routine(QStringLiteral("planner"));
    if (!planner) co_return collected;
    QFuture<RoutineOutput> planning = planner->execute(base);
    const RoutineOutput planned = co_await awaitFuture(planning, this);
    // A planner that sets no plan is treated like one that sets an empty plan: the pass ends with
    // no nudges and no intent is recorded.
    const QStringList plan = planned.artifacts.plan.value_or(QStringList());
    if (plan.isEmpty()) {
      logger().debug(QStringLiteral("RoutineEngine: No routines planned for this cycle."));
      co_return collected;
    }
    if (planned.artifacts.inferredIntent) sessionMemoryProvider(container_).recordIntent(*planned.artifacts.inferredIntent);
    logger().debug(QStringLiteral("RoutineEngine: Executing plan: ") + plan.join(QStringLiteral(" -> ")));
    // Only the first id is started here; each link finds its successor from the plan in its
    // context. If the first id has no registered routine, the pass ends without trying the later
    // ones.
    if (OnboardRoutine* first = routine(plan.first())) {
      QFuture<std::vector<Nudge>> chain = processChain(first, base.copyWith(planned.artifacts, planned.trace), 0, {}).future();
      const std::vector<Nudge> nudges = co_await awaitFuture(chain, this);
      collected.insert(collected.end(), nudges.begin(), nudges.end());
    }
  } catch (...) {
    logger().error(QStringLiteral("RoutineEngine pipeline crashed: ") + describeException(std::current_exception()));
  }
  co_return collected;
}

// Runs one routine, then the rest of the plan, and returns this link's nudges followed by those of
// later links. Sorting happens within a link, so the joined list follows chain order first and is
// not sorted by confidence as a whole.
UiTask<std::vector<Nudge>> RoutineEngine::processChain(OnboardRoutine* current, RoutineContext context, int depth,
                                                       QSet<QString> visited) {
  // Depth starts at 0 and the limit itself is still allowed: with a limit of 6, depths 0 to 6 run,
  // which is seven routines, and an eighth link returns an empty list.
  if (depth > kMaxChainDepth) {
    logger().warning(QStringLiteral("RoutineEngine: Max chain depth (%1) reached. Breaking at ").arg(kMaxChainDepth) +
                     current->id() + QStringLiteral("."));
    co_return std::vector<Nudge>();
  }
  // Guards against an id that occurs twice in the plan. With a, b, a the third link finds a in the
  // set and stops; without this, indexOf would find the first a again and the chain would go round
  // until the depth limit.
  if (visited.contains(current->id())) {
    logger().warning(QStringLiteral("RoutineEngine: Cycle detected for ") + current->id() +
                     QStringLiteral(". Breaking chain."));
    co_return std::vector<Nudge>();
  }
  visited.insert(current->id());

  std::vector<Nudge> step;
  std::exception_ptr failure;
  try {
    QFuture<RoutineOutput> running = current->execute(context);
    RoutineOutput output = co_await awaitFuture(running, this);
    // The gate comes first, so a nudge that the learning memories then suppress has already raised
    // its atom's fatigue.
    step = applyFeedbackWeights(gateNudgesForFatigue(output.nudges));
    if (output.artifacts.bridges) sessionMemoryProvider(container_).updateBridges(*output.artifacts.bridges);
    // Pruning starts from the plan this link received; a plan in the routine's own output has no
    // say in what runs next.
    const QStringList pruned =
        prunePlan(output.artifacts, context.artifacts.plan.value_or(QStringList()), current->id());
    // The successor is looked up in the pruned plan. With tag_pulse, summarizer, pivot and a low
    // velocity signal, summarizer is removed, tag_pulse is at index 0 and pivot at index 1 runs
    // next. The last id has no successor, which ends the chain.
    const qsizetype at = pruned.indexOf(current->id());
    const QString nextId = at >= 0 && at + 1 < pruned.size() ? pruned.at(at + 1) : QString();
    // A planned id without a registered routine also ends the chain; it is not skipped in favour
    // of the one after it.
    if (OnboardRoutine* next = nextId.isEmpty() ? nullptr : routine(nextId)) {
      logger().debug(QStringLiteral("RoutineEngine: [%1] ").arg(depth) + current->id() + QStringLiteral(" -> ") + nextId);
      const RoutineArtifacts handedOn = output.artifacts.merge(RoutineArtifacts{.plan = pruned});
      QFuture<std::vector<Nudge>> rest =
          processChain(next, context.copyWith(handedOn, output.trace), depth + 1, visited).future();
      const std::vector<Nudge> later = co_await awaitFuture(rest, this);
      step.insert(step.end(), later.begin(), later.end());
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // A failure discards this link's own nudges, even those already weighted, and one recovery nudge
  // takes their place. A later link handles its failure inside its own call, so the nudges of the
  // links before it are kept.
  if (failure) {
    logger().error(QStringLiteral("Routine ") + current->name() + QStringLiteral(" failed in chain: ") +
                   describeException(failure));
    co_return std::vector<Nudge>{recoveryNudge(*current, context)};
  }
  co_return step;
}

// Stands in for a failed routine without passing the fatigue gate or the learning weights, so its
// confidence stays at 0.1. The first atom represents the whole context, and without atoms only a
// placeholder label is set.
Nudge RoutineEngine::recoveryNudge(const OnboardRoutine& failed, const RoutineContext& context) const {
  Nudge nudge;
  nudge.id = QStringLiteral("recovery_") + failed.id() + QLatin1Char('_') +
             QString::number(context.now.toMSecsSinceEpoch());
  if (!context.atoms.empty()) {
    nudge.atom = context.atoms.front();
  } else {
    nudge.atom.label = QStringLiteral("Unknown");
  }
  nudge.message = NudgeMessageBuilder::recovery(failed.name());
  nudge.createdAt = context.now;
  nudge.routineType = QStringLiteral("recovery");
  nudge.title = QStringLiteral("Recovery Assistant");
  nudge.confidence = 0.1;
  nudge.kind = NudgeKind::standard;
  nudge.triggerLabel = QStringLiteral("Engine Recovery");
  return nudge;
}

// Counts of 0, 1 and 2 let a nudge through, while 3 and above drop it; a label not yet in the map
// reads as 0. Counting is done by atom label, so nudges of different routines on one atom share
// the same limit.
std::vector<Nudge> RoutineEngine::gateNudgesForFatigue(const std::vector<Nudge>& nudges) {
  SessionMemory& session = sessionMemoryProvider(container_);
  // One reading on entry: two nudges of one atom below the limit both pass.
  const InsertionOrderedMap<QString, int> fatigue = session.state().nudgeFatigue;
  std::vector<Nudge> kept;
  for (const Nudge& nudge : nudges)
    if (fatigue.value(nudge.atom.label, 0) < kFatigueLimit) kept.push_back(nudge);
  if (kept.size() < nudges.size())
    logger().info(QStringLiteral("RoutineEngine: Filtered %1 nudges due to fatigue gating.")
                      .arg(qsizetype(nudges.size() - kept.size())));
  for (const Nudge& nudge : kept) session.incrementFatigue(nudge.atom.label);
  return kept;
}

std::vector<Nudge> RoutineEngine::applyFeedbackWeights(const std::vector<Nudge>& nudges) {
  std::vector<Nudge> weighted;
  // The lookups only read the memories, so they run one after another.
  for (const Nudge& nudge : nudges) {
    if (learning_.outcomes->shouldSuppress(nudge)) continue;
    if (learning_.inertia->shouldSuppress(nudge.routineType, nudge.atom.label)) continue;
    const double topic = learning_.feedback->getTopicWeight(nudge.atom.label, nudge.routineType);
    const double usefulness = learning_.outcomes->usefulnessWeightFor(nudge);
    const double downgrade = learning_.inertia->getDowngradeMultiplier(nudge.routineType, nudge.atom.label);
    weighted.push_back(nudge.copyWith({.confidence = std::clamp(nudge.confidence * topic * usefulness * downgrade, 0.0, 1.0)}));
  }
  // Equal confidences keep their order.
  std::stable_sort(weighted.begin(), weighted.end(),
                   [](const Nudge& a, const Nudge& b) { return a.confidence > b.confidence; });
  return weighted;
}

// Removes planned routines that the finished routine's findings make pointless. Three bridges from
// pivot keep bot_explorer and four remove it. A missing velocity signal reads as 0.0 and removes
// summarizer like a low one, while exactly 0.1 keeps it.
QStringList RoutineEngine::prunePlan(const RoutineArtifacts& artifacts, const QStringList& plan,
                                     const QString& routineId) const {
  QStringList pruned = plan;
  if (routineId == QLatin1String("pivot") && artifacts.bridges && artifacts.bridges->size() > 3 &&
      pruned.contains(QLatin1String("bot_explorer"))) {
    logger().info(QStringLiteral("RoutineEngine: Pruning bot_explorer due to high thematic density from pivot."));
    pruned.removeAll(QStringLiteral("bot_explorer"));
  }
  if (routineId == QLatin1String("tag_pulse") && artifacts.velocitySignal.value_or(0.0) < 0.1 &&
      pruned.contains(QLatin1String("summarizer"))) {
    logger().info(QStringLiteral("RoutineEngine: Pruning summarizer due to low velocity signal."));
    pruned.removeAll(QStringLiteral("summarizer"));
  }
  return pruned;
}

QFuture<std::vector<Nudge>> RoutineEngine::processTemporalAwareness(const TriageResult& result) {
  OnboardRoutine* temporal = routine(QStringLiteral("temporal"));
  if (!temporal) return readyNudges();
  // The stored scores are read but not replaced, so a temporal pass does not change what the next
  // pipeline pass compares with.
  RoutineContext base = baseContext(result);
  if (testingMode_) return readyNudges();
  QPointer<RoutineEngine> self(this);
  return queue_->add(
      [self, temporal, base = std::move(base)]() {
        // The routine belongs to the engine, so its pointer is used only after the engine is known
        // to be alive.
        if (!self) return readyNudges();
        return self->runTemporal(temporal, base).future();
      },
      QStringLiteral("Temporal Awareness Routine"), WorkloadPriority::interactive);
}

// Unlike a chain link, a failure here gives an empty list and no recovery nudge.
UiTask<std::vector<Nudge>> RoutineEngine::runTemporal(OnboardRoutine* temporal, RoutineContext context) {
  std::vector<Nudge> weighted;
  try {
    QFuture<RoutineOutput> running = temporal->execute(context);
    const RoutineOutput output = co_await awaitFuture(running, this);
    weighted = applyFeedbackWeights(gateNudgesForFatigue(output.nudges));
    SessionMemory& session = sessionMemoryProvider(container_);
    // Marking follows both filters, so a nudge that was held back does not mark its atom as
    // explored.
    for (const Nudge& nudge : weighted)
      if (nudge.kind == NudgeKind::temporal) session.markExplored(QStringLiteral("temporal_") + nudge.atom.label);
  } catch (...) {
    logger().error(QStringLiteral("Temporal awareness routine failed: ") + describeException(std::current_exception()));
    // The exception may come after the weighting, from the session for example, so the list is
    // emptied to make a failed pass return nothing.
    weighted.clear();
  }
  co_return weighted;
}

}  // namespace korvel
