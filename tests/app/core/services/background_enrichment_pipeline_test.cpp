/*
 * Runs the enrichment pipeline over clips in a real database inside a temporary folder and checks
 * what it leaves on the clip's row, in the returned context and in the fakes. File text, media
 * reports and taxonomy come from fakes that hold preset answers and record their calls, and the
 * texts sent to the bus are collected in a list. A test stores a clip, sets the fakes, runs the
 * pipeline and reads the row back. The stages are built from the fixture's current members, so a
 * test that replaces one of them or changes the link policy must build the pipeline again. The
 * link tests add a local web server, and the last test checks the address rules by themselves.
 */
#include "core/services/background_enrichment_pipeline.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

#include "core/database/korvel_database.h"
#include "core/engine_client/clip_file_text_states.h"
#include "core/engine_client/gravelock_engine_client.h"
#include "core/engine_client/supervisor_store.h"
#include "core/insights/clipboard_enricher.h"
#include "core/insights/local_signals.h"
#include "core/services/background_enrichment_stages.h"
#include "core/services/favicon_service.h"
#include "core/services/public_address.h"
#include "core/services/taxonomy_service.h"
#include "support/local_http_server.h"
#include "support/app_test_environment.h"
#include "support/log_capture.h"

namespace korvel {
namespace {

using test::awaitFuture;

// File text and recognition as the test sets them; every call recorded.
struct FakeFiles : FileTextSource {
  // The call is recorded before any outcome is chosen, so failed attempts count too. The plain
  // failure flag wins over a preset exception, and the preset text is returned when neither is
  // set.
  QFuture<std::optional<QString>> extract(const QString& path, const std::optional<QString>& bookmark,
                                          const QString& subtype) override {
    // The entry joins path, bookmark and subtype with bars, such as
    // "scan.pdf|bookmark-pdf|file_doc" after the folder. A dash marks a missing bookmark.
    extracted << path + "|" + bookmark.value_or("-") + "|" + subtype;
    if (failExtraction) {
      return QtFuture::makeExceptionalFuture<std::optional<QString>>(
          std::make_exception_ptr(std::runtime_error("Worker timed out")));
    }
    // The exception is passed on with its own type, which lets a test tell an engine that is down
    // from a file it cannot read.
    if (failure) return QtFuture::makeExceptionalFuture<std::optional<QString>>(failure);
    return QtFuture::makeReadyFuture(text);
  }
  QFuture<std::optional<QString>> recognize(const QString& path) override {
    recognized << path;
    return QtFuture::makeReadyFuture(recognition);
  }
  // Left unset, this means that extraction succeeded but found no text, which differs from a
  // failure.
  std::optional<QString> text;
  std::optional<QString> recognition;
  bool failExtraction = false;
  std::exception_ptr failure;
  QStringList extracted;
  QStringList recognized;
};

struct FakeMedia : MediaReportSource {
  QFuture<std::optional<MediaMetadataSnapshot>> extract(const QString&, const QString&) override {
    // Counted before the failure check, so a zero proves that the media source was not asked at
    // all.
    ++calls;
    if (fail) {
      return QtFuture::makeExceptionalFuture<std::optional<MediaMetadataSnapshot>>(
          std::make_exception_ptr(std::runtime_error("probe crashed")));
    }
    // The first string is the full report, which a video clip gets as its article text. The second
    // is the one-line summary.
    return QtFuture::makeReadyFuture(
        std::optional<MediaMetadataSnapshot>(MediaMetadataSnapshot{"Kind: Image\nSize: 4 KB", "PNG image, 4 KB"}));
  }
  bool fail = false;
  int calls = 0;
};

struct FakeTaxonomy : TaxonomyService, TaxonomyServiceSource {
  QFuture<QList<TaxonomySuggestion>> getSuggestions(const QString& text) override {
    asked << text;
    return QtFuture::makeReadyFuture(suggestions);
  }
  QFuture<std::shared_ptr<TaxonomyService>> ready() override {
    // A missing service is reported as a failed future with a type of its own. The pipeline must
    // not count that as a stage failure.
    if (!available) {
      return QtFuture::makeExceptionalFuture<std::shared_ptr<TaxonomyService>>(
          std::make_exception_ptr(TaxonomyServiceUnavailable()));
    }
    // The pointer shares ownership with an empty pointer, so it refers to this fake without owning
    // it. Dropping it deletes nothing, and the fixture's own pointer must keep the fake alive
    // while the pipeline uses it.
    return QtFuture::makeReadyFuture(std::shared_ptr<TaxonomyService>(std::shared_ptr<TaxonomyService>(), this));
  }
  QList<TaxonomySuggestion> suggestions;
  QStringList asked;
  bool available = true;
};

class PipelineTest : public ::testing::Test {
 protected:
  // The order matters: the enricher needs the open database, and the pipeline needs both of them
  // and the favicon service.
  void SetUp() override {
    DatabaseOptions options;
    options.path = dir_.filePath("clips.sqlite");
    db_ = std::make_unique<KorvelDatabase>(options);
    // The bus answers; the texts that reach it are recorded.
    enricher_ = std::make_unique<AnalyticalEnricher>(
        *db_, AnalyticalEnricher::Transport{AnalyticalEnricher::kTimeout, [this](const ProcessClipRequest& request) {
                                              busTexts_ << request.text;
                                              // The request is answered inside the transport call,
                                              // which is how a stored row comes to have keywords
                                              // without a real bus.
                                              request.sendLocalSignal();
                                            }});
    FaviconService::Options icons;
    icons.cacheDir = dir_.filePath("favicons");
    favicons_ = std::make_unique<FaviconService>(icons);
    build({});
  }
  // Users go before what they use: first the pipeline, then the enricher and the file states, then
  // the store under the states. The database is closed last, before the temporary folder is
  // removed.
  void TearDown() override {
    pipeline_.reset();
    enricher_.reset();
    fileStatesOwned_.reset();
    supervisorStore_.reset();
    db_->close();
  }

  // Hands the current members to new stages and replaces the old pipeline. Setting files_ or
  // fileStates_ to null has no effect on a pipeline that is already built, so such a change needs
  // another call.
  void build(LinkFetchPolicy policy) {
    pipeline_ = std::make_unique<BackgroundEnrichmentPipeline>(
        *db_, makeEnrichmentStages({*db_, files_, *favicons_, media_, *taxonomy_, *enricher_, policy, fileStates_}));
  }

  // The hash is made from the id, so several clips may share one payload and still differ in their
  // hash. Passing an empty tag stores no tag at all, while leaving the argument out stores
  // "#Processing".
  QString addClip(const QString& id, const QString& type, const QString& payload,
                  std::optional<QString> tag = QString("#Processing"), std::optional<QString> article = std::nullopt) {
    ClipEventsCompanion row = ClipEventsCompanion::insert(id, "created", type, payload, "hash-" + id);
    row.tag = Value<QString>(tag);
    row.articleText = Value<QString>(article);
    row.securityScopedBookmark = Value<QString>(std::optional<QString>("bookmark-" + id));
    // The insert is awaited, so the row is there before a pipeline run looks for it.
    awaitFuture(db_->insert(row));
    return id;
  }
  // The file gets its length by resizing and holds no meaningful content. The text a test expects
  // comes from the fakes, and only the name and size matter here.
  QString writeFile(const QString& name, qint64 size = 100) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.resize(size);
    return path;
  }
  // Throws when the row does not exist, so call it for stored clips only.
  ClipEvent clip(const QString& id) { return awaitFuture(db_->getClipById(id)).value(); }
  // The pipeline takes the payload first and the id second, the reverse of this helper.
  BackgroundEnrichmentContext run(const QString& id, const QString& payload) {
    return awaitFuture(pipeline_->execute(payload, id), 40000);
  }

  // Declared first because the supervisor store below takes its path from it during construction.
  // Members are destroyed in reverse order, so the folder also outlives everything that keeps
  // files in it.
  QTemporaryDir dir_;
  std::unique_ptr<KorvelDatabase> db_;
  std::unique_ptr<AnalyticalEnricher> enricher_;
  std::unique_ptr<FaviconService> favicons_;
  std::shared_ptr<FakeFiles> files_ = std::make_shared<FakeFiles>();
  std::shared_ptr<FakeMedia> media_ = std::make_shared<FakeMedia>();
  std::shared_ptr<FakeTaxonomy> taxonomy_ = std::make_shared<FakeTaxonomy>();
  std::unique_ptr<SupervisorStore> supervisorStore_ =
      std::make_unique<SupervisorStore>(dir_.filePath("support/korvel_gravelock_supervisor.sqlite"));
  std::unique_ptr<ClipFileTextStates> fileStatesOwned_ = std::make_unique<ClipFileTextStates>(*supervisorStore_);
  // The pipeline gets this plain pointer. A test can set it to null to build without a place for
  // file states while the owned object lives on.
  ClipFileTextStates* fileStates_ = fileStatesOwned_.get();
  std::unique_ptr<BackgroundEnrichmentPipeline> pipeline_;
  QStringList busTexts_;
};

TEST_F(PipelineTest, ATextClipIsTaggedByItsSubjectAndEnrichedFromItsPayload) {
  const QString text = "Quantum entanglement links particles across distance.";
  addClip("t", "text", text);
  // Three suggestions probe the choice: 64.9 is too low, a score that is not a number must not
  // pass any comparison by accident, and 70 is accepted. The accepted one stands last, so taking
  // the first entry would fail.
  taxonomy_->suggestions = {{64.9, "Science/Almost"}, {std::numeric_limits<double>::quiet_NaN(), "Never"},
                            {70, "Science/Physics"}};
  const BackgroundEnrichmentContext context = run("t", text);

  const ClipEvent stored = clip("t");
  // The payload of a text clip is already its text, so it is not copied into the article text, and
  // a short one gets no summary.
  EXPECT_EQ(stored.articleText, std::nullopt);
  EXPECT_EQ(stored.generatedSummary, std::nullopt);
  EXPECT_EQ(stored.tag, QString("Science/Physics"));
  EXPECT_EQ(context.metadata.value("autoTag").toString(), "Science/Physics");
  EXPECT_TRUE(context.stageFailures().isEmpty());
  EXPECT_EQ(toString(context.outcome), "DecisionOutcome.proceed");
  EXPECT_EQ(taxonomy_->asked, QStringList{text});
  EXPECT_EQ(busTexts_, QStringList{text});
  EXPECT_TRUE(files_->extracted.isEmpty());
  EXPECT_TRUE(stored.extractedKeywords.has_value());  // the bus's answer was stored
}

// The table covers which tags give way when a subject is found and when none is. A score of 40
// leaves "#Work" in place, while the plain word "work" becomes "#Document".
TEST_F(PipelineTest, SubjectAndArtifactTagsReplaceOnlyWhatTheyMay) {
  const QString pdf = writeFile("paper.pdf");
  files_->text = "A paper about the thermal behaviour of roofs and panels.";
  struct Case {
    std::optional<QString> stored;
    QList<TaxonomySuggestion> suggestions;
    std::optional<QString> expected;
  };
  const Case cases[] = {
      // A subject tag replaces any tag.
      {"#Work", {{80, "Engineering/Energy"}}, "Engineering/Energy"},
      // No qualifying suggestion: a person's "#" tag stays, a plain word or a placeholder gives way.
      {"#Work", {{40, "Engineering/Energy"}}, "#Work"},
      {"work", {}, "#Document"},
      {"#LowQuality", {}, "#Document"},
      {std::nullopt, {}, "#Document"},
      // "Uncategorized" falls back to the artifact tag.
      {"#Processing", {{90, "Uncategorized"}, {95, "Other"}}, "#Document"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A fresh id per case, pdf0 to pdf5, means that no case starts from the tag an earlier run has
    // written.
    const QString id = QString("pdf%1").arg(n++);
    SCOPED_TRACE(id.toStdString());
    addClip(id, "filePath", pdf, c.stored);
    taxonomy_->suggestions = c.suggestions;
    run(id, pdf);
    EXPECT_EQ(clip(id).tag, c.expected);
  }
  // Without a taxonomy service in the build the artifact tag still comes.
  taxonomy_->available = false;
  // The loop above has filled this list. It is cleared so that the final check speaks of the last
  // run alone.
  taxonomy_->asked.clear();
  addClip("plain", "filePath", pdf, QString("#Processing"));
  const BackgroundEnrichmentContext context = run("plain", pdf);
  EXPECT_TRUE(context.stageFailures().isEmpty());
  EXPECT_EQ(clip("plain").tag, QString("#Document"));
  EXPECT_TRUE(taxonomy_->asked.isEmpty());
}

TEST_F(PipelineTest, AFilesTextComesFromExtractionOrElseFromRecognition) {
  const QString pdf = writeFile("scan.pdf");
  const QString image = writeFile("board.png");
  const QString video = writeFile("talk.mp4");
  // 26,214,400 bytes is 25 × 1,048,576, a size at which the archive counts as too big to extract.
  const QString archive = writeFile("backup.zip", 26'214'400);
  // The clip starts with an article text, so the check below can tell replacement from filling an
  // empty field.
  addClip("pdf", "filePath", pdf, QString("#Processing"), QString("old text"));
  addClip("image", "imagePath", image);
  addClip("video", "videoPath", video);
  addClip("archive", "filePath", archive);

  // A PDF whose extraction gives nothing useful goes to recognition; the
  // text found replaces the old one.
  files_->text = QString("   ");
  // The blanks around the words must be gone in both the row and the context.
  files_->recognition = QString("  Scanned words  ");
  BackgroundEnrichmentContext context = run("pdf", pdf);
  EXPECT_EQ(files_->extracted, QStringList{pdf + "|bookmark-pdf|file_doc"});
  EXPECT_EQ(files_->recognized, QStringList{pdf});
  EXPECT_EQ(clip("pdf").articleText, QString("Scanned words"));
  EXPECT_EQ(context.extractedText, QString("Scanned words"));
  // The text stays; the file's report gives only the one-line summary.
  EXPECT_TRUE(clip("pdf").generatedSummary.has_value());
  EXPECT_TRUE(context.metadata.value("fileArtifactMetadata").toString().contains("Name: scan.pdf"));

  // An image always goes to recognition, never to extraction.
  files_->extracted.clear();
  files_->recognized.clear();
  run("image", image);
  EXPECT_TRUE(files_->extracted.isEmpty());
  EXPECT_EQ(files_->recognized, QStringList{image});

  // Videos and big archives are never extracted: they get a report.
  files_->extracted.clear();
  files_->recognized.clear();
  run("video", video);
  context = run("archive", archive);
  EXPECT_TRUE(files_->extracted.isEmpty());
  EXPECT_TRUE(files_->recognized.isEmpty());
  // With no text to be had, the file's own report becomes the article text.
  EXPECT_TRUE(clip("archive").articleText.value_or("").contains("Name: backup.zip"));
  EXPECT_EQ(clip("archive").tag, QString("#Archive"));
  // The video's text is the fake's fixed report, which shows that it came from the media source
  // and not from the file report used for the archive.
  EXPECT_EQ(clip("video").articleText, QString("Kind: Image\nSize: 4 KB"));
}

TEST_F(PipelineTest, AFailingStageIsRecordedAndTheOthersStillRun) {
  const QString image = writeFile("photo.png");
  addClip("img", "imagePath", image);
  media_->fail = true;
  files_->recognition = QString("A sign that reads OPEN");
  // The capture has to exist before the run, since it can only hold what is logged during its
  // lifetime.
  test::LogCapture log;
  const BackgroundEnrichmentContext context = run("img", image);
  const QStringList failures = context.stageFailures();
  // An assertion that ends the test here protects the index access on the next line.
  ASSERT_EQ(failures.size(), 1);
  // A failure is recorded as the stage's name, a colon and the message of the exception.
  EXPECT_EQ(failures[0], "Media Metadata: probe crashed");
  EXPECT_TRUE(log.contains(LogLevel::error, "Stage failed: Media Metadata"));
  // The stages after it ran on what was written before.
  EXPECT_EQ(clip("img").tag, QString("#ImageAsset"));
  // The recognised text was written before the media stage failed, and being short it serves as
  // the summary unchanged.
  EXPECT_EQ(clip("img").generatedSummary, QString("A sign that reads OPEN"));
  EXPECT_EQ(busTexts_, QStringList{"A sign that reads OPEN"});
}

TEST_F(PipelineTest, AFailedExtractionFailsOnlyItsStage) {
  const QString doc = writeFile("notes.docx");
  addClip("doc", "filePath", doc);
  files_->failExtraction = true;
  const BackgroundEnrichmentContext context = run("doc", doc);
  EXPECT_EQ(context.stageFailures(), QStringList{"File Extraction: Worker timed out"});
  EXPECT_EQ(clip("doc").tag, QString("#Document"));
  // The failed extraction leaves the clip without text, so the file's report takes that place.
  EXPECT_TRUE(clip("doc").articleText.value_or("").contains("Name: notes.docx"));

  // Without a file text service the stage says so instead of pretending.
  files_ = nullptr;
  // The running pipeline was given the old pointer, so it is rebuilt to work without a file text
  // source.
  build({});
  addClip("doc2", "filePath", doc);
  EXPECT_EQ(run("doc2", doc).stageFailures(),
            QStringList{"File Extraction: File text extraction is not available in this build."});
}

// The engine owes a file's text while it is down or when it cannot read the
// file: the clip says so until a later run reads it.
TEST_F(PipelineTest, AFileTextTheEngineOwesIsRecordedOnItsClipUntilItIsRead) {
  const QString doc = writeFile("minutes.docx");
  addClip("doc", "filePath", doc);
  struct Case {
    const char* name;
    std::exception_ptr failure;
    std::optional<ClipFileState> state;
  };
  const Case cases[] = {
      {"engine down", std::make_exception_ptr(EngineUnavailableError("The file engine is not running.")),
       ClipFileState::waiting},
      {"quarantined", std::make_exception_ptr(EngineUnreadableFileError("quarantined")), ClipFileState::unreadable},
      {"read", nullptr, std::nullopt},
  };
  files_->text = QString("Minutes of the harbour board");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A null pointer in the last case switches the fake back to returning its text.
    files_->failure = c.failure;
    const BackgroundEnrichmentContext context = run("doc", doc);
    // Owing the text is no failure of the stage; the later stages still run.
    EXPECT_TRUE(context.stageFailures().isEmpty());
    // A successful run must remove the state left by the case before it, so the expected value is
    // then empty.
    EXPECT_EQ(fileStates_->stateOf("doc"), c.state);
    EXPECT_EQ(clip("doc").tag, QString("#Document"));
  }
  EXPECT_EQ(clip("doc").articleText, QString("Minutes of the harbour board"));

  // The wait is kept on disk: a new reading of the store finds it.
  files_->failure = std::make_exception_ptr(EngineUnavailableError("down"));
  run("doc", doc);
  // A second object over the same store shares no memory with the first. It has to load before it
  // is asked, and what it then knows can only have come from the store.
  ClipFileTextStates reread(*supervisorStore_);
  awaitFuture(reread.load());
  EXPECT_EQ(reread.waitingClips(), QStringList{"doc"});
  EXPECT_EQ(reread.pathOf("doc"), doc);

  // Without a place to record it, the stage fails as for any other error.
  fileStates_ = nullptr;
  build({});
  // The exception is the same kind that was recorded as a wait above. With nowhere to record it,
  // its message ends up among the stage failures.
  EXPECT_EQ(run("doc", doc).stageFailures(), QStringList{"File Extraction: down"});
}

TEST_F(PipelineTest, ArticlesFromAHundredAndEightyCharactersOnAreSummarised) {
  // Four sentences of exactly 180 characters, and the same one character shorter.
  QString article = "Panels turn light into power. Batteries keep it for the night. "
                    "Inverters feed the house. Meters count what goes back to the grid xx";
  while (article.size() < 179) article.insert(article.size() - 1, 'x');
  article += '.';
  ASSERT_EQ(article.size(), 180);
  // One filler letter before the full stop is removed, so the shorter text keeps its four
  // sentences and differs in length alone.
  const QString shorter = QString(article).remove(article.size() - 2, 1);

  addClip("a179", "text", "words one", QString("#Processing"), shorter);
  addClip("a180", "text", "words two", QString("#Processing"), article);
  run("a179", "words one");
  run("a180", "words two");
  // Below the limit the article is its own summary, word for word.
  EXPECT_EQ(clip("a179").generatedSummary, shorter);
  const std::optional<QString> summary = clip("a180").generatedSummary;
  ASSERT_TRUE(summary);
  EXPECT_LT(summary->size(), article.size());
  // The summary must be an unbroken piece of the article, so sentences are picked out and not
  // rewritten.
  EXPECT_TRUE(article.contains(*summary)) << summary->toStdString();
}

TEST_F(PipelineTest, TheTextForTheBusIsCappedAt32000Characters) {
  // Exactly 32000 characters pass unchanged, so the cut starts at 32001.
  EXPECT_EQ(AnalyticalEnrichmentStage::capText(QString(32000, 'x')).size(), 32000);
  const QString capped = AnalyticalEnrichmentStage::capText(QString(32001, 'x'));
  // The cut goes below the limit to leave room for the mark: 31900 characters plus the 15 of "...
  // [truncated]" make 31915.
  EXPECT_EQ(capped, QString(31900, 'x') + "... [truncated]");
  // A character of two code units is never cut in half.
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  // Characters are counted and not code units. The 32001 emoji take 64002 units, and the 31900
  // that are kept take 63800, with every pair whole.
  EXPECT_EQ(AnalyticalEnrichmentStage::capText(emoji.repeated(32001)), emoji.repeated(31900) + "... [truncated]");

  addClip("big", "text", QString(32001, 'y'), QString("#Processing"));
  run("big", QString(32001, 'y'));
  ASSERT_EQ(busTexts_.size(), 1);
  // The same cap must hold on the way through the pipeline, not just when the function is called
  // directly.
  EXPECT_EQ(busTexts_[0], QString(31900, 'y') + "... [truncated]");
}

TEST_F(PipelineTest, WithheldClipsAreNeverEnriched) {
  for (const char* tag : {"#Sensitive", "#Binary"}) {
    // Dropping the "#" turns the tag into a plain id that also serves as a file name.
    const QString id = QString::fromLatin1(tag).mid(1);
    const QString pdf = writeFile(id + ".pdf");
    addClip(id, "filePath", pdf, QString(tag));
    const BackgroundEnrichmentContext context = run(id, pdf);
    EXPECT_TRUE(context.stageFailures().isEmpty());
    EXPECT_EQ(clip(id).tag, QString(tag));
    // Not even the file's report is written, so a withheld clip keeps the row it came with.
    EXPECT_EQ(clip(id).articleText, std::nullopt);
  }
  EXPECT_TRUE(files_->extracted.isEmpty());
  EXPECT_TRUE(taxonomy_->asked.isEmpty());
  EXPECT_TRUE(busTexts_.isEmpty());
}

TEST_F(PipelineTest, ASecretInAFilesTextOrInAPictureMasksTheClipAndGoesNoFurther) {
  const QString notes = writeFile("router.txt");
  const QString shot = writeFile("wifi.png");
  addClip("notes", "filePath", notes);
  addClip("shot", "imagePath", shot);
  // The two secrets arrive by different ways: the password through extraction of a text file, the
  // network key through recognition of a picture. Both are found after the clip was stored with an
  // ordinary tag.
  files_->text = QString("Router admin\npassword: Tr0ub4dor&3\nport 8443");
  files_->recognition = QString("Guest network  WIFI:S:Lounge;T:WPA;P:lounge-W1fi-2025;;");
  for (const auto& [id, path] : {std::pair<QString, QString>{"notes", notes}, {"shot", shot}}) {
    SCOPED_TRACE(qPrintable(id));
    const BackgroundEnrichmentContext context = run(id, path);
    const ClipEvent masked = clip(id);
    EXPECT_EQ(masked.tag, QString("#Sensitive"));
    // Its text is kept to be found and revealed, as a copied text is; nothing
    // is made of it.
    EXPECT_TRUE(masked.articleText.has_value());
    EXPECT_FALSE(masked.generatedSummary.has_value());
    EXPECT_FALSE(masked.extractedKeywords.has_value());
    // The context carries the decision as well, which tells the caller that the run was held back
    // and did not merely find nothing.
    EXPECT_TRUE(context.withheld);
  }
  EXPECT_TRUE(taxonomy_->asked.isEmpty());
  EXPECT_TRUE(busTexts_.isEmpty());
  // The picture would normally get a media report, so a count of zero shows that the run held back
  // before that stage did its work.
  EXPECT_EQ(media_->calls, 0);
}

TEST_F(PipelineTest, AMissingClipRowStillExtractsAndEnrichesThePayload) {
  const QString doc = writeFile("gone.txt");
  files_->text = QString("the text of a file whose clip is gone");
  const BackgroundEnrichmentContext context = run("missing", doc);
  EXPECT_EQ(files_->extracted.size(), 1);
  // There is no row to read the text back from, so it has to reach the bus from the run itself.
  EXPECT_EQ(busTexts_, QStringList{"the text of a file whose clip is gone"});
  EXPECT_TRUE(context.stageFailures().isEmpty());
  EXPECT_EQ(media_->calls, 0);
}

// A local page with a title, a description, an icon and an article.
class LinkPipelineTest : public PipelineTest {
 protected:
  // The base setup comes first and builds the pipeline with the default link policy, which leaves
  // local pages alone. The server is started afterwards, and a test that wants the page read must
  // build again.
  void SetUp() override {
    PipelineTest::SetUp();
    server_ = std::make_unique<test::LocalHttpServer>([](const test::HttpRequest& request) {
      test::HttpResponse response;
      // The icon path is the one special case, and any other target gets the page. The prefix test
      // also accepts an icon address with a query behind it.
      if (request.target.startsWith("/favicon.png")) {
        // A real image from the source tree is served, so the favicon service gets bytes that it
        // can accept as a picture.
        QFile icon(QStringLiteral(KORVEL_SOURCE_DIR) + "/app/assets/tray/korvel-bw-logo.png");
        icon.open(QIODevice::ReadOnly);
        response.headers = {{"Content-Type", "image/png"}};
        response.body = icon.readAll();
        return response;
      }
      response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
      response.body = "<html><head><title>Roof Report</title>"
                      "<meta name=\"description\" content=\"How panels behave in winter.\">"
                      "<link rel=\"icon\" href=\"/favicon.png\"></head><body><article><p>" +
                      QByteArray("Panels lose a little power in the cold but gain it back in clear light. ").repeated(6) +
                      "</p></article></body></html>";
      return response;
    });
  }
  // The base teardown has already removed the pipeline when this member is destroyed, so the
  // server is there for as long as a stage could ask it.
  std::unique_ptr<test::LocalHttpServer> server_;
};

TEST_F(LinkPipelineTest, ALocalPageIsReadOnlyWhereTheSettingAllowsIt) {
  const QString url = server_->url("/report").toString();
  addClip("link", "url", url);

  // In normal use a link to this computer is stored as it is: no request, no failure.
  test::LogCapture log;
  BackgroundEnrichmentContext context = run("link", url);
  EXPECT_TRUE(server_->requests().isEmpty());
  EXPECT_TRUE(context.stageFailures().isEmpty());
  // The refused link leaves no metadata row, so the later run with the wider policy still finds
  // the page unread.
  EXPECT_EQ(awaitFuture(db_->getUrlMetadataForClip("link")), std::nullopt);
  EXPECT_TRUE(log.messages(LogLevel::error).isEmpty());

  // The flag allows links to this computer. The same clip is run again, so the policy is the only
  // thing that differs between the two runs.
  build(LinkFetchPolicy{true});
  context = run("link", url);
  const std::optional<UrlMetadataData> meta = awaitFuture(db_->getUrlMetadataForClip("link"));
  ASSERT_TRUE(meta);
  EXPECT_EQ(meta->title, QString("Roof Report"));
  EXPECT_EQ(meta->description, QString("How panels behave in winter."));
  ASSERT_TRUE(meta->faviconUrl);
  // The stored icon address is the path of a file in the cache folder, not the address on the
  // page.
  EXPECT_TRUE(QFile::exists(*meta->faviconUrl));
  EXPECT_TRUE(meta->faviconUrl->startsWith(dir_.filePath("favicons")));
  EXPECT_TRUE(clip("link").articleText.value_or("").contains("Panels lose a little power"));
  EXPECT_TRUE(clip("link").generatedSummary.has_value());

  // A row with a title is not fetched again.
  const qsizetype requests = server_->requests().size();
  run("link", url);
  // The counts are compared before and after, because the earlier run has already asked for both
  // page and icon.
  EXPECT_EQ(server_->requests().size(), requests);
}

TEST(PublicAddressTest, OnlyPublicAddressesArePublic) {
  const std::pair<const char*, bool> cases[] = {
      {"93.184.216.34", true},   {"2606:2800:220:1::1", true}, {"127.0.0.1", false},     {"127.8.9.10", false},
      {"10.1.2.3", false},       {"172.16.0.1", false},        {"172.32.0.1", true},     {"192.168.1.1", false},
      {"169.254.169.254", false}, {"100.64.0.1", false},        {"0.0.0.0", false},       {"224.0.0.1", false},
      {"255.255.255.255", false}, {"::1", false},               {"::", false},            {"fe80::1", false},
      {"fd12:3456::1", false},    {"fec0::1", false},           {"ff02::1", false},       {"::ffff:127.0.0.1", false},
      {"::ffff:8.8.8.8", true},   {"2002:c0a8:0101::1", false}, {"64:ff9b::a00:1", false},
  };
  for (const auto& [address, expected] : cases) EXPECT_EQ(isPublicAddress(QHostAddress(address)), expected) << address;
  EXPECT_FALSE(awaitFuture(hostResolvesToPublicAddresses("localhost")));
  EXPECT_FALSE(awaitFuture(hostResolvesToPublicAddresses("[::1]")));
  EXPECT_FALSE(awaitFuture(hostResolvesToPublicAddresses("0x7f.1")));
  EXPECT_FALSE(awaitFuture(hostResolvesToPublicAddresses("")));
}

}  // namespace
}  // namespace korvel
