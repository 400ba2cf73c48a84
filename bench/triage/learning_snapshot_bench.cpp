// The review hub's learning snapshot computed again, as it is on every change
// of the triage result, the nudge list or the session: 800 stored telemetry
// events (the newest 300 decoded), feedback ratings, a user profile, twenty
// themes of up to 40 clips and twelve active nudges.
// Run: build/default/bench/bench_learning_snapshot_bench

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <vector>

#include "core/insights/adaptive/user_profile_engine.h"
#include "core/insights/nudges/feedback_collector.h"
#include "core/insights/nudges/nudge_inertia_service.h"
#include "core/insights/nudges/nudge_outcome_memory.h"
#include "core/insights/session_state.h"
#include "core/models/nudge.h"
#include "core/state/insight_state.h"
#include "core/telemetry/korvel_telemetry.h"
#include "features/triage/presentation/providers/insight_telemetry_provider.h"

using namespace korvel;

namespace {

// A fixed moment that stamps the clips and nudges and is also passed to the snapshot, so clip ages
// don't depend on the day of the run.
const QDateTime kNow(QDate(2024, 5, 6), QTime(9, 0, 0));

// The clip count grows with the index and stops at 40: theme 0 gets 10 clips, theme 9 gets 37,
// theme 10 and later 40. The twenty themes together hold 635.
ThematicAtom sampleAtom(int index) {
  ThematicAtom atom;
  atom.label = QStringLiteral("theme %1").arg(index);
  atom.commonKeywords = {QStringLiteral("garden"), QStringLiteral("soil"), QStringLiteral("compost")};
  for (int i = 0; i < 10 + index * 3 && i < 40; ++i) {
    ClipEvent clip;
    clip.id = QStringLiteral("clip-%1-%2").arg(index).arg(i);
    // Clips of a theme lie seven hours apart, shifted by one hour per theme: index 2, i 3 gives 23
    // hours before kNow.
    clip.timestamp = kNow.addSecs(-3600LL * (i * 7 + index));
    clip.contentType = QStringLiteral("text");
    clip.payload = QStringLiteral("Notes on raised beds and compost, entry %1").arg(i);
    atom.clips.push_back(clip);
  }
  return atom;
}

Nudge sampleNudge(int index) {
  Nudge nudge;
  nudge.id = QStringLiteral("nudge-%1").arg(index);
  // Same label form as in sampleAtom, so the twelve nudges carry the labels of the first twelve
  // themes.
  nudge.atom.label = QStringLiteral("theme %1").arg(index);
  nudge.routineType = index % 3 == 0 ? QStringLiteral("pivot") : QStringLiteral("tag_pulse");
  nudge.createdAt = kNow;
  return nudge;
}

void BM_LearningSnapshotOver800StoredEvents(benchmark::State& state) {
  QTemporaryDir dir;
  PreferenceStore store(dir.path() + QStringLiteral("/preferences.json"));
  // The written return type matters: a deduced one would drop the reference and return a copy, not
  // the one store shared by all services.
  const PreferenceAccess access = [&]() -> PreferenceStore& { return store; };
  KorvelTelemetryRepository telemetry(access);
  NudgeFeedbackService feedback(access, telemetry);
  NudgeOutcomeMemory outcomes(access, telemetry);
  NudgeInertiaService inertia(access, telemetry);
  UserProfileEngine profile(access);
  for (int i = 0; i < 800; ++i) {
    // Every fourth event is acted: 200 acted, 600 shown. Multiples of four are even, so the acted
    // ones all go to the interaction layer.
    const bool acted = i % 4 == 0;
    QFuture<void> recorded = telemetry.record(TelemetryEvent::create(
        acted ? QStringLiteral("insight_acted") : QStringLiteral("insight_shown"),
        OrderedJson{{"atom", "theme"}, {"routineType", "tag_pulse"}}, QStringLiteral("nudge-%1").arg(i),
        i % 2 == 0 ? TelemetryLayer::interaction : TelemetryLayer::learning));
    Q_UNUSED(recorded);
  }
  // The recordings above aren't awaited one by one; this wait comes before the timed loop.
  store.flush().waitForFinished();

  // Holds plain pointers to the locals above, which must stay alive through the loop.
  NudgeLearning learning;
  learning.telemetry = &telemetry;
  learning.feedback = &feedback;
  learning.outcomes = &outcomes;
  learning.inertia = &inertia;
  learning.profile = &profile;
  std::vector<ThematicAtom> atoms;
  for (int i = 0; i < 20; ++i) atoms.push_back(sampleAtom(i));
  std::vector<Nudge> nudges;
  for (int i = 0; i < 12; ++i) nudges.push_back(sampleNudge(i));
  SessionState session;
  session.totalNudgesShown = 40;
  // These match labels of both the sample themes and the sample nudges.
  session.actedNudgeLabels = {QStringLiteral("theme 1"), QStringLiteral("theme 2")};

  for (auto _ : state)
    benchmark::DoNotOptimize(readInsightLearningSnapshot(learning, atoms, nudges, session, kNow));
}
BENCHMARK(BM_LearningSnapshotOver800StoredEvents)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
