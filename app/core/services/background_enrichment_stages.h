#pragma once

// The seven stages of the background enrichment, in the order the pipeline
// runs them: File Extraction, URL Enrichment, Media Metadata, File Artifact
// Metadata, Local Summarization, Auto Tagging and Metadata Enrichment.

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>
#include <optional>

#include "core/insights/taxonomy_classifier.h"
#include "core/services/background_enrichment_pipeline.h"
#include "core/services/enrichment_sources.h"
#include "core/services/public_address.h"

namespace korvel {

class AnalyticalEnricher;
class ClipFileTextStates;
class FaviconService;
class TaxonomyServiceSource;
class UrlEnricherService;
struct ExtractedMetadata;
struct TaxonomySuggestion;

// A file whose text the engine owes (it is not running, or it could not read
// the file) is recorded in `fileStates` for its clip, which a later run
// clears; without `fileStates` the stage fails instead.
class FileExtractionStage : public BackgroundEnrichmentStage {
 public:
  FileExtractionStage(KorvelDatabase& database, std::shared_ptr<FileTextSource> files,
                      ClipFileTextStates* fileStates = nullptr);
  QString name() const override { return QStringLiteral("File Extraction"); }
  QFuture<void> process(std::shared_ptr<BackgroundEnrichmentContext> context) override;

  // Begins with "/", "./", "../" or "file://", or with a drive prefix ("C:\").
  static bool isFilePath(const QString& text);
  // A document subtype whose name ends with ".pdf".
  static bool isPdfDocument(const QString& raw, const QString& subtype);

 private:
  UiTask<void> run(std::shared_ptr<BackgroundEnrichmentContext> context);
  KorvelDatabase& database_;
  std::shared_ptr<FileTextSource> files_;
  QPointer<ClipFileTextStates> fileStates_;
};

class UrlEnrichmentStage : public BackgroundEnrichmentStage {
 public:
  // How a page is read: the link enrichment by default; tests give their own.
  using PageReader = std::function<QFuture<std::optional<ExtractedMetadata>>(const QString& url)>;

  UrlEnrichmentStage(KorvelDatabase& database, const FaviconService& favicons, LinkFetchPolicy policy,
                     PageReader readPage = {});
  QString name() const override { return QStringLiteral("URL Enrichment"); }
  QFuture<void> process(std::shared_ptr<BackgroundEnrichmentContext> context) override;

 private:
  UiTask<void> run(std::shared_ptr<BackgroundEnrichmentContext> context);
  // Whether the address may be read under the policy.
  UiTask<bool> mayFetch(QString url);
  AddressFilter addressFilter() const;
  KorvelDatabase& database_;
  const FaviconService& favicons_;
  LinkFetchPolicy policy_;
  PageReader readPage_;
};

class MediaMetadataStage : public BackgroundEnrichmentStage {
 public:
  // A web address of an image or video is probed only under `policy`, as
  // links are read.
  MediaMetadataStage(KorvelDatabase& database, std::shared_ptr<MediaReportSource> media, LinkFetchPolicy policy = {});
  QString name() const override { return QStringLiteral("Media Metadata"); }
  QFuture<void> process(std::shared_ptr<BackgroundEnrichmentContext> context) override;

 private:
  UiTask<void> run(std::shared_ptr<BackgroundEnrichmentContext> context);
  KorvelDatabase& database_;
  std::shared_ptr<MediaReportSource> media_;
  LinkFetchPolicy policy_;
};

class FileArtifactMetadataStage : public BackgroundEnrichmentStage {
 public:
  explicit FileArtifactMetadataStage(KorvelDatabase& database);
  QString name() const override { return QStringLiteral("File Artifact Metadata"); }
  QFuture<void> process(std::shared_ptr<BackgroundEnrichmentContext> context) override;

 private:
  UiTask<void> run(std::shared_ptr<BackgroundEnrichmentContext> context);
  KorvelDatabase& database_;
};

class LocalSummarizationStage : public BackgroundEnrichmentStage {
 public:
  // Texts shorter than this are their own summary.
  static constexpr qsizetype kSummarizeFrom = 180;

  explicit LocalSummarizationStage(KorvelDatabase& database);
  QString name() const override { return QStringLiteral("Local Summarization"); }
  QFuture<void> process(std::shared_ptr<BackgroundEnrichmentContext> context) override;

  // The summary of an article text, or none; summarised off the UI thread.
  static QFuture<std::optional<QString>> buildSummary(const QString& articleText);

 private:
  UiTask<void> run(std::shared_ptr<BackgroundEnrichmentContext> context);
  KorvelDatabase& database_;
};

class AutoTaggingStage : public BackgroundEnrichmentStage {
 public:
  static constexpr double kMinConfidence = analysis::kTaggedSubjectConfidence;

  // `taxonomy` is waited for at each run; while it is not part of the build
  // the stage gives artifact tags only.
  AutoTaggingStage(KorvelDatabase& database, TaxonomyServiceSource& taxonomy);
  QString name() const override { return QStringLiteral("Auto Tagging"); }
  QFuture<void> process(std::shared_ptr<BackgroundEnrichmentContext> context) override;

  // The tag of the first suggestion of at least 65, unless it is "Uncategorized".
  static std::optional<QString> qualifyingTag(const QList<TaxonomySuggestion>& suggestions);

 private:
  UiTask<void> run(std::shared_ptr<BackgroundEnrichmentContext> context);
  KorvelDatabase& database_;
  TaxonomyServiceSource& taxonomy_;
};

class AnalyticalEnrichmentStage : public BackgroundEnrichmentStage {
 public:
  static constexpr qsizetype kMaxTextLength = 32'000;
  static constexpr qsizetype kKeptLength = 31'900;

  explicit AnalyticalEnrichmentStage(AnalyticalEnricher& enricher);
  QString name() const override { return QStringLiteral("Metadata Enrichment"); }
  QFuture<void> process(std::shared_ptr<BackgroundEnrichmentContext> context) override;

  // Texts longer than 32,000 units become their first 31,900 and "... [truncated]".
  static QString capText(const QString& text);

 private:
  UiTask<void> run(std::shared_ptr<BackgroundEnrichmentContext> context);
  AnalyticalEnricher& enricher_;
};

// What the seven stages work with.
struct EnrichmentServices {
  KorvelDatabase& database;
  std::shared_ptr<FileTextSource> files;  // none: File Extraction reports it missing
  const FaviconService& favicons;
  std::shared_ptr<MediaReportSource> media;
  TaxonomyServiceSource& taxonomy;
  AnalyticalEnricher& enricher;
  LinkFetchPolicy policy;
  // Where File Extraction records the files the engine owes; none: it fails for them.
  ClipFileTextStates* fileStates;
};

// The seven stages in their order.
std::vector<std::unique_ptr<BackgroundEnrichmentStage>> makeEnrichmentStages(const EnrichmentServices& services);

}  // namespace korvel
