// The review state: the triage stream and the routine runs it starts, the
// temporal pass on its timer, rebuilds, the adult-content count and the
// lookups by clip id.
#include <gtest/gtest.h>

#include <QPromise>
#include <QTest>

#include <memory>

#include "app/core/state/nudge_list_fixture.h"
#include "core/async/timer_source.h"
#include "core/database/korvel_database.h"
#include "core/state/app_state.h"
#include "core/state/halvex_dna_settings.h"
#include "features/triage/presentation/providers/clip_providers.h"
#include "support/manual_timers.h"

namespace korvel::test {
namespace {

TriageResult resultOf(std::initializer_list<const char*> labels) {
  TriageResult result;
  for (const char* label : labels) result.atoms.push_back(makeAtom(label));
  return result;
}

// A stream the test feeds, and routine passes that wait until released.
class ReviewStateTest : public NudgeListTest {
 protected:
  struct Pass {
    TriageResult result;
    std::shared_ptr<QPromise<std::vector<Nudge>>> promise;
    void finish(std::vector<Nudge> nudges = {}) {
      promise->addResult(std::move(nudges));
      promise->finish();
    }
  };

  ReviewStateTest() {
    container.overrideValue(timerSourceProvider, std::shared_ptr<TimerSource>(timers));
    ReviewStateServices services;
    services.openTriageStream = [this](ProviderContainer&) -> std::optional<QFuture<TriageResult>> {
      streams.push_back(std::make_shared<QPromise<TriageResult>>());
      streams.back()->start();
      return streams.back()->future();
    };
    services.processTriageResult = [this](ProviderContainer&, const TriageResult& r) { return hold(runs, r); };
    services.processTemporalAwareness = [this](ProviderContainer&, const TriageResult& r) {
      return hold(temporalPasses, r);
    };
    container.overrideValue(reviewStateServicesProvider, services);
    // The stored map settings are in before the triage reads them (their load changes them once).
    awaitFuture(halvexDnaSettingsProvider(container).loading());
  }

  static QFuture<std::vector<Nudge>> hold(std::vector<Pass>& passes, const TriageResult& result) {
    passes.push_back({result, std::make_shared<QPromise<std::vector<Nudge>>>()});
    passes.back().promise->start();
    return passes.back().promise->future();
  }
  TriageResultNotifier& triage() { return triageResultProvider(container); }
  void deliver(const TriageResult& result) {
    triage();  // opens the first stream
    streams.back()->addResult(result, streams.back()->future().resultCount());
  }
  std::optional<TriageResult> shown() { return triage().state().value(); }

  std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
  std::vector<std::shared_ptr<QPromise<TriageResult>>> streams;
  std::vector<Pass> runs;
  std::vector<Pass> temporalPasses;
};

TEST_F(ReviewStateTest, ABurstOfResultsIsShownWholeAndRunsTheEngineOnce) {
  EXPECT_TRUE(triage().state().isLoading());
  const TriageResult cached = resultOf({"Rust"});
  const TriageResult fresh = resultOf({"Rust", "Go"});
  deliver(cached);
  deliver(fresh);
  ASSERT_TRUE(waitUntil([&] { return shown() == fresh; }));
  QTest::qWait(20);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].result, cached);
  EXPECT_TRUE(triage().routineRunInFlight());

  // The run's nudges join the list; the next result starts the next run.
  runs[0].finish({nudge("pulse_Rust", "Rust")});
  ASSERT_TRUE(waitUntil([&] { return !triage().routineRunInFlight(); }));
  EXPECT_EQ(ids(), QStringList{"pulse_Rust"});
  const TriageResult later = resultOf({"Zig"});
  deliver(later);
  ASSERT_TRUE(waitUntil([&] { return runs.size() == 2; }));
  EXPECT_EQ(runs[1].result, later);

  // A failed run is dropped and clears its mark.
  runs[1].promise->setException(std::make_exception_ptr(std::runtime_error("engine down")));
  runs[1].promise->finish();
  ASSERT_TRUE(waitUntil([&] { return !triage().routineRunInFlight(); }));
  EXPECT_EQ(shown(), later);
}

TEST_F(ReviewStateTest, TheTemporalPassRunsEveryFiveMinutesOutsideTheHistoryView) {
  triage();
  timers->advance(300'000);  // no result yet
  EXPECT_TRUE(temporalPasses.empty());

  deliver(resultOf({"Rust"}));
  ASSERT_TRUE(waitUntil([&] { return shown().has_value(); }));
  selectedViewProvider(container).select(ViewType::clipboard);
  timers->advance(300'000);
  EXPECT_TRUE(temporalPasses.empty());

  selectedViewProvider(container).select(ViewType::triage);
  timers->advance(299'999);
  EXPECT_TRUE(temporalPasses.empty());
  timers->advance(1);
  ASSERT_EQ(temporalPasses.size(), 1u);
  EXPECT_EQ(temporalPasses[0].result, resultOf({"Rust"}));
  timers->advance(300'000);  // the pass still runs
  EXPECT_EQ(temporalPasses.size(), 1u);

  temporalPasses[0].finish({nudge("temporal_Rust", "Rust", "temporal")});
  ASSERT_TRUE(waitUntil([&] { return !triage().temporalPassInFlight(); }));
  EXPECT_EQ(ids(), QStringList{"temporal_Rust"});
  selectedViewProvider(container).select(ViewType::settings);
  timers->advance(300'000);
  EXPECT_EQ(temporalPasses.size(), 2u);
}

TEST_F(ReviewStateTest, AChangedMapSettingRestartsTheStreamAndItsTimer) {
  deliver(resultOf({"Rust"}));
  ASSERT_TRUE(waitUntil([&] { return runs.size() == 1; }));
  selectedViewProvider(container).select(ViewType::triage);
  timers->advance(200'000);

  halvexDnaSettingsProvider(container).setZoom(2.0);
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(shown(), resultOf({"Rust"}));  // the old value stays until the new stream delivers
  EXPECT_FALSE(triage().routineRunInFlight());

  // The old build's run resumes: its nudges are dropped.
  runs[0].finish({nudge("pulse_Rust", "Rust")});
  QTest::qWait(30);
  EXPECT_TRUE(ids().isEmpty());

  // The timer counts from the restart; the new stream's first result runs the engine.
  timers->advance(100'000);
  EXPECT_TRUE(temporalPasses.empty());
  deliver(resultOf({"Go"}));
  ASSERT_TRUE(waitUntil([&] { return runs.size() == 2; }));
  timers->advance(200'000);
  EXPECT_EQ(temporalPasses.size(), 1u);

  // Invalidating restarts too.
  triage().invalidate();
  EXPECT_EQ(streams.size(), 3u);
}

TEST_F(ReviewStateTest, AFailedStreamBecomesTheErrorValue) {
  deliver(resultOf({"Rust"}));
  ASSERT_TRUE(waitUntil([&] { return shown().has_value(); }));
  streams.back()->setException(std::make_exception_ptr(std::runtime_error("socket closed")));
  streams.back()->finish();
  ASSERT_TRUE(waitUntil([&] { return triage().state().hasError(); }));
  EXPECT_EQ(triage().state().error()->message, "socket closed");

  // A stream that simply ends keeps its last value.
  triage().invalidate();
  deliver(resultOf({"Go"}));
  streams.back()->finish();
  QTest::qWait(30);
  EXPECT_EQ(shown(), resultOf({"Go"}));
}

TEST_F(ReviewStateTest, TheAdultKeywordCountFollowsTheFilterAndTheThemes) {
  NsfwSuppressedCountNotifier& count = nsfwSuppressedCountProvider(container);
  EXPECT_EQ(count.state(), 0);  // loading
  TriageResult result = resultOf({"a", "b", "c"});
  for (ThematicAtom& atom : result.atoms) atom.commonKeywords = {"  NSFW ", "x", "garden"};
  result.atoms[0].commonKeywords << "n" << "erotic-art";
  deliver(result);
  ASSERT_TRUE(waitUntil([&] { return count.state() == 4; }));

  halvexDnaSettingsProvider(container).setState(
      halvexDnaSettingsProvider(container).state().copyWith({.nsfwFilterEnabled = false}));
  EXPECT_EQ(count.state(), 0);
}

TEST_F(ReviewStateTest, LookupsByClipIdAreReadOnceAndKept) {
  awaitFuture(dbProvider(container).insert(
      ClipEventsCompanion::insert("c1", "created", "url", "https://example.org/a", "hash-c1")));
  UrlMetadataNotifier& metadata = urlMetadataProvider(container, QStringLiteral("c1"));
  ClipByIdNotifier& clip = clipByIdProvider(container, QStringLiteral("c1"));
  ASSERT_TRUE(waitUntil([&] { return !metadata.state().isLoading() && !clip.state().isLoading(); }));
  EXPECT_EQ(metadata.row(), std::nullopt);
  EXPECT_EQ((*clip.state().value())->payload, "https://example.org/a");
  ClipByIdNotifier& gone = clipByIdProvider(container, QStringLiteral("gone"));
  ASSERT_TRUE(waitUntil([&] { return gone.state().hasData(); }));
  EXPECT_EQ(*gone.state().value(), std::nullopt);

  UrlMetadataCompanion row;
  row.clipId = QStringLiteral("c1");
  row.title = QStringLiteral("Example");
  awaitFuture(dbProvider(container).insert(row));
  QTest::qWait(30);
  EXPECT_EQ(metadata.row(), std::nullopt);
  EXPECT_EQ(&urlMetadataProvider(container, QStringLiteral("c1")), &metadata);
}

TEST(ReviewSelectionTest, TheKeywordSetIsOnlyCleared) {
  ProviderContainer container;
  SelectedTriageKeywordNotifier& keywords = selectedTriageKeywordProvider(container);
  keywords.setState({"a"});
  EXPECT_TRUE(keywords.clear().isEmpty());
  EXPECT_FALSE(selectedTriageClipProvider(container).state().has_value());
  EXPECT_FALSE(selectedTriageAtomProvider(container).state().has_value());
}

}  // namespace
}  // namespace korvel::test
