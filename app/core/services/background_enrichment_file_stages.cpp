// The stages that look at files: File Extraction, Media Metadata and File
// Artifact Metadata.

#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

#include "core/database/korvel_database.h"
#include "core/engine_client/clip_file_text_states.h"
#include "core/engine_client/gravelock_engine_client.h"
#include "core/services/background_enrichment_stages.h"
#include "core/services/public_address.h"
#include "core/models/file_artifact_intelligence.h"
#include "core/utils/file_type_utils.h"
#include "core/utils/safety_gate.h"

namespace korvel {

namespace {

const QString kFileStageById = QStringLiteral("id = ?");

[[noreturn]] void unavailable(const char* what) {
  throw std::runtime_error(std::string(what) + " is not available in this build.");
}

// The report of a file or media clip into the row: the report as article
// text when there is none, the one-line summary when there is none.
ClipEventsCompanion reportWrite(const ClipEvent& clip, const QString& report, const QString& summary) {
  ClipEventsCompanion update;
  if (clip.articleText.value_or(QString()).trimmed().isEmpty()) update.articleText = report;
  if (clip.generatedSummary.value_or(QString()).trimmed().isEmpty()) update.generatedSummary = summary;
  return update;
}

bool hasReportAlready(const ClipEvent& clip) {
  return !clip.articleText.value_or(QString()).trimmed().isEmpty() &&
         !clip.generatedSummary.value_or(QString()).trimmed().isEmpty();
}

// The report becomes the run's text when nothing better was found.
void offerText(BackgroundEnrichmentContext& context, const ClipEvent& clip, const QString& report) {
  const bool haveText = context.extractedText && !context.extractedText->trimmed().isEmpty();
  if (!haveText && clip.articleText.value_or(QString()).trimmed().isEmpty()) context.extractedText = report;
}

}  // namespace

// ---- File Extraction ----

FileExtractionStage::FileExtractionStage(KorvelDatabase& database, std::shared_ptr<FileTextSource> files,
                                         ClipFileTextStates* fileStates)
    : database_(database), files_(std::move(files)), fileStates_(fileStates) {}

bool FileExtractionStage::isFilePath(const QString& text) {
  if (text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1String("./")) ||
      text.startsWith(QLatin1String("../")) || text.startsWith(QLatin1String("file://")))
    return true;
  return text.size() >= 3 && text[0].unicode() < 128 && text[0].isLetter() && text[1] == QLatin1Char(':') &&
         text[2] == QLatin1Char('\\');
}

bool FileExtractionStage::isPdfDocument(const QString& raw, const QString& subtype) {
  return subtype == QLatin1String("file_doc") && raw.toLower().endsWith(QLatin1String(".pdf"));
}

QFuture<void> FileExtractionStage::process(std::shared_ptr<BackgroundEnrichmentContext> context) {
  return run(std::move(context)).future();
}

// Every awaited future is first held in a named variable: temporaries inside
// a co_await expression are miscompiled by the project's compiler.
UiTask<void> FileExtractionStage::run(std::shared_ptr<BackgroundEnrichmentContext> context) {
  QFuture<std::optional<ClipEvent>> loading = BackgroundEnrichmentPipeline::loadClip(database_, context->clipId);
  const std::optional<ClipEvent> clip = co_await awaitFuture(loading, this);
  const QString named = BackgroundEnrichmentPipeline::resolveRawContent(*context, clip);
  if (named.isEmpty() || (clip && clip->contentType == kVideoPath) || !isFilePath(named)) co_return;
  // A payload kept as copied may name its file by a "file://" address.
  const QString raw = normalizeLocalArtifactPath(named);
  const QString subtype = resolveFileSubtype(raw);
  const QString contentType = clip ? clip->contentType : kFilePath;
  // Installers, media and big archives get a report from the later stages instead.
  if (shouldUseMetadataOnlyForArtifact(contentType, raw, subtype)) co_return;
  if (!files_) unavailable("File text extraction");

  const bool isImage = contentType == kImagePath;
  std::optional<QString> text;
  if (!isImage) {
    QFuture<std::optional<QString>> extracting =
        files_->extract(raw, clip ? clip->securityScopedBookmark : std::nullopt, subtype);
    // What the engine owes stays recorded on the clip (a clip id that names
    // no clip has nothing to show it on): a wait is taken up again once the
    // engine runs, an unreadable file when the user asks.
    const bool record = fileStates_ && clip;
    try {
      text = co_await awaitFuture(extracting, this);
    } catch (const EngineUnavailableError&) {
      if (!record) throw;
      fileStates_->markWaiting(clip->id, raw);
      co_return;
    } catch (const EngineUnreadableFileError&) {
      if (!record) throw;
      fileStates_->markUnreadable(clip->id, raw);
      co_return;
    }
    if (record) fileStates_->clear(clip->id);
    if (text) text = text->trimmed();
  }
  if ((!text || text->isEmpty()) && (isImage || isPdfDocument(raw, subtype))) {
    QFuture<std::optional<QString>> recognizing = files_->recognize(raw);
    const std::optional<QString> recognized = co_await awaitFuture(recognizing, this);
    if (recognized) text = recognized;
  }
  const QString found = text.value_or(QString()).trimmed();
  if (found.isEmpty()) co_return;
  context->extractedText = found;
  // A secret in a file's text or in what a picture says is screened as in a
  // copied text: the clip is masked, and its text reaches no later stage,
  // summary, keyword or snippet. The file itself is never touched.
  QFuture<SensitivityResult> screening = QtConcurrent::run([found] { return SafetyGate::evaluate(found); });
  const SensitivityResult sensitivity = co_await awaitFuture(screening, this);
  ClipEventsCompanion row;
  row.articleText = found;
  if (sensitivity.level != SensitivityLevel::none) {
    row.tag = QStringLiteral("#Sensitive");
    context->withheld = true;
  }
  QFuture<int> writing = database_.update(row, kFileStageById, {context->clipId});
  co_await awaitFuture(writing, this);
}

// ---- Media Metadata ----

MediaMetadataStage::MediaMetadataStage(KorvelDatabase& database, std::shared_ptr<MediaReportSource> media,
                                       LinkFetchPolicy policy)
    : database_(database), media_(std::move(media)), policy_(policy) {}

QFuture<void> MediaMetadataStage::process(std::shared_ptr<BackgroundEnrichmentContext> context) {
  return run(std::move(context)).future();
}

UiTask<void> MediaMetadataStage::run(std::shared_ptr<BackgroundEnrichmentContext> context) {
  QFuture<std::optional<ClipEvent>> loading = BackgroundEnrichmentPipeline::loadClip(database_, context->clipId);
  const std::optional<ClipEvent> clip = co_await awaitFuture(loading, this);
  if (!clip || (clip->contentType != kImagePath && clip->contentType != kVideoPath) || hasReportAlready(*clip))
    co_return;
  if (!media_) unavailable("Media metadata");
  // The report of a web address asks its server: only public ones, as for links.
  const QUrl address(clip->payload.trimmed());
  const QString scheme = address.scheme().toLower();
  if (!policy_.allowNonPublicHosts && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
    QFuture<bool> resolving = hostResolvesToPublicAddresses(address.host());
    if (!co_await awaitFuture(resolving, this)) co_return;
  }
  QFuture<std::optional<MediaMetadataSnapshot>> extracting = media_->extract(clip->payload, clip->contentType);
  const std::optional<MediaMetadataSnapshot> snapshot = co_await awaitFuture(extracting, this);
  if (!snapshot) co_return;
  const QString& report = snapshot->mediaMetadata;
  context->metadata.insert(BackgroundEnrichmentContext::kMediaMetadata, report);
  offerText(*context, *clip, report);
  QFuture<int> writing = database_.update(reportWrite(*clip, report, snapshot->summary), kFileStageById, {clip->id});
  co_await awaitFuture(writing, this);
}

// ---- File Artifact Metadata ----

FileArtifactMetadataStage::FileArtifactMetadataStage(KorvelDatabase& database) : database_(database) {}

QFuture<void> FileArtifactMetadataStage::process(std::shared_ptr<BackgroundEnrichmentContext> context) {
  return run(std::move(context)).future();
}

UiTask<void> FileArtifactMetadataStage::run(std::shared_ptr<BackgroundEnrichmentContext> context) {
  QFuture<std::optional<ClipEvent>> loading = BackgroundEnrichmentPipeline::loadClip(database_, context->clipId);
  const std::optional<ClipEvent> clip = co_await awaitFuture(loading, this);
  if (!clip || clip->contentType != kFilePath || hasReportAlready(*clip)) co_return;
  // The file is looked at off the UI thread: it may sit on a slow disk.
  QFuture<std::optional<FileArtifactSnapshot>> building = QtConcurrent::run(
      [type = clip->contentType, path = clip->payload] { return buildLocalArtifactSnapshot(type, path); });
  const std::optional<FileArtifactSnapshot> snapshot = co_await awaitFuture(building, this);
  if (!snapshot) co_return;
  context->metadata.insert(BackgroundEnrichmentContext::kFileArtifactMetadata, snapshot->fileArtifactMetadata);
  offerText(*context, *clip, snapshot->fileArtifactMetadata);
  QFuture<int> writing =
      database_.update(reportWrite(*clip, snapshot->fileArtifactMetadata, snapshot->summary), kFileStageById, {clip->id});
  co_await awaitFuture(writing, this);
}

}  // namespace korvel
