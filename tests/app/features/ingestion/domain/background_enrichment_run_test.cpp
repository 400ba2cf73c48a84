#include "features/ingestion/domain/usecases/background_enrichment_run.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

#include "core/database/korvel_database.h"
#include "core/insights/local_signals.h"
#include "core/insights/signal_stream.h"
#include "core/services/background_enrichment_pipeline.h"
#include "core/utils/workload_queue.h"
#include "features/ingestion/domain/usecases/ingest_clip.h"
#include "support/app_test_environment.h"
#include "support/log_capture.h"

namespace korvel {
namespace {

using test::awaitFuture;

// A one-stage pipeline: it counts its runs and may write a tag.
struct TaggingStage : BackgroundEnrichmentStage {
  TaggingStage(KorvelDatabase& db, std::optional<QString> tag, int& runs) : db(db), tag(std::move(tag)), runs(runs) {}
  QString name() const override { return "Tagging"; }
  QFuture<void> process(std::shared_ptr<BackgroundEnrichmentContext> context) override {
    ++runs;
    if (!tag) return QtFuture::makeReadyFuture();
    ClipEventsCompanion update;
    update.tag = *tag;
    return db.update(update, "id = ?", {context->clipId}).then([](int) {});
  }
  KorvelDatabase& db;
  std::optional<QString> tag;
  int& runs;
};

class EnrichmentRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DatabaseOptions options;
    options.path = dir_.filePath("clips.sqlite");
    db_ = std::make_unique<KorvelDatabase>(options);
  }
  void TearDown() override {
    pipeline_.reset();
    db_->close();
  }

  BackgroundEnrichmentRun makeRun(std::optional<QString> stageTag, bool pipelineFails = false) {
    std::vector<std::unique_ptr<BackgroundEnrichmentStage>> stages;
    stages.push_back(std::make_unique<TaggingStage>(*db_, stageTag, stageRuns_));
    pipeline_ = std::make_unique<BackgroundEnrichmentPipeline>(*db_, std::move(stages));
    BackgroundEnrichmentRun::Dependencies deps;
    deps.database = db_.get();
    deps.pipeline = [this, pipelineFails]() -> BackgroundEnrichmentPipeline& {
      if (pipelineFails) throw std::runtime_error("taxonomy codex could not be read");
      return *pipeline_;
    };
    deps.retriage = [this](const ClipEvent& clip) {
      retriaged_ << clip.id;
      return QtFuture::makeReadyFuture();
    };
    return BackgroundEnrichmentRun(deps);
  }
  void addClip(const QString& id, const QString& payload, std::optional<QString> tag) {
    ClipEventsCompanion row = ClipEventsCompanion::insert(id, "created", "text", payload, "hash-" + id);
    row.tag = Value<QString>(tag);
    awaitFuture(db_->insert(row));
  }
  std::optional<QString> tagOf(const QString& id) { return awaitFuture(db_->getClipById(id)).value().tag; }

  QTemporaryDir dir_;
  std::unique_ptr<KorvelDatabase> db_;
  std::unique_ptr<BackgroundEnrichmentPipeline> pipeline_;
  int stageRuns_ = 0;
  QStringList retriaged_;
};

TEST_F(EnrichmentRunTest, TheRunSettlesTheClipsTag) {
  struct Case {
    std::optional<QString> stored;
    std::optional<QString> stageWrites;
    std::optional<QString> expected;
  };
  const Case cases[] = {
      {"#Processing", std::nullopt, "#Untagged"},
      {std::nullopt, std::nullopt, "#Untagged"},
      {"#Error", std::nullopt, "#Untagged"},
      {"#Processing", "Science/Physics", "Science/Physics"},
      {"#Work", std::nullopt, "#Work"},
      {"#UnknownContent", std::nullopt, "#UnknownContent"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const QString id = QString("c%1").arg(n++);
    SCOPED_TRACE(id.toStdString());
    addClip(id, "plain words", c.stored);
    BackgroundEnrichmentRun run = makeRun(c.stageWrites);
    test::LogCapture log;
    awaitFuture(run.runBackgroundEnrichment(id, "plain words"));
    EXPECT_EQ(tagOf(id), c.expected);
    EXPECT_TRUE(log.contains(LogLevel::info, "Background enrichment complete for clip: " + id));
  }
  // Unknown content is triaged again after the pipeline.
  EXPECT_EQ(retriaged_, QStringList{"c5"});
}

TEST_F(EnrichmentRunTest, SensitiveContentIsTaggedAndNeverEnriched) {
  const QString card = "my card 4111 1111 1111 1111 expires soon";
  addClip("s", card, QString("#Processing"));
  BackgroundEnrichmentRun run = makeRun(QString("Finance"));
  awaitFuture(run.runBackgroundEnrichment("s", card));
  EXPECT_EQ(tagOf("s"), QString("#Sensitive"));
  EXPECT_EQ(stageRuns_, 0);
}

TEST_F(EnrichmentRunTest, AFailureOutsideTheStagesLeavesTheClipInError) {
  addClip("f", "plain words", QString("#Processing"));
  BackgroundEnrichmentRun run = makeRun(std::nullopt, true);
  test::LogCapture log;
  awaitFuture(run.runBackgroundEnrichment("f", "plain words"));
  EXPECT_EQ(tagOf("f"), QString("#Error"));
  EXPECT_TRUE(log.contains(LogLevel::error, "Background enrichment failed for f: taxonomy codex could not be read"));
}

// A stage that writes the clip's text, as the file text stage does: on a full
// disk the write fails.
struct TextWritingStage : BackgroundEnrichmentStage {
  TextWritingStage(KorvelDatabase& db, int& runs) : db(db), runs(runs) {}
  QString name() const override { return "File Text"; }
  QFuture<void> process(std::shared_ptr<BackgroundEnrichmentContext> context) override {
    ++runs;
    return db.updateClipArticleText(context->clipId, QString("the text of the report ").repeated(2000))
        .then([](int) {});
  }
  KorvelDatabase& db;
  int& runs;
};

// Enrichment that met a full disk leaves its clip "#Processing" and runs
// again once the library takes writes, without a restart; the others that
// waited follow.
TEST_F(EnrichmentRunTest, EnrichmentThatMetAFullDiskGoesOnOnceWritingWorks) {
  auto setDiskFull = [this](bool full) {
    awaitFuture(db_->run([full](DatabaseConnection& c) {
      const qint64 pages = readInteger(c.selectValue("PRAGMA page_count"));
      c.selectValue(QStringLiteral("PRAGMA max_page_count = %1").arg(full ? pages : 1073741823));
      return 0;
    }));
  };
  addClip("r1", "the quarterly report", QString("#Processing"));
  addClip("r2", "the yearly report", QString("#Processing"));
  std::vector<std::unique_ptr<BackgroundEnrichmentStage>> stages;
  stages.push_back(std::make_unique<TextWritingStage>(*db_, stageRuns_));
  pipeline_ = std::make_unique<BackgroundEnrichmentPipeline>(*db_, std::move(stages));
  BackgroundEnrichmentRun::Dependencies deps;
  deps.database = db_.get();
  deps.pipeline = [this]() -> BackgroundEnrichmentPipeline& { return *pipeline_; };
  deps.retriage = [](const ClipEvent&) { return QtFuture::makeReadyFuture(); };
  deps.storageRetry.firstRetry = std::chrono::milliseconds(100);
  deps.storageRetry.longestRetry = std::chrono::milliseconds(400);
  BackgroundEnrichmentRun run(deps);

  setDiskFull(true);
  awaitFuture(run.runBackgroundEnrichment("r1", "the quarterly report"));
  awaitFuture(run.runBackgroundEnrichment("r2", "the yearly report"));
  EXPECT_EQ(tagOf("r1"), QString("#Processing")) << "not settled without its text, nor failed";
  EXPECT_EQ(tagOf("r2"), QString("#Processing"));
  EXPECT_EQ(run.waitingForStorage().count(), 2);
  // Still full: tried again, and waiting longer each time.
  ASSERT_TRUE(test::waitUntil([&] { return stageRuns_ >= 4; }, 5000));
  EXPECT_EQ(run.waitingForStorage().count(), 2);
  EXPECT_EQ(tagOf("r1"), QString("#Processing"));

  setDiskFull(false);
  ASSERT_TRUE(test::waitUntil([&] { return tagOf("r1") == QString("#Untagged") && tagOf("r2") == QString("#Untagged"); },
                              10000));
  EXPECT_EQ(run.waitingForStorage().count(), 0);
  EXPECT_TRUE(awaitFuture(db_->getClipById("r2")).value().articleText.has_value());
}

// A stage that never finishes, as a run cut short by the application's quit.
struct EndlessStage : BackgroundEnrichmentStage {
  QString name() const override { return "Endless"; }
  QFuture<void> process(std::shared_ptr<BackgroundEnrichmentContext>) override {
    promise.start();
    return promise.future();
  }
  QPromise<void> promise;
};

TEST_F(EnrichmentRunTest, ARunCutShortByItsContainerStillLetsTheQueueGoOn) {
  addClip("q", "plain words", QString("#Processing"));
  std::vector<std::unique_ptr<BackgroundEnrichmentStage>> stages;
  stages.push_back(std::make_unique<EndlessStage>());
  pipeline_ = std::make_unique<BackgroundEnrichmentPipeline>(*db_, std::move(stages));
  BackgroundEnrichmentRun::Dependencies deps;
  deps.database = db_.get();
  deps.pipeline = [this]() -> BackgroundEnrichmentPipeline& { return *pipeline_; };
  deps.retriage = [](const ClipEvent&) { return QtFuture::makeReadyFuture(); };
  auto run = std::make_unique<BackgroundEnrichmentRun>(deps);
  QFuture<void> running = run->runBackgroundEnrichment("q", "plain words");
  EXPECT_FALSE(test::waitUntil([&] { return running.isFinished(); }, 300));
  run.reset();
  EXPECT_TRUE(running.isFinished());
  EXPECT_EQ(tagOf("q"), QString("#Processing"));
}

// The application's own road: the ingest queues the run on the workload queue.
class IngestEnrichmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    awaitFuture(dbProvider(container_).deleteWhere(dbProvider(container_).clipEvents(), "1"));
  }
  void TearDown() override { container_.dispose(); }

  std::optional<QString> ingest(const QString& text) {
    const std::optional<QString> id = awaitFuture(ingestClipUseCaseProvider(container_).execute(text));
    EXPECT_TRUE(test::waitUntil([] { return enrichmentQueue().pendingCount() == 0; }, 20000));
    return id;
  }
  ClipEvent clip(const QString& id) { return awaitFuture(dbProvider(container_).getClipById(id)).value(); }

  ProviderContainer container_;
};

TEST_F(IngestEnrichmentTest, ANewClipIsEnrichedInTheBackgroundAndAFailedOneAgainWhenCopiedAgain) {
  const std::optional<QString> id = ingest("Solar panels on the roof keep the house warm in winter.");
  ASSERT_TRUE(id);
  // The roof and the house: the auto tagging stage gives the clip its subject.
  const QString home = QStringLiteral("Lifestyle \u25B9 Home");
  EXPECT_EQ(clip(*id).tag, home);
  EXPECT_TRUE(clip(*id).extractedKeywords.has_value());

  ClipEventsCompanion failed;
  failed.tag = QStringLiteral("#Error");
  awaitFuture(dbProvider(container_).update(failed, "id = ?", {*id}));
  EXPECT_EQ(ingest("Solar panels on the roof keep the house warm in winter."), id);
  EXPECT_EQ(clip(*id).tag, home);
}

TEST_F(IngestEnrichmentTest, ASensitiveCopyNeverReachesTheBus) {
  QStringList sent;
  // Every clip analysis the bus answers.
  SignalSubscription answers = AnalyticalEnrichedResponse::localSignalStream().listen(
      QCoreApplication::instance(), [&sent](const AnalyticalEnrichedResponse& r) { sent << r.requestId; });
  const std::optional<QString> id = ingest("-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASC\n-----END PRIVATE KEY-----");
  ASSERT_TRUE(id);
  EXPECT_EQ(clip(*id).tag, QString("#Sensitive"));
  EXPECT_EQ(clip(*id).extractedKeywords, std::nullopt);
  EXPECT_TRUE(sent.isEmpty());
  answers.cancel();
}

}  // namespace
}  // namespace korvel
