#pragma once

// The routine engine: turns one workspace triage result into nudges. The
// planner decides a plan of routines, which run as a chain (at most seven
// deep); every routine's nudges pass the session's fatigue gate and are
// weighted by what the learning memories know before they join the result.
// A routine that fails ends the chain with a recovery nudge. A second entry
// runs only the temporal routine. Both passes are background tasks on the
// workload queue.

#include <QFuture>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "core/insights/routines/routine_base.h"
#include "core/providers/provider_container.h"

namespace korvel {

class NudgeFeedbackService;
class NudgeInertiaService;
class NudgeOutcomeMemory;
class ProviderContainer;
class WorkloadQueue;
template <class T>
class UiTask;

// The learning memories the engine consults when it weights fresh nudges.
struct LearningServices {
  NudgeFeedbackService* feedback = nullptr;
  NudgeOutcomeMemory* outcomes = nullptr;
  NudgeInertiaService* inertia = nullptr;

  // The application's instances.
  static LearningServices application();
};

class RoutineEngine : public QObject {
 public:
  static constexpr int kMaxChainDepth = 6;
  static constexpr int kFatigueLimit = 3;

  // `queue` is the application's workload queue unless a test gives another.
  explicit RoutineEngine(ProviderContainer& container, LearningServices learning = LearningServices::application(),
                         WorkloadQueue* queue = nullptr);
  ~RoutineEngine() override;

  // The whole pipeline on one result. Never fails.
  QFuture<std::vector<Nudge>> processTriageResult(const TriageResult& result);
  // The temporal routine alone. Never fails.
  QFuture<std::vector<Nudge>> processTemporalAwareness(const TriageResult& result);

  const AtomScores& lastAtomScores() const { return lastAtomScores_; }
  bool testingMode() const { return testingMode_; }
  void setTestingMode(bool testingMode) { testingMode_ = testingMode; }

  // The registered routines, in registration order.
  QStringList routineIds() const;
  OnboardRoutine* routine(const QString& id) const;
  // Puts a routine under its id, in place of one already there.
  void registerRoutine(std::unique_ptr<OnboardRoutine> routine);

  // The steps of a chain link.
  std::vector<Nudge> gateNudgesForFatigue(const std::vector<Nudge>& nudges);
  std::vector<Nudge> applyFeedbackWeights(const std::vector<Nudge>& nudges);
  QStringList prunePlan(const RoutineArtifacts& artifacts, const QStringList& plan, const QString& routineId) const;

 private:
  RoutineContext baseContext(const TriageResult& result) const;
  UiTask<std::vector<Nudge>> runPipeline(RoutineContext base);
  UiTask<std::vector<Nudge>> processChain(OnboardRoutine* routine, RoutineContext context, int depth,
                                          QSet<QString> visited);
  UiTask<std::vector<Nudge>> runTemporal(OnboardRoutine* routine, RoutineContext context);
  Nudge recoveryNudge(const OnboardRoutine& routine, const RoutineContext& context) const;

  ProviderContainer& container_;
  LearningServices learning_;
  WorkloadQueue* queue_;
  std::vector<std::unique_ptr<OnboardRoutine>> routines_;
  AtomScores lastAtomScores_;
  bool testingMode_ = false;
};

extern const Provider<RoutineEngine> routineEngineProvider;

// The words the routines leave out of their bridges
// (`RoutineContext::exclusionLexicon`): the context map's exclusion lexicon in
// `container`. core/state, which keeps those settings, fills this slot at
// load; while it is empty no word is left out.
using ExclusionLexiconSource = std::function<QStringList(ProviderContainer& container)>;
ExclusionLexiconSource& routineExclusionLexicon();

}  // namespace korvel
