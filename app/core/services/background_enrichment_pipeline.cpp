/*
 * Puts the enrichment run together and drives it. The provider gathers the services,
 * `makeEnrichmentStages` turns them into an ordered list, and `run` awaits that list one stage at
 * a time for one clip. The stages share one context by pointer, so text or metadata that one puts
 * there is visible to those after it. An error ends its own stage and is noted in the context; a
 * withheld clip ends the whole run.
 */
#include "core/services/background_enrichment_pipeline.h"

#include <exception>
#include <utility>

#include "core/database/korvel_database.h"
#include "core/database/storage_failure.h"
#include "core/engine_client/clip_file_text_states.h"
#include "core/engine_client/gravelock_engine_client.h"
#include "core/insights/clipboard_enricher.h"
#include "core/services/background_enrichment_stages.h"
#include "core/services/enrichment_sources.h"
#include "core/services/favicon_service.h"
#include "core/services/media_metadata_extractor.h"
#include "core/services/taxonomy_service.h"
#include "core/utils/logger.h"

namespace korvel {

const ValueProvider<LinkFetchPolicy> linkFetchPolicyProvider{"linkFetchPolicyProvider", LinkFetchPolicy{}};

namespace {

// Puts `MediaMetadataExtractor` behind the interface that `MediaMetadataStage` takes. The
// extractor is a member and not a local of `extract`, so it lives as long as the source the stage
// holds, also while a returned future is unfinished.
class ExtractorMediaReportSource final : public MediaReportSource {
 public:
  QFuture<std::optional<MediaMetadataSnapshot>> extract(const QString& payload, const QString& contentType) override {
    return extractor_.extract(payload, contentType);
  }

 private:
  MediaMetadataExtractor extractor_;
};

}  // namespace

std::shared_ptr<MediaReportSource> makeMediaReportSource() { return std::make_shared<ExtractorMediaReportSource>(); }

// The order carries data. File Extraction comes first, so a clip it masks stops before another
// stage sees the text, and the two metadata stages offer their report as the run's text only when
// no extracted text is there yet.
std::vector<std::unique_ptr<BackgroundEnrichmentStage>> makeEnrichmentStages(const EnrichmentServices& s) {
  std::vector<std::unique_ptr<BackgroundEnrichmentStage>> stages;
  stages.push_back(std::make_unique<FileExtractionStage>(s.database, s.files, s.fileStates));
  stages.push_back(std::make_unique<UrlEnrichmentStage>(s.database, s.favicons, s.policy));
  stages.push_back(std::make_unique<MediaMetadataStage>(s.database, s.media, s.policy));
  stages.push_back(std::make_unique<FileArtifactMetadataStage>(s.database));
  stages.push_back(std::make_unique<LocalSummarizationStage>(s.database));
  stages.push_back(std::make_unique<AutoTaggingStage>(s.database, s.taxonomy));
  stages.push_back(std::make_unique<AnalyticalEnrichmentStage>(s.enricher));
  return stages;
}

const Provider<BackgroundEnrichmentPipeline> backgroundEnrichmentPipelineProvider{
    "backgroundEnrichmentPipelineProvider", [](ProviderContainer& c) {
      KorvelDatabase& db = dbProvider(c);
      // With an empty factory `files` is null: File Extraction then throws for a file it would
      // have to read, `run` records that, and the other stages still run.
      const FileTextSourceFactory& files = fileTextSourceFactory();
      // The values are matched to the members of `EnrichmentServices` by position, so a change of
      // order there needs the same change here.
      EnrichmentServices services{db,
                                  files ? files() : nullptr,
                                  faviconServiceProvider(c),
                                  makeMediaReportSource(),
                                  taxonomyServiceProvider(c),
                                  analyticalEnricherProvider(c),
                                  linkFetchPolicyProvider(c),
                                  &GravelockEngineClient::instance().clipFileTextStates()};
      auto stages = makeEnrichmentStages(services);
      return std::make_unique<BackgroundEnrichmentPipeline>(db, std::move(stages));
    }};

namespace {

// `ArtifactComplianceService::repairExistingArtifactTags` holds the same four tags; one added to a
// single list would be replaced by one path and kept by the other.
const QStringList kReplaceableTags{QStringLiteral("#Processing"), QStringLiteral("#Untagged"),
                                   QStringLiteral("#UnknownContent"), QStringLiteral("#LowQuality")};

}  // namespace

BackgroundEnrichmentPipeline::BackgroundEnrichmentPipeline(KorvelDatabase& database,
                                                           std::vector<std::unique_ptr<BackgroundEnrichmentStage>> stages)
    : database_(database), stages_(std::move(stages)) {}

BackgroundEnrichmentPipeline::~BackgroundEnrichmentPipeline() = default;

QFuture<std::optional<ClipEvent>> BackgroundEnrichmentPipeline::loadClip(KorvelDatabase& database,
                                                                         const QString& clipId) {
  return database.getClipById(clipId);
}

QString BackgroundEnrichmentPipeline::resolveRawContent(const BackgroundEnrichmentContext& context,
                                                        const std::optional<ClipEvent>& clip) {
  const QString payload = context.payload.trimmed();
  if (!payload.isEmpty()) return payload;
  return clip ? clip->payload.trimmed() : QString();
}

bool BackgroundEnrichmentPipeline::canReplaceWithArtifactTag(const std::optional<QString>& tag) {
  if (!tag || tag->trimmed().isEmpty()) return true;
  if (kReplaceableTags.contains(*tag)) return true;
  return !tag->startsWith(QLatin1Char('#'));
}

bool BackgroundEnrichmentPipeline::isWithheldTag(const std::optional<QString>& tag) {
  return tag && (*tag == QLatin1String("#Sensitive") || *tag == QLatin1String("#Binary"));
}

QFuture<BackgroundEnrichmentContext> BackgroundEnrichmentPipeline::execute(const QString& payload,
                                                                           const QString& clipId) {
  // `run` takes both strings by value: a coroutine would keep a reference parameter only as a
  // reference, and the caller's string may be gone after the first suspension.
  return run(payload, clipId).future();
}

// Every awaited future is first held in a named variable: temporaries inside
// a co_await expression are miscompiled by the project's compiler.
UiTask<BackgroundEnrichmentContext> BackgroundEnrichmentPipeline::run(QString payload, QString clipId) {
  auto context = std::make_shared<BackgroundEnrichmentContext>();
  context->payload = payload;
  context->clipId = clipId;

  QFuture<std::optional<ClipEvent>> loading = loadClip(database_, clipId);
  const std::optional<ClipEvent> clip = co_await awaitFuture(loading, this);
  // An id without a row does not stop the run; the stages then decide for themselves what they can
  // do without a clip.
  if (clip && isWithheldTag(clip->tag)) {
    logger().debug("Enrichment skipped for clip " + clipId + ": it is tagged " + *clip->tag + ".");
    co_return *context;
  }

  for (const auto& stage : stages_) {
    std::optional<QString> failure;
    try {
      QFuture<void> processing = stage->process(context);
      co_await awaitFuture(processing, this);
    } catch (...) {
      // Catches what `process` throws directly as well as what its future carries.
      // `std::current_exception()` gives the error only inside the handler, so its text and the
      // storage flag are taken here.
      failure = describeError(std::current_exception());
      const StorageFailure storage = storageFailureOf(std::current_exception());
      if (storage == StorageFailure::full || storage == StorageFailure::unwritable) context->storageFailed = true;
    }
    if (failure) {
      context->addStageFailure(stage->name(), *failure);
      logger().error("Stage failed: " + stage->name(), failure);
    }
    // Checked after a failure too: File Extraction sets `withheld` before it awaits the write of
    // "#Sensitive", so the later stages are skipped even when that write fails.
    if (context->withheld) break;
  }
  co_return *context;
}

}  // namespace korvel
