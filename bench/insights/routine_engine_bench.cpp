// One pipeline pass of the routine engine over a triage result of 100 atoms
// with 8 keywords and 6 clips each, half of them growing: the planner, the
// planned routines, the fatigue gate and the learning weights.
// Run: build/default/bench/bench_routine_engine_bench
// The preferences live in a temporary folder for the run only.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "core/insights/nudge_engine.h"
#include "core/insights/nudges/feedback_collector.h"
#include "core/insights/nudges/nudge_inertia_service.h"
#include "core/insights/nudges/nudge_outcome_memory.h"
#include "core/insights/session_memory.h"
#include "core/providers/provider_container.h"
#include "core/telemetry/korvel_telemetry.h"
#include "core/utils/workload_queue.h"

using namespace korvel;

namespace {

TriageResult sampleResult(const QDateTime& now) {
  TriageResult result;
  for (int a = 0; a < 100; ++a) {
    ThematicAtom atom;
    atom.label = QStringLiteral("topic %1").arg(a);
    atom.score = (a % 2 == 0) ? 0.9 : 0.2;
    for (int k = 0; k < 8; ++k) atom.commonKeywords << QStringLiteral("kw%1_%2").arg(a % 17).arg(k);
    for (int c = 0; c < 6; ++c) {
      ClipEvent clip;
      clip.id = QStringLiteral("c%1_%2").arg(a).arg(c);
      clip.timestamp = now.addSecs(-(a % 2 == 0 ? 30 : 7200) * (c + 1));
      clip.contentType = QStringLiteral("text");
      clip.payload = QStringLiteral("notes about topic %1, entry %2").arg(a).arg(c);
      atom.clips.push_back(clip);
    }
    result.atoms.push_back(atom);
  }
  return result;
}

void BM_ProcessTriageResult100Atoms(benchmark::State& state) {
  QTemporaryDir dir;
  PreferenceStore store(dir.path() + QStringLiteral("/learning.json"));
  PreferenceAccess access = [&]() -> PreferenceStore& { return store; };
  KorvelTelemetryRepository telemetry(access);
  NudgeFeedbackService feedback(access, telemetry);
  NudgeOutcomeMemory outcomes(access, telemetry);
  NudgeInertiaService inertia(access, telemetry);
  WorkloadQueue queue;
  ProviderContainer container;
  RoutineEngine engine(container, LearningServices{&feedback, &outcomes, &inertia}, &queue);
  const TriageResult result = sampleResult(QDateTime::currentDateTime());
  size_t nudges = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sessionMemoryProvider(container).clear();
    state.ResumeTiming();
    QFuture<std::vector<Nudge>> pass = engine.processTriageResult(result);
    while (!pass.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    nudges = pass.result().size();
  }
  state.counters["nudges"] = double(nudges);
  container.dispose();
}
BENCHMARK(BM_ProcessTriageResult100Atoms)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Everything the engine keeps in the shared preferences goes to a throwaway folder.
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
  qputenv("XDG_DATA_HOME", home.path().toUtf8());
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
