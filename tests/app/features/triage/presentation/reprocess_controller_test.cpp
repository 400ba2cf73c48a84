// The reprocess controller: its two states per clip, the busy counter, what
// a successful run rebuilds, and what a failure leaves behind.
#include <gtest/gtest.h>

#include <QPromise>
#include <QTest>

#include <memory>

#include "core/services/pipeline_activity.h"
#include "core/state/halvex_dna_settings.h"
#include "core/utils/future_watch.h"
#include "detail_fixture.h"
#include "features/triage/presentation/providers/clip_providers.h"
#include "features/triage/presentation/providers/reprocess_controller.h"

namespace korvel::test {
namespace {

// Replaces the controller's three services with ones that record their calls, so a test can see
// how far a run got. An execute call opens a new promise in `run` and leaves it pending, which
// lets a test look at the state in the middle of a run. The usual order is to call reprocessClip,
// wait until execute was reached, check, call finish(), then await the controller's future and
// check again.
class ReprocessTest : public DetailFixture {
 protected:
  ReprocessTest() {
    // Reads pipelineMissing when called, so a test can flip it between runs. The failure comes
    // back as a failed future, not as a throw.
    services.preparePipeline = [this](ProviderContainer&) {
      ++prepared;
      if (pipelineMissing) return failedFuture<void>(std::make_exception_ptr(std::runtime_error("no pipeline")));
      return QtFuture::makeReadyFuture();
    };
    services.execute = [this](ProviderContainer&, const QString& payload, const QString& id) {
      executed << id + ":" + payload;
      // Replaced on every call but not cleared by finish(). A non-null `run` therefore signals
      // only the first run; later ones are told by the size of `executed`.
      run = std::make_shared<QPromise<void>>();
      run->start();
      return run->future();
    };
    services.invalidatePreview = [this](ProviderContainer&, const QString& id) { previews << id; };
    container->overrideValue(reprocessServicesProvider, services);
  }
  ReprocessController& controller() { return reprocessControllerProvider(*container); }
  // Needs a run that has reached execute, as `run` is null before. The exception goes in first
  // because a finished promise takes no more results or errors.
  void finish(std::exception_ptr error = nullptr) {
    if (error) run->setException(error);
    run->finish();
  }

  ReprocessServices services;
  int prepared = 0;
  bool pipelineMissing = false;
  QStringList executed;
  QStringList previews;
  std::shared_ptr<QPromise<void>> run;
};

TEST_F(ReprocessTest, AnIdWithoutAClipChangesNothing) {
  const auto loading = reprocessLoadingProvider(*container, QString("none"));
  awaitFuture(controller().reprocessClip("none"));
  EXPECT_FALSE(loading->state());
  // Zero shows that the controller gives up before it prepares the pipeline.
  EXPECT_EQ(prepared, 0);
}

TEST_F(ReprocessTest, ASuccessfulRunRebuildsThePreviewTheClusteringAndTheOpenClip) {
  const ClipEvent clip = text("c1", "Old text");
  int streams = 0;
  ReviewStateServices review = ReviewStateServices::application();
  // Starts from the application's services and swaps the stream opener alone, which counts its
  // calls and offers no stream.
  review.openTriageStream = [&](ProviderContainer&) -> std::optional<QFuture<TriageResult>> {
    ++streams;
    return std::nullopt;
  };
  container->overrideValue(reviewStateServicesProvider, review);
  triageResultProvider(*container);
  // The map settings load and may restart the stream meanwhile.
  awaitFuture(halvexDnaSettingsProvider(*container).loading());
  ASSERT_TRUE(drainEvents());
  // A baseline, because the number of openings up to here is not fixed: with 2 so far, the check
  // after the run expects 3.
  const int streamsBefore = streams;
  selectedTriageClipProvider(*container).setState(clip);
  const auto loading = reprocessLoadingProvider(*container, QString("c1"));
  const auto error = reprocessErrorProvider(*container, QString("c1"));
  // Seeded so that the empty error during the run proves a clearing; without it the check would
  // pass on untouched state.
  error->setState(QString("an earlier failure"));

  QFuture<void> done = controller().reprocessClip("c1");
  ASSERT_TRUE(waitUntil([&] { return run != nullptr; }));
  EXPECT_TRUE(loading->state());
  EXPECT_FALSE(error->state()) << "cleared as the run starts";
  EXPECT_EQ(executed, QStringList{"c1:Old text"});
  EXPECT_TRUE(pipelineActivityProvider(*container).state()) << "the busy flag counts the run";

  ClipEventsCompanion change;
  change.articleText = QStringLiteral("New article");
  // The row changes while the run is still pending. The open clip can show the new text afterwards
  // only if it is read again once the run has ended.
  await(db().update(change, "id = ?", {QString("c1")}));
  finish();
  awaitFuture(done);
  EXPECT_FALSE(loading->state());
  EXPECT_FALSE(error->state());
  EXPECT_FALSE(pipelineActivityProvider(*container).state());
  EXPECT_EQ(previews, QStringList{"c1"});
  EXPECT_EQ(streams, streamsBefore + 1) << "the clustering runs again";
  EXPECT_EQ(selectedTriageClipProvider(*container).state()->articleText, "New article");

  // Another clip open in the review: left alone.
  const ClipEvent other = text("c2", "Other");
  selectedTriageClipProvider(*container).setState(other);
  QFuture<void> second = controller().reprocessClip("c1");
  // `run` still holds the first run's promise here, so the wait counts executions. Finishing too
  // early would finish the old promise and leave the second run hanging.
  ASSERT_TRUE(waitUntil([&] { return executed.size() == 2; }));
  finish();
  awaitFuture(second);
  EXPECT_EQ(selectedTriageClipProvider(*container).state(), other);
  // The preview of c1 is dropped again even though c2 is the open clip.
  EXPECT_EQ(previews, (QStringList{"c1", "c1"}));
}

TEST_F(ReprocessTest, FailuresAreStoredAsTextAndClearedByTheNextRun) {
  text("c1", "Text");
  const auto loading = reprocessLoadingProvider(*container, QString("c1"));
  const auto error = reprocessErrorProvider(*container, QString("c1"));

  // No pipeline: the busy counter is never raised.
  pipelineMissing = true;
  awaitFuture(controller().reprocessClip("c1"));
  EXPECT_EQ(error->state(), "no pipeline");
  EXPECT_TRUE(executed.isEmpty());
  EXPECT_FALSE(loading->state());

  // A run that fails: the counter goes back down, nothing is rebuilt.
  pipelineMissing = false;
  QFuture<void> failing = controller().reprocessClip("c1");
  ASSERT_TRUE(waitUntil([&] { return run != nullptr; }));
  // The "no pipeline" text from the run before is gone while this one is still pending.
  EXPECT_FALSE(error->state());
  finish(std::make_exception_ptr(std::runtime_error("disk full")));
  awaitFuture(failing);
  EXPECT_EQ(error->state(), "disk full");
  EXPECT_FALSE(pipelineActivityProvider(*container).state());
  EXPECT_TRUE(previews.isEmpty());
}

TEST_F(ReprocessTest, UnwatchedStateIsDroppedWhenTheRunEnds) {
  text("c1", "Text");
  // Makes the run end with an error, so there is a text that would still be found if the state
  // were kept.
  pipelineMissing = true;
  awaitFuture(controller().reprocessClip("c1"));
  // This look must come first: the next line asks the provider itself, which creates the state
  // anew, and finds it empty.
  EXPECT_EQ(reprocessErrorProvider.ifHeld(*container, QString("c1")), nullptr);
  EXPECT_FALSE(reprocessErrorProvider(*container, QString("c1"))->state());
}

}  // namespace
}  // namespace korvel::test
