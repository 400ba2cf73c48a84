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
#include "support/log_capture.h"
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
    services.regenerateTriage = [this](ProviderContainer&) {
      regenerations.push_back(std::make_shared<QPromise<TriageResult>>());
      regenerations.back()->start();
      return regenerations.back()->future();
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
  // The library as the review state first sees it; the stream's run ends with `result`.
  void settle(const TriageResult& result) {
    deliver(result);
    streams.back()->finish();
    ASSERT_TRUE(waitUntil([&] { return triage().followsLibrary() && !triage().clusteringInFlight(); }));
  }
  // `count` new clips, still waiting for enrichment when `processing`.
  void addClips(int count, bool processing = false) {
    awaitFuture(dbProvider(container).transaction([this, count, processing](DatabaseConnection& c) {
      for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("clip-%1").arg(nextClip++);
        ClipEventsCompanion row = ClipEventsCompanion::insert(id, "created", "text", "text of " + id, "hash-" + id);
        if (processing) row.tag = QStringLiteral("#Processing");
        c.insert(row);
      }
      return 0;
    }));
  }
  void finishRegeneration(size_t index, const TriageResult& result) {
    regenerations.at(index)->addResult(result);
    regenerations.at(index)->finish();
  }

  std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
  std::vector<std::shared_ptr<QPromise<TriageResult>>> streams;
  std::vector<std::shared_ptr<QPromise<TriageResult>>> regenerations;
  int nextClip = 0;
  std::vector<Pass> runs;
  std::vector<Pass> temporalPasses;
};

TEST_F(ReviewStateTest, ABurstOfResultsIsShownWholeAndTheEngineFollowsTheNewest) {
  EXPECT_TRUE(triage().state().isLoading());
  const TriageResult cached = resultOf({"Rust"});
  const TriageResult fresh = resultOf({"Rust", "Go"});
  deliver(cached);
  deliver(fresh);
  ASSERT_TRUE(waitUntil([&] { return shown() == fresh; }));
  ASSERT_TRUE(drainEvents());
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].result, cached);
  EXPECT_TRUE(triage().routineRunInFlight());

  // The run's nudges join the list; the result that came meanwhile gets a
  // run of its own at once, so the nudges follow the newest clustering.
  runs[0].finish({nudge("pulse_Rust", "Rust")});
  ASSERT_TRUE(waitUntil([&] { return runs.size() == 2; }));
  EXPECT_EQ(runs[1].result, fresh);
  EXPECT_EQ(ids(), QStringList{"pulse_Rust"});
  runs[1].finish({});
  ASSERT_TRUE(waitUntil([&] { return !triage().routineRunInFlight(); }));
  ASSERT_TRUE(drainEvents());
  EXPECT_EQ(runs.size(), 2u) << "no run without a newer result";
  const TriageResult later = resultOf({"Zig"});
  deliver(later);
  ASSERT_TRUE(waitUntil([&] { return runs.size() == 3; }));
  EXPECT_EQ(runs[2].result, later);

  // A failed run is dropped and clears its mark.
  runs[2].promise->setException(std::make_exception_ptr(std::runtime_error("engine down")));
  runs[2].promise->finish();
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

// Each new map takes with it the nudges about themes it no longer holds, as
// soon as it arrives, before its own routine run; a failed clustering keeps
// the list as it was.
TEST_F(ReviewStateTest, ANewMapTakesTheNudgesOfThemesItNoLongerHolds) {
  deliver(resultOf({"Rust", "Go"}));
  ASSERT_TRUE(waitUntil([&] { return runs.size() == 1; }));
  add({nudge("pulse_Rust", "Rust"), nudge("pulse_Go", "Go")});
  ASSERT_EQ(ids(), (QStringList{"pulse_Rust", "pulse_Go"}));

  TriageResult failed = resultOf({});
  failed.error = QStringLiteral("Clustering timed out after 20 s");
  deliver(failed);
  ASSERT_TRUE(waitUntil([&] { return shown() == failed; }));
  EXPECT_EQ(ids(), (QStringList{"pulse_Rust", "pulse_Go"}));

  deliver(resultOf({"Rust", "Zig"}));
  ASSERT_TRUE(waitUntil([&] { return shown() == resultOf({"Rust", "Zig"}); }));
  EXPECT_EQ(ids(), QStringList{"pulse_Rust"}) << "the run in flight does not hold the list back";
  EXPECT_EQ(runs.size(), 1u);
}

// A run whose routines fail is logged, not dropped unseen; the next result
// still gets its run.
TEST_F(ReviewStateTest, AFailedRoutineRunIsLoggedAndTheNextResultRuns) {
  LogCapture log;
  deliver(resultOf({"Rust"}));
  ASSERT_TRUE(waitUntil([&] { return runs.size() == 1; }));
  runs[0].promise->setException(std::make_exception_ptr(std::runtime_error("the engine went away")));
  runs[0].promise->finish();
  ASSERT_TRUE(waitUntil([&] { return !triage().routineRunInFlight(); }));
  EXPECT_TRUE(log.messages(LogLevel::warning).contains("No nudges came of the newest map"))
      << log.messages().join("\n").toStdString();
  deliver(resultOf({"Go"}));
  ASSERT_TRUE(waitUntil([&] { return runs.size() == 2; }));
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
  ASSERT_TRUE(drainEvents());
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
  ASSERT_TRUE(drainEvents());
  EXPECT_EQ(shown(), resultOf({"Go"}));
}

// The map follows the library: 20 changed clips at once, fewer after two
// minutes; the new map reaches the screen and the routine engine.
TEST_F(ReviewStateTest, TheMapIsWorkedOutAgainAsClipsArrive) {
  settle(resultOf({"Rust"}));
  addClips(19);
  ASSERT_TRUE(waitUntil([&] { return triage().pendingChanges() == 19; }));
  EXPECT_EQ(triageChangesSinceMapProvider(container).state(), 19);  // what the faces tell
  EXPECT_TRUE(regenerations.empty());
  addClips(1);
  ASSERT_TRUE(waitUntil([&] { return regenerations.size() == 1; }));
  EXPECT_EQ(triage().pendingChanges(), 0);
  EXPECT_EQ(triageChangesSinceMapProvider(container).state(), 0);
  EXPECT_TRUE(triageClusteringProvider(container).state());
  runs[0].finish();
  ASSERT_TRUE(waitUntil([&] { return !triage().routineRunInFlight(); }));
  finishRegeneration(0, resultOf({"Rust", "Go"}));
  ASSERT_TRUE(waitUntil([&] { return shown() == resultOf({"Rust", "Go"}); }));
  ASSERT_TRUE(waitUntil([&] { return runs.size() == 2; }));
  EXPECT_EQ(runs[1].result, resultOf({"Rust", "Go"}));
  EXPECT_FALSE(triageClusteringProvider(container).state());

  // A few clips wait for the two minutes, counted from the first of them.
  addClips(3);
  ASSERT_TRUE(waitUntil([&] { return triage().pendingChanges() == 3; }));
  timers->advance(60'000);
  addClips(2);
  ASSERT_TRUE(waitUntil([&] { return triage().pendingChanges() == 5; }));
  timers->advance(59'999);
  EXPECT_EQ(regenerations.size(), 1u);
  timers->advance(1);
  EXPECT_EQ(regenerations.size(), 2u);
}

// Enrichment, archiving and deleting count as changes; clips still waiting
// for enrichment count once, when they arrive or when they are done.
TEST_F(ReviewStateTest, EnrichedArchivedAndDeletedClipsCountAsChanges) {
  settle(resultOf({"Rust"}));
  const struct {
    const char* step;
    std::function<void()> change;
    qint64 counted;
  } cases[] = {
      {"added, waiting", [&] { addClips(4, true); }, 4},
      {"enriched", [&] {
         awaitFuture(dbProvider(container).run([](DatabaseConnection& c) {
           return c.execute("UPDATE clip_events SET tag = '#Untagged' WHERE tag = '#Processing'");
         }));
         awaitFuture(dbProvider(container).insert(ClipEventsCompanion::insert("poke", "created", "text", "p", "h-p")));
       }, 4 + 4 + 1},
      {"archived", [&] {
         ClipEventsCompanion archived;
         archived.isArchived = true;
         awaitFuture(dbProvider(container).update(archived, "id IN ('clip-0', 'clip-1')"));
       }, 9 + 2},
      {"deleted", [&] { awaitFuture(dbProvider(container).deleteWhere(dbProvider(container).clipEvents(), "id = 'clip-2'")); }, 11 + 1},
  };
  for (const auto& c : cases) {
    c.change();
    EXPECT_TRUE(waitUntil([&] { return triage().pendingChanges() == c.counted; })) << c.step << ": " << triage().pendingChanges();
  }
  EXPECT_TRUE(regenerations.empty());
}

// One clustering at a time: the stream's own run included. A refresh asked
// for meanwhile runs once, after it; opening the review or history view on
// an older map asks at once.
TEST_F(ReviewStateTest, OneClusteringAtATimeAndOpeningAViewAsksForOne) {
  triage();
  ASSERT_TRUE(waitUntil([&] { return triage().followsLibrary(); }));
  EXPECT_TRUE(triage().clusteringInFlight());  // the stream runs
  addClips(25);
  ASSERT_TRUE(waitUntil([&] { return triage().pendingChanges() == 25; }));
  EXPECT_TRUE(regenerations.empty());
  deliver(resultOf({"Rust"}));
  streams.back()->finish();
  ASSERT_TRUE(waitUntil([&] { return regenerations.size() == 1; }));

  addClips(20);
  // The library's change is counted before the user asks, so the refresh that
  // follows starts the count again from nothing.
  ASSERT_TRUE(waitUntil([&] { return triage().pendingChanges() == 20; }));
  triage().refreshNow();
  ASSERT_TRUE(drainEvents());
  EXPECT_EQ(regenerations.size(), 1u);
  finishRegeneration(0, resultOf({"Go"}));
  ASSERT_TRUE(waitUntil([&] { return regenerations.size() == 2; }));
  finishRegeneration(1, resultOf({"Zig"}));
  ASSERT_TRUE(waitUntil([&] { return shown() == resultOf({"Zig"}) && !triage().clusteringInFlight(); }));
  EXPECT_EQ(regenerations.size(), 2u);

  // Views: nothing changed, nothing asked; one change, and the review asks.
  selectedViewProvider(container).select(ViewType::triage);
  selectedViewProvider(container).select(ViewType::clipboard);
  EXPECT_EQ(regenerations.size(), 2u);
  addClips(1);
  ASSERT_TRUE(waitUntil([&] { return triage().pendingChanges() == 1; }));
  selectedViewProvider(container).select(ViewType::settings);
  EXPECT_EQ(regenerations.size(), 2u);
  selectedViewProvider(container).select(ViewType::clipboard);
  // It waits out the gap after the last refresh; the user's own request would not.
  timers->advance(14'999);
  EXPECT_EQ(regenerations.size(), 2u);
  timers->advance(1);
  EXPECT_EQ(regenerations.size(), 3u);
}

// A background refresh that fails leaves the map on screen; the user's own
// "Analyze Now" shows what came, an error included.
TEST_F(ReviewStateTest, AFailedBackgroundRefreshKeepsTheMapShown) {
  settle(resultOf({"Rust"}));
  addClips(20);
  ASSERT_TRUE(waitUntil([&] { return regenerations.size() == 1; }));
  TriageResult failed;
  failed.error = QStringLiteral("Clustering timed out");
  finishRegeneration(0, failed);
  ASSERT_TRUE(waitUntil([&] { return !triage().clusteringInFlight(); }));
  EXPECT_EQ(shown(), resultOf({"Rust"}));

  triage().refreshNow();
  ASSERT_EQ(regenerations.size(), 2u);
  regenerations[1]->setException(std::make_exception_ptr(std::runtime_error("bus gone")));
  regenerations[1]->finish();
  ASSERT_TRUE(waitUntil([&] { return shown() && shown()->error == QStringLiteral("bus gone"); }));
  EXPECT_TRUE(shown()->atoms.empty());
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
  // A watch woken by the write would run on the database thread, then answer here.
  awaitFuture(dbProvider(container).run([](DatabaseConnection&) { return 0; }));
  ASSERT_TRUE(drainEvents());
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
