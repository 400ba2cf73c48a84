#include "features/ingestion/domain/services/dispatcher_file_text_source.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "core/database/korvel_database.h"
#include "core/engine_client/gravelock_engine_client.h"
#include "core/insights/clipboard_enricher.h"
#include "core/services/background_enrichment_stages.h"
#include "core/services/favicon_service.h"
#include "core/services/taxonomy_service.h"
#include "core/providers/provider_container.h"
#include "features/ingestion/domain/services/file_extractor.h"
#include "support/app_test_environment.h"
#include "support/qt_printers.h"

namespace korvel {
namespace {

using test::awaitFuture;

// A document clip enriched end to end: its text from the engine program of
// this build, its report and summary, and its artifact tag (no taxonomy
// service is part of the test).
TEST(DispatcherFileTextSourceTest, AWordDocumentClipIsEnrichedFromTheRealEngine) {
  QTemporaryDir dir;
  EngineClientOptions engineOptions;
  engineOptions.supportDir = dir.filePath("support");
  engineOptions.resolveExecutable = [] { return QStringLiteral(KORVEL_BINARY_DIR "/bin/korvel-hub-engine"); };
  GravelockEngineClient engine(engineOptions);
  FileExtractorOptions extractorOptions;
  extractorOptions.engineExtract = [&engine](const QString& format, const QString& path) {
    return engine.extract(format, path);
  };
  FileExtractorDispatcher dispatcher(extractorOptions);

  DatabaseOptions databaseOptions;
  databaseOptions.path = dir.filePath("clips.sqlite");
  KorvelDatabase db(databaseOptions);
  AnalyticalEnricher enricher(db);
  FaviconService favicons;
  ProviderContainer container;  // for the taxonomy service, which this build lacks
  BackgroundEnrichmentPipeline pipeline(
      db, makeEnrichmentStages({db, std::make_shared<DispatcherFileTextSource>(dispatcher), favicons,
                                makeMediaReportSource(), taxonomyServiceProvider(container), enricher, {}, nullptr}));

  const QString docx = dir.filePath("Harbour minutes.doc");
  ASSERT_TRUE(QFile::copy(QStringLiteral(KORVEL_FIXTURES_DIR "/read_as_written/minutes.doc"), docx));
  ClipEventsCompanion row = ClipEventsCompanion::insert("doc", "created", "filePath", docx, "hash-doc");
  row.tag = QStringLiteral("#Processing");
  awaitFuture(db.insert(row));

  const BackgroundEnrichmentContext context = awaitFuture(pipeline.execute(docx, "doc"), 60000);
  EXPECT_TRUE(context.stageFailures().isEmpty()) << context.stageFailures().join("\n").toStdString();
  const ClipEvent clip = awaitFuture(db.getClipById("doc")).value();
  ASSERT_TRUE(clip.articleText);
  // The document's text as Word shows it, as LibreOffice saved it in Word 97's format.
  EXPECT_TRUE(clip.articleText->startsWith(
      QString::fromUtf8("Harbour board minutes\nThe keeper reported a quillfeather gale at dawn; the caf\u00e9 served "
                        "cr\u00e8me br\u00fbl\u00e9e.\nItem\tCost\nSecond line after a break.")))
      << clip.articleText->toStdString();
  ASSERT_TRUE(clip.generatedSummary);
  EXPECT_FALSE(clip.generatedSummary->trimmed().isEmpty());
  // Settled: the tag its content earns (budget lines: a finance one here), no longer "#Processing".
  ASSERT_TRUE(clip.tag);
  EXPECT_NE(*clip.tag, QString("#Processing"));
  EXPECT_NE(*clip.tag, QString("#Error"));
  EXPECT_TRUE(clip.extractedKeywords.has_value());
  awaitFuture(engine.dispose(), 10000);
}

// A text that names a document by a "file://localhost" address gives the
// clip the document's text, as the bare path would.
TEST(DispatcherFileTextSourceTest, ADocumentNamedByALocalhostAddressGivesItsText) {
  QTemporaryDir dir;
  FileExtractorDispatcher dispatcher(FileExtractorOptions{});
  DatabaseOptions databaseOptions;
  databaseOptions.path = dir.filePath("clips.sqlite");
  KorvelDatabase db(databaseOptions);
  AnalyticalEnricher enricher(db);
  FaviconService favicons;
  ProviderContainer container;
  BackgroundEnrichmentPipeline pipeline(
      db, makeEnrichmentStages({db, std::make_shared<DispatcherFileTextSource>(dispatcher), favicons,
                                makeMediaReportSource(), taxonomyServiceProvider(container), enricher, {}, nullptr}));

  const QString odt = dir.filePath("harbour log.odt");
  ASSERT_TRUE(QFile::copy(QStringLiteral(KORVEL_FIXTURES_DIR "/office_text/harbour-log.odt"), odt));
  const QString copied = "file://localhost" + QString::fromLatin1(QFile::encodeName(odt).toPercentEncoding("/"));
  ClipEventsCompanion row = ClipEventsCompanion::insert("odt", "created", "filePath", copied, "hash-odt");
  row.tag = QStringLiteral("#Processing");
  awaitFuture(db.insert(row));

  const BackgroundEnrichmentContext context = awaitFuture(pipeline.execute(copied, "odt"), 60000);
  EXPECT_TRUE(context.stageFailures().isEmpty()) << context.stageFailures().join("\n").toStdString();
  const ClipEvent clip = awaitFuture(db.getClipById("odt")).value();
  ASSERT_TRUE(clip.articleText);
  EXPECT_TRUE(clip.articleText->contains(QString::fromUtf8("Harbour log of Ærøskøbing"))) << clip.articleText->toStdString();
}

}  // namespace
}  // namespace korvel
