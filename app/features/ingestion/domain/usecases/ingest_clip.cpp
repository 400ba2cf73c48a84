#include "features/ingestion/domain/usecases/ingest_clip.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

#include "core/database/korvel_database.h"
#include "core/insights/clipboard_enricher.h"
#include "core/platform/clipboard_images.h"
#include "core/services/pipeline_activity.h"
#include "core/services/size_limit_notice.h"
#include "core/platform/user_notices.h"
#include "core/services/worker_pools.h"
#include "core/utils/file_type_utils.h"
#include "core/utils/future_watch.h"
#include "core/utils/hash_util.h"
#include "core/utils/logger.h"
#include "core/utils/native_paths.h"
#include "core/utils/safety_gate.h"
#include "core/utils/trimmed_length.h"
#include "core/utils/workload_queue.h"
#include "features/ingestion/data/repositories/clip_repository.h"
#include "features/ingestion/domain/services/content_fingerprint_service.h"
#include "features/ingestion/domain/services/content_hash_registry.h"
#include "features/ingestion/domain/services/picture_pixel_digest.h"
#include "features/ingestion/domain/usecases/clip_enrichment_handoff.h"
#include "features/ingestion/domain/usecases/clip_identity.h"
#include "features/ingestion/domain/usecases/clip_likeness.h"
#include "features/ingestion/domain/usecases/content_type_detection.h"
#include "features/ingestion/domain/usecases/dedup_candidates.h"
#include "features/ingestion/domain/usecases/perceptual_hash_cache.h"
#include "features/ingestion/domain/usecases/text_ingest_step.h"
#include "features/ingestion/domain/usecases/waiting_picture_placement.h"
#include "features/triage/domain/content_kind.h"

namespace korvel {

TriageGate& sharedTriageGate() {
  static TriageGate* gate = new TriageGate(triagePool(), kDefaultTriageConfig);
  return *gate;
}

const Provider<IngestClipUseCase> ingestClipUseCaseProvider{
    "ingestClipUseCaseProvider", [](ProviderContainer& container) {
      TriageConfigNotifier& config = triageConfigProvider(container);
      TriageGate& gate = sharedTriageGate();
      gate.setConfig(config.state());
      IngestDependencies deps;
      deps.repository = &clipRepositoryProvider(container);
      deps.db = &dbProvider(container);
      deps.gate = &gate;
      deps.registry = &ContentHashRegistry::instance();
      deps.activity = &pipelineActivityProvider(container);
      deps.queue = &enrichmentQueue();
      deps.enrichment = clipEnrichmentHandoffProvider(container);
      deps.notices = &userNoticesProvider(container);
      deps.waiting.libraryFolder = QFileInfo(deps.db->path()).absolutePath();
      deps.waiting.keptPath = defaultWaitingCopiesPath();
      deps.waiting.whyUnwritable = [db = deps.db] { return db->writeState().obstacle(); };
      auto useCase = std::make_unique<IngestClipUseCase>(std::move(deps));
      // A change of the triage settings reaches the gate for the next evaluation.
      config.listen(useCase.get(), [&gate](const TriageConfig& next) { gate.setConfig(next); });
      return useCase;
    }};

namespace {

const QString kUntaggedTag = QStringLiteral("#Untagged");
const QString kImagePathType = QString::fromLatin1(ContentTypes::imagePath);
const QString kStoredImagePathsSql =
    QStringLiteral("SELECT \"id\", \"payload\" FROM \"clip_events\" WHERE \"is_archived\" = 0 AND \"content_type\" = ?");
const QString kByIdWhere = QStringLiteral("\"id\" = ?");

struct FileDigest {
  QString sha256;  // of the bytes
  std::optional<QString> perceptualHash;  // images only
  std::optional<QString> pixelDigest;     // clipboard pictures only
  std::optional<QString> error;
};

// Hashes a file by streaming it; an image also gets its difference hash from
// a bounded decode, a clipboard picture the digest of its pixels.
FileDigest digestFile(const QString& path, bool isImage, bool isClipboardPicture) {
  FileDigest digest;
  QFile file;
  if (!openNativeFile(file, path)) {
    digest.error = file.errorString();
    return digest;
  }
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file) || file.error() != QFileDevice::NoError) {
    digest.error = file.errorString();
    return digest;
  }
  digest.sha256 = QString::fromLatin1(hash.result().toHex());
  if (isImage) digest.perceptualHash = PerceptualHashCache::instance().hashOfFile(path);
  if (isClipboardPicture) digest.pixelDigest = clipboardPicturePixelDigest(path);
  return digest;
}

}  // namespace

// Everything the road learns from the content itself: computed off the UI
// thread, since a text may be long and a file large.
struct IngestContentAnalysis {
  QString type;
  QString payload;
  QString contentHash;
  // The hash of a file's bytes alone, under which earlier versions stored it.
  std::optional<QString> bytesHash;
  bool clipboardPicture = false;
  QString fingerprint;  // texts and links only
  SensitivityResult sensitivity;
  bool haveFileBytes = false;
  std::optional<QString> imageHash;
  std::optional<QString> fileReadError;
  SimilarityProfile profile;  // of the payload, for the near-duplicate checks
  TriageGateResult gatePayload;  // the triage gate's part that depends on the payload alone
  bool isTextual() const { return type == QLatin1String(ContentTypes::text) || type == QLatin1String(ContentTypes::url); }
};

// Types that the coroutines' frames, which have linkage, hold across a
// suspension, so they stay outside the anonymous namespace.
namespace ingest_detail {

struct PerceptualMatch {
  QString clipId;
  int distance = 0;
};

// A clip's type and text worked out again, with what the gate compares.
struct Retyped {
  QString type;
  QString payload;
  SensitivityResult sensitivity;
  SimilarityProfile profile;
};

}  // namespace ingest_detail

namespace {

using ingest_detail::PerceptualMatch;

// `content` as copied, of type `type`: stored as it came, byte for byte.
IngestContentAnalysis analyseContent(const QString& content, const QString& type) {
  IngestContentAnalysis a;
  a.type = type;
  a.payload = content;
  // Texts and links: the exact bytes as copied.
  a.contentHash = generateSha256(a.payload);
  if (a.isTextual()) a.fingerprint = ContentDeduplicator::generateSemanticFingerprint(a.payload);
  // A file is what names it and its bytes (read in a stream); a clipboard
  // picture its pixels. A text that names a file ("file://" address, a line
  // end after the path) names it as copied; the file is read at its path.
  const QString path = isFileContentType(a.type) ? normalizeLocalArtifactPath(a.payload) : QString();
  if (!path.isEmpty() && nativePathIsFile(path)) {
    const bool isImage = a.type == QLatin1String(ContentTypes::imagePath);
    a.clipboardPicture = isImage && a.payload == path && isClipboardImagePath(path);
    const FileDigest digest = digestFile(path, isImage, a.clipboardPicture);
    if (digest.error) {
      a.fileReadError = digest.error;
      a.clipboardPicture = false;
    } else {
      a.bytesHash = digest.sha256;
      a.contentHash = a.clipboardPicture ? clipboardPictureContentHash(digest.pixelDigest, digest.sha256)
                                         : fileContentHash(a.payload, digest.sha256);
      a.haveFileBytes = true;
      a.imageHash = digest.perceptualHash;
    }
  }
  a.sensitivity = SafetyGate::evaluate(a.payload);
  a.profile = similarityProfile(a.payload);
  return a;
}

// Short texts and links are analysed where the ingest stands: the work (a
// fraction of a millisecond) is less than a thread hand-over to a worker and
// back. Whatever may name a local file goes to a worker, since typing it can
// touch the disk.
constexpr qsizetype kAnalysedInPlaceLength = 2048;

// The type of a short text or link analysed in place; none for anything else.
std::optional<QString> typeAnalysedInPlace(const QString& trimmed) {
  if (trimmed.size() > kAnalysedInPlaceLength || looksLikeLocalPath(toLocalPath(trimmed))) return std::nullopt;
  QString type = determineContentType(trimmed);
  if (type != QLatin1String(ContentTypes::text) && type != QLatin1String(ContentTypes::url)) return std::nullopt;
  return type;
}

// A new clip's row; its tag is set once the routing has spoken. A copy that
// waited for the library keeps the time it was made.
ClipEventsCompanion newClipRow(const QString& type, const QString& payload, const QString& contentHash,
                               const std::optional<QString>& securityScopedBookmark,
                               const std::optional<QDateTime>& capturedAt) {
  const QString newId = QUuid::createUuid().toString(QUuid::WithoutBraces);
  ClipEventsCompanion row = ClipEventsCompanion::insert(newId, QStringLiteral("created"), type, payload, contentHash);
  row.securityScopedBookmark = Value<QString>(securityScopedBookmark);
  if (capturedAt) row.timestamp = *capturedAt;
  return row;
}

void logOversized(const IngestContentAnalysis& analysis) {
  // Kind and length only: the content itself never reaches a log.
  logger().warning("Refused content over the clipboard size limit: " + analysis.type + ", " +
                   QString::number(trimmedByteSize(analysis.payload)) + " bytes");
}

void logNearDuplicateKept(const QString& clipId, double similarity) {
  logger().info("Near-duplicate of clip " + clipId + " (sim=" + QString::number(similarity, 'f', 3) +
                ") kept as its own clip.");
}

// The first stored image within the match distance. Hashes without structure
// (flat colours, smooth gradients) match nothing: such pictures would all
// look alike.
std::optional<PerceptualMatch> findPerceptualMatch(const std::vector<std::pair<QString, QString>>& stored,
                                                   const QString& hash) {
  constexpr int kDistance = IngestClipUseCase::kPerceptualMatchDistance;
  if (!ContentDeduplicator::hasStructure(hash, kDistance)) return std::nullopt;
  for (const auto& [clipId, payload] : stored) {
    const std::optional<QString> other = PerceptualHashCache::instance().hashOfFile(normalizeLocalArtifactPath(payload));
    if (!other || !ContentDeduplicator::hasStructure(*other, kDistance)) continue;
    const int distance = ContentDeduplicator::hammingDistance(hash, *other);
    if (distance <= kDistance) return PerceptualMatch{clipId, distance};
  }
  return std::nullopt;
}

// A clipboard picture that repeats a stored one was written to a file of its
// own (one per clipboard change); the stored clip keeps its file, this one
// would be left over.
void removeRepeatedPictureFile(const IngestContentAnalysis& analysis, const ClipEvent& kept) {
  if (!analysis.clipboardPicture || kept.payload == analysis.payload) return;
  if (!QFile::remove(analysis.payload))
    logger().warning("Could not remove the file of a repeated clipboard picture of clip " + kept.id);
}

}  // namespace

IngestClipUseCase::IngestClipUseCase(IngestDependencies dependencies)
    : deps_(std::move(dependencies)), candidates_(*deps_.db) {
  auto writeWaiting = [this](const WaitingCopy& copy) {
    deps_.activity->startTask();
    QFuture<std::optional<QString>> writing = executeInternal(copy.content, copy.bookmark, copy.capturedAt).future();
    whenFinished(writing, this, [this](const QFuture<std::optional<QString>>&) { deps_.activity->endTask(); });
    return writing;
  };
  waiting_ = std::make_unique<WaitingClipWrites>(writeWaiting, deps_.notices, deps_.waiting);
  // A library that can be written again takes the waiting copies at once.
  connect(&deps_.db->writeState(), &LibraryWriteState::changed, this, [this] {
    if (!waiting_->holding()) return;
    if (deps_.db->writeState().writable()) {
      waiting_->retryNow();
    } else {
      waiting_->refreshNotice();
    }
  });
}

QFuture<std::optional<QString>> IngestClipUseCase::execute(const QString& content,
                                                           std::optional<QString> securityScopedBookmark,
                                                           WhenHeld whenHeld) {
  auto finishHeld = [whenHeld](QFuture<std::optional<QString>> held) {
    return whenHeld == WhenHeld::finishAtOnce ? QtFuture::makeReadyFuture(std::optional<QString>()) : held;
  };
  if (waiting_->holding()) {
    // Behind the copies that wait, so that the library takes them in order;
    // and a new copy is a good moment to see whether it takes them now.
    QFuture<std::optional<QString>> held =
        waiting_->hold(WaitingCopy{content, std::move(securityScopedBookmark), currentTime()});
    waiting_->retryNow();
    return finishHeld(held);
  }
  // The moment of the copy in whole seconds, turned into a local time only if
  // the copy has to wait (the conversion reads the time zone each time).
  const qint64 capturedAt = QDateTime::currentSecsSinceEpoch();
  deps_.activity->startTask();
  QFuture<std::optional<QString>> running = executeInternal(content, securityScopedBookmark, std::nullopt).future();
  auto promise = std::make_shared<QPromise<std::optional<QString>>>();
  promise->start();
  whenOwnFutureFinished(running, this, [this, promise, content, securityScopedBookmark, capturedAt, finishHeld](
                                  QFuture<std::optional<QString>> finished) {
    deps_.activity->endTask();
    if (std::exception_ptr error = futureError(finished)) {
      const StorageFailure why = storageFailureOf(error);
      if (why == StorageFailure::none) {
        promise->setException(error);
        promise->finish();
        return;
      }
      // The library cannot take it now: it waits, and nothing is lost.
      logger().warning("A copy waits in memory for the library: " + storageFailureWords(why));
      QFuture<std::optional<QString>> held =
          finishHeld(waiting_->hold(WaitingCopy{content, securityScopedBookmark, timeFromSeconds(capturedAt)}, why));
      whenFinished(held, this, [promise](QFuture<std::optional<QString>> written) {
        if (std::exception_ptr failed = futureError(written)) {
          promise->setException(failed);
        } else {
          promise->addResult(written.result());
        }
        promise->finish();
      });
      return;
    }
    promise->addResult(finished.result());
    promise->finish();
  });
  return promise->future();
}

// In the coroutines below every awaited future is first held in a named
// variable: temporaries inside a co_await expression are miscompiled by the
// project's compiler.
UiTask<std::optional<QString>> IngestClipUseCase::executeInternal(QString content,
                                                                  std::optional<QString> securityScopedBookmark,
                                                                  std::optional<QDateTime> capturedAt) {
  // A copied picture that waited for room goes to the image folder first; a
  // folder that still cannot take it keeps the copy waiting, in its turn.
  if (isWaitingPicturePath(content)) {
    QFuture<QString> placing = QtConcurrent::run([content] { return placeWaitingPicture(content); });
    content = co_await awaitFuture(placing, this);
  }
  const TriageConfig config = deps_.gate->config();
  // The length first: content over the size limit is refused before any
  // work is spent on it.
  const qsizetype length = trimmedLength(content);
  if (length == 0) co_return std::nullopt;
  // The limit counts bytes, as the setting names it in KB.
  const qsizetype size = trimmedByteSize(content);
  if (config.clipboardSizeLimit > 0 && size > config.clipboardSizeLimit) {
    // The size only: the content itself never reaches a log.
    logger().warning("Refused content over the clipboard size limit: " + QString::number(size) + " bytes (limit " +
                     QString::number(config.clipboardSizeLimit) + ")");
    tellRefusedForSize(size);
    co_return std::nullopt;
  }

  // Typing, hashing, fingerprinting and screening: off the UI thread unless
  // the content is a short text.
  std::optional<IngestContentAnalysis> analysed;
  if (length <= kAnalysedInPlaceLength) {
    const QString trimmed = content.trimmed();
    if (const std::optional<QString> textType = typeAnalysedInPlace(trimmed)) {
      analysed = analyseContent(content, *textType);
      analysed->gatePayload = TriageGate::evaluatePayload(analysed->payload, config);
    }
  }
  if (!analysed) {
    QFuture<IngestContentAnalysis> analysing = QtConcurrent::run([content, config] {
      IngestContentAnalysis analysis = analyseContent(content, determineCopiedContentType(content));
      analysis.gatePayload = TriageGate::evaluatePayload(analysis.payload, config);
      return analysis;
    });
    analysed = co_await awaitFuture(analysing, this);
  }
  const IngestContentAnalysis analysis = std::move(*analysed);
  const QString& type = analysis.type;
  const QString& payload = analysis.payload;
  const QString& contentHash = analysis.contentHash;
  const QString& fingerprint = analysis.fingerprint;
  const bool haveFileBytes = analysis.haveFileBytes;
  const std::optional<QString>& imageHash = analysis.imageHash;
  // The type and length only: copied text can be a password.
  if (logger().hears(LogLevel::info)) {
    logger().info("Received content: " + type + ", " + QString::number(length) + " characters");
    logger().debug("Detected type: " + type);
  }
  if (analysis.fileReadError)
    logger().warning("Failed to read file content for hashing, falling back to path hash: " + *analysis.fileReadError);

  // The stored clips this content resembles without repeating them.
  QStringList likeClipIds;
  if (analysis.isTextual()) {
    // Texts and links: the checks, the gate and the store in one database task.
    TextIngestRequest request;
    request.type = type;
    request.payload = payload;
    request.contentHash = contentHash;
    request.fingerprintClipId = deps_.registry->findClipId(fingerprint);
    request.profile = analysis.profile;
    request.sensitivity = analysis.sensitivity;
    request.gatePayload = analysis.gatePayload;
    request.config = deps_.gate->config();
    request.newClip = newClipRow(type, payload, contentHash, securityScopedBookmark, capturedAt);
    request.window = candidates_.keptWindow();
    QFuture<TextIngestOutcome> stepping =
        deps_.db->run([request = std::move(request)](DatabaseConnection& c) { return runTextIngestStep(c, request); });
    const TextIngestOutcome outcome = co_await awaitOwnFuture(stepping, this);
    if (outcome.kind != TextIngestOutcome::Kind::undecided) co_return finishTextIngest(outcome, analysis);
    // Not decided there: the duplicate check is done, the triage goes the general way.
    likeClipIds = outcome.likeClipIds;
  }

  // An exact repeat (clip_identity.h), of a deleted clip too, which comes back.
  // The near-duplicate candidates are read right behind that lookup, on the
  // same database thread, so they are ready when the duplicate checks let
  // the content through (and unused when they do not).
  std::optional<QFuture<std::optional<ClipEvent>>> findingRepeat;
  if (!analysis.isTextual()) {
    const RepeatQuery query{contentHash, analysis.bytesHash, payload, analysis.clipboardPicture};
    findingRepeat = deps_.db->transaction([query](DatabaseConnection& c) {
      std::optional<ClipEvent> repeated = findRepeatedClip(c, query);
      if (repeated) reuseRepeatedClip(c, *repeated);
      return repeated;
    });
  }
  QFuture<std::vector<RecentClipSnapshot>> selecting = candidates_.select(analysis.profile, config);
  if (findingRepeat) {
    QFuture<std::optional<ClipEvent>> finding = *findingRepeat;
    const std::optional<ClipEvent> repeated = co_await awaitFuture(finding, this);
    if (repeated) {
      const QString id = repeated->id;
      logger().info("Found exact duplicate clip: " + id + ". Touching timestamp." +
                    (repeated->isArchived ? QStringLiteral(" It was deleted and is back.") : QString()));
      removeRepeatedPictureFile(analysis, *repeated);
      if (repeated->tag && (*repeated->tag == kProcessingTag || *repeated->tag == kErrorTag))
        queueEnrichment("Re-Enrichment (" + id + ")", id, repeated->payload);
      co_return id;
    }
  }

  // A picture that looks like a stored one (the same screenshot slightly
  // changed, the same picture in another file or at another size) is kept
  // as its own clip, with the likeness as a relation.
  if (type == QLatin1String(ContentTypes::imagePath) && haveFileBytes && imageHash) {
    std::optional<PerceptualMatch> match;
    try {
      // Only the two columns the comparison needs: this runs for every
      // image of an import, against every image stored before it.
      QFuture<std::vector<SqlRow>> selecting = deps_.db->run([](DatabaseConnection& c) {
        return c.select(kStoredImagePathsSql, {kImagePathType});
      });
      const std::vector<SqlRow> images = co_await awaitFuture(selecting, this);
      std::vector<std::pair<QString, QString>> stored;
      stored.reserve(images.size());
      for (const SqlRow& image : images)
        stored.emplace_back(std::get<QString>(image.at(0)), std::get<QString>(image.at(1)));
      const QString hash = *imageHash;
      QFuture<std::optional<PerceptualMatch>> matching =
          QtConcurrent::run([stored = std::move(stored), hash] { return findPerceptualMatch(stored, hash); });
      match = co_await awaitFuture(matching, this);
    } catch (const std::exception& e) {
      logger().warning("Perceptual deduplication check failed: " + QString::fromUtf8(e.what()));
    }
    if (match) {
      logger().info("Image alike to clip " + match->clipId + " (distance: " + QString::number(match->distance) +
                    ") kept as its own clip.");
      likeClipIds << match->clipId;
    }
  }

  // Triage, safety screen and routing.
  const std::vector<RecentClipSnapshot> candidates = co_await awaitFuture(selecting, this);
  TriageGateResult result;
  if (comparesInPlace(analysis.profile.tokens, candidates)) {
    // What the pool would work out, with the payload's part done in the analysis.
    const TriageConfig gateConfig = deps_.gate->config();
    result = analysis.gatePayload;
    result.oversized = TriageGate::isOversized(payload, gateConfig);
    if (TriageGate::comparesCandidates(payload, result))
      TriageGate::compareCandidates(result, *analysis.profile.tokens, candidates, gateConfig);
  } else {
    QFuture<TriageGateResult> evaluating = deps_.gate->evaluate(payload, candidates, analysis.profile.tokens);
    result = co_await awaitFuture(evaluating, this);
  }
  logger().debug("Triage result: " + result.toString());
  const OwnClipRouting routing =
      routeAsOwnClip(router_, contentKindFromContentType(type), analysis.sensitivity, result);
  const RoutingDecision& decision = routing.decision;
  logger().debug("Routing decision: " + decision.toString());
  if (routing.nearDuplicateOf) {
    logNearDuplicateKept(*routing.nearDuplicateOf, result.sim);
    likeClipIds << *routing.nearDuplicateOf;
  }

  // Content over the clipboard size limit is not stored.
  if (result.oversized) {
    logOversized(analysis);
    tellRefusedForSize(trimmedByteSize(analysis.payload));
    co_return std::nullopt;
  }

  const QString tag = decision.tag.value_or(kProcessingTag);
  ClipEventsCompanion companion = newClipRow(type, payload, contentHash, securityScopedBookmark, capturedAt);
  companion.tag = tag;
  if (const std::optional<QString> likeness = likenessJson(likeClipIds)) companion.similarClipIds = *likeness;
  QFuture<QString> saving = deps_.repository->saveClipEvent(companion);
  const QString savedId = co_await awaitFuture(saving, this);
  afterStore(savedId, tag, decision, analysis);
  co_return savedId;
}

void IngestClipUseCase::afterStore(const QString& savedId, const QString& tag, const RoutingDecision& decision,
                                   const IngestContentAnalysis& analysis) {
  if (logger().hears(LogLevel::info))
    logger().info("Saved event: " + savedId + " (Type: " + analysis.type + ", Priority: " +
                  toString(decision.priority) + ")");
  if (tag != QLatin1String("#Binary") && tag != QLatin1String("#Sensitive"))
    queueEnrichment("Enrichment (" + savedId + ")", savedId, analysis.payload);
  if (!analysis.fingerprint.isEmpty()) deps_.registry->upsert(savedId, analysis.fingerprint);
  // The next ingest compares with this text without working out its profile again.
  if (analysis.isTextual()) candidates_.remember(savedId, analysis.contentHash, analysis.profile);
}

std::optional<QString> IngestClipUseCase::finishTextIngest(const TextIngestOutcome& outcome,
                                                           const IngestContentAnalysis& analysis) {
  using Kind = TextIngestOutcome::Kind;
  const QString& id = outcome.clipId;
  if (outcome.kind == Kind::exactDuplicate) {
    logger().info("Found exact duplicate clip: " + id + ". Touching timestamp." +
                  (outcome.restored ? QStringLiteral(" It was deleted and is back.") : QString()));
    if (!analysis.fingerprint.isEmpty()) deps_.registry->upsert(id, analysis.fingerprint);
    if (outcome.needsEnrichment) queueEnrichment("Re-Enrichment (" + id + ")", id, analysis.payload);
    return id;
  }
  if (logger().hears(LogLevel::debug)) {
    logger().debug("Triage result: " + outcome.result.toString());
    logger().debug("Routing decision: " + outcome.decision.toString());
  }
  if (outcome.kind == Kind::oversized) {
    logOversized(analysis);
    tellRefusedForSize(trimmedByteSize(analysis.payload));
    return std::nullopt;
  }
  if (outcome.result.dup) logNearDuplicateKept(*outcome.result.dup, outcome.result.sim);
  afterStore(id, outcome.decision.tag.value_or(kProcessingTag), outcome.decision, analysis);
  return id;
}

void IngestClipUseCase::tellRefusedForSize(qsizetype bytes) const {
  if (!deps_.notices) return;
  // In the window when it shows, on the desktop when it does not.
  deps_.notices->post(UserNotice{QStringLiteral("ingest.contentTooLarge"),
                                 sizeLimitNotice(QStringLiteral("Content"), QStringLiteral("brought in"), bytes, false,
                                                 deps_.gate->config().clipboardSizeLimit)});
}

void IngestClipUseCase::queueEnrichment(const QString& label, const QString& clipId, const QString& payload) {
  if (!deps_.enrichment) {
    logger().debug("No enrichment pipeline; " + label + " not queued.");
    return;
  }
  // Not awaited: the queue logs a failing run, and the run handles its own failures.
  deps_.queue->add([enrichment = deps_.enrichment, clipId, payload] {
    return enrichment->runBackgroundEnrichment(clipId, payload);
  }, label);
}

QFuture<void> IngestClipUseCase::retriageUnknownContent(const ClipEvent& clip) {
  const bool useArticle = clip.articleText && !clip.articleText->trimmed().isEmpty();
  const QString source = (useArticle ? *clip.articleText : clip.payload).trimmed();
  const QString type = useArticle ? QString::fromLatin1(ContentTypes::text) : QString();
  return retriageInternal(clip.id, source, type).future();
}

UiTask<void> IngestClipUseCase::retriageInternal(QString clipId, QString source, QString type) {
  if (source.isEmpty()) co_return;
  using ingest_detail::Retyped;
  QFuture<Retyped> retyping = QtConcurrent::run([source, type] {
    Retyped r;
    r.type = type.isEmpty() ? determineContentType(source) : type;
    r.payload = source;
    r.sensitivity = SafetyGate::evaluate(r.payload);
    r.profile = similarityProfile(r.payload);
    return r;
  });
  const Retyped retyped = co_await awaitFuture(retyping, this);
  type = retyped.type;
  const QString payload = retyped.payload;
  const TriageConfig config = deps_.gate->config();
  QFuture<std::vector<RecentClipSnapshot>> selecting = candidates_.select(retyped.profile, config, clipId);
  const std::vector<RecentClipSnapshot> candidates = co_await awaitFuture(selecting, this);
  QFuture<TriageGateResult> evaluating = deps_.gate->evaluate(payload, candidates, retyped.profile.tokens);
  const TriageGateResult result = co_await awaitFuture(evaluating, this);
  const OwnClipRouting routing = routeAsOwnClip(router_, contentKindFromContentType(type), retyped.sensitivity, result);
  const RoutingDecision& decision = routing.decision;

  // Re-typed and re-tagged; a near duplicate stays a clip of its own, with
  // its likeness kept among its related clips.
  const QString tag = decision.tag.value_or(kUntaggedTag);
  ClipEventsCompanion update;
  update.timestamp = currentTime();
  update.contentType = type;
  update.tag = tag;
  if (routing.nearDuplicateOf) {
    QFuture<std::optional<ClipEvent>> reading = deps_.db->getClipById(clipId);
    const std::optional<ClipEvent> stored = co_await awaitFuture(reading, this);
    QStringList related{*routing.nearDuplicateOf};
    if (stored) related << AnalyticalEnricher::decodeJsonList(stored->similarClipIds);
    update.similarClipIds = Value<QString>(likenessJson(related));
  }
  QFuture<int> updating = deps_.db->update(update, kByIdWhere, {clipId});
  co_await awaitFuture(updating, this);
  logger().info("Unknown clip " + clipId + " re-triaged as " + type + " (tag=" + tag +
                ", priority=" + toString(decision.priority) + ")" +
                (routing.nearDuplicateOf ? ", alike to " + *routing.nearDuplicateOf : QString()) + ".");
}

}  // namespace korvel
