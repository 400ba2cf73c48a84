/*
 * Gives engine tests a real RoutineEngine whose surroundings belong to the test alone. Tests
 * register fake routines and a fake planner, call run() with a triage result and inspect the
 * nudges, or the contexts the fakes have recorded. Session state is reached through the container,
 * while the learning services and the queue are handed to the engine as pointers to fixture
 * members.
 */
#pragma once

// A routine engine over a container of its own, private learning memories
// and a private workload queue, with fake routines a test can plan.

#include <functional>
#include <memory>
#include <vector>

#include "core/insights/nudge_engine.h"
#include "core/insights/nudges/feedback_collector.h"
#include "core/insights/nudges/nudge_inertia_service.h"
#include "core/insights/nudges/nudge_outcome_memory.h"
#include "core/insights/session_memory.h"
#include "core/providers/provider_container.h"
#include "core/utils/workload_queue.h"
#include "learning_fixture.h"
#include "support/log_capture.h"
#include "support/nudge_builders.h"

namespace korvel::test {

// A routine whose output a test writes; the body may throw.
class FakeRoutine : public OnboardRoutine {
 public:
  using Body = std::function<RoutineOutput(const RoutineContext&, const FakeRoutine&)>;
  FakeRoutine(ProviderContainer& container, const QString& id, Body body)
      : OnboardRoutine(container, id, id.toUpper()), body_(std::move(body)) {}
  QFuture<RoutineOutput> execute(const RoutineContext& context) override {
    // Counted and recorded before the body is called, so a run whose body throws still shows up in
    // both.
    ++runs;
    seen.push_back(context);
    // An exception from the body leaves execute() directly; it is not wrapped in the future.
    return readyOutput(body_(context, *this));
  }
  // A nudge made the common way, for an atom of that label.
  Nudge nudgeFor(const RoutineContext& context, const QString& label, double confidence = 0.5) const {
    Nudge nudge = makeNudge(context, makeAtom(label), {id()});
    // Routine id and label together, so pivot and Garden give pivot_Garden.
    nudge.id = id() + QLatin1Char('_') + label;
    nudge.confidence = confidence;
    nudge.triggerLabel = id();
    return nudge;
  }
  int runs = 0;
  std::vector<RoutineContext> seen;

 private:
  Body body_;
};

class EngineTest : public LearningTest {
 protected:
  EngineTest() { session().clear(); }
  // Runs before the members are destroyed, so the engine and its services still exist while the
  // container is disposed.
  ~EngineTest() override { container.dispose(); }

  SessionMemory& session() { return sessionMemoryProvider(container); }

  // Registers a planner that plans `plan` (and no intent).
  void planWith(const QStringList& plan) {
    // The engine finds the plan in the artifacts of the routine registered under the id planner.
    // The list is captured by value because the routine outlives this call.
    engine->registerRoutine(std::make_unique<FakeRoutine>(container, QStringLiteral("planner"),
                                                          [plan](const RoutineContext&, const FakeRoutine&) {
                                                            RoutineOutput out;
                                                            out.artifacts.plan = plan;
                                                            return out;
                                                          }));
  }
  FakeRoutine& fake(const QString& id, FakeRoutine::Body body) {
    auto routine = std::make_unique<FakeRoutine>(container, id, std::move(body));
    // Taken before the move, since the engine owns the routine afterwards. The reference lets a
    // test read runs and seen, but must not outlive the engine.
    FakeRoutine& ref = *routine;
    engine->registerRoutine(std::move(routine));
    return ref;
  }
  // A routine that makes one nudge per label.
  FakeRoutine& nudging(const QString& id, const QStringList& labels, double confidence = 0.5) {
    return fake(id, [labels, confidence](const RoutineContext& c, const FakeRoutine& self) {
      RoutineOutput out;
      for (const QString& label : labels) out.nudges.push_back(self.nudgeFor(c, label, confidence));
      return out;
    });
  }
  std::vector<Nudge> run(const TriageResult& result = {}) {
    return awaitFuture(engine->processTriageResult(result));
  }
  static QStringList ids(const std::vector<Nudge>& nudges) {
    QStringList out;
    for (const Nudge& n : nudges) out << n.id;
    return out;
  }

  // Order matters: the engine is declared last, so it is built after the objects it points to and
  // destroyed before them.
  ProviderContainer container;
  WorkloadQueue queue;
  NudgeFeedbackService feedback{prefs.access(), telemetry};
  NudgeOutcomeMemory outcomes{prefs.access(), telemetry};
  NudgeInertiaService inertia{prefs.access(), telemetry};
  std::unique_ptr<RoutineEngine> engine =
      std::make_unique<RoutineEngine>(container, LearningServices{&feedback, &outcomes, &inertia}, &queue);
};

}  // namespace korvel::test
