// The stages that work on text and links: URL Enrichment, Local
// Summarization, Auto Tagging and Metadata Enrichment.

#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

#include "core/database/korvel_database.h"
#include "core/database/storage_failure.h"
#include "core/insights/clipboard_enricher.h"
#include "core/services/background_enrichment_stages.h"
#include "core/services/favicon_service.h"
#include "core/services/public_address.h"
#include "core/services/summarizer_engine.h"
#include "core/services/taxonomy_service.h"
#include "core/services/url_enricher_service.h"
#include "core/models/clip_own_text.h"
#include "core/models/stored_text_notice.h"
#include "core/models/file_artifact_intelligence.h"
#include "core/utils/log_channel.h"
#include "core/utils/logger.h"
#include "core/utils/user_characters.h"

namespace korvel {

namespace {

// Binds to the clip id passed in the argument list of each update below, so a write reaches that
// clip's row alone.
const QString kTextStageById = QStringLiteral("id = ?");

// Absent, empty and whitespace-only text all count as blank, so a stored summary of mere spaces
// does not stop a new one from being built.
bool isBlank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

}  // namespace

// ---- URL Enrichment ----

UrlEnrichmentStage::UrlEnrichmentStage(KorvelDatabase& database, const FaviconService& favicons, LinkFetchPolicy policy,
                                       PageReader readPage)
    : database_(database), favicons_(favicons), policy_(policy), readPage_(std::move(readPage)) {
  // Without a reader from the caller, pages go through UrlEnricherService. The filter is copied
  // into the lambda, so the lambda needs nothing of the stage later. A reader that was passed in
  // gets only the address: for it, the mayFetch check in run() is the one that applies.
  if (!readPage_) {
    readPage_ = [allow = addressFilter()](const QString& url) {
      UrlEnricherService::Options options;
      options.allowAddress = allow;
      return UrlEnricherService(options).fetchAndExtract(url);
    };
  }
}

// The check every host of a fetch passes, redirects included: public
// addresses only, unless the policy allows any.
AddressFilter UrlEnrichmentStage::addressFilter() const {
  if (policy_.allowNonPublicHosts) return anyAddress();
  return publicAddressesOnly();
}

QFuture<void> UrlEnrichmentStage::process(std::shared_ptr<BackgroundEnrichmentContext> context) {
  return run(std::move(context)).future();
}

// Tells whether a link's host may be contacted, by looking the host up before any page is asked
// for. `url` is taken by value because the coroutine can suspend, and a reference could outlive
// the caller's string.
UiTask<bool> UrlEnrichmentStage::mayFetch(QString url) {
  if (policy_.allowNonPublicHosts) co_return true;
  const QUrl address(url);
  // A link without a scheme fails here: QUrl reads "example.com" as a path with an empty host.
  // That is why run() passes the normalised form.
  if (!address.isValid() || address.host().isEmpty()) co_return false;
  QFuture<bool> resolving = hostResolvesToPublicAddresses(address.host());
  const bool isPublic = co_await awaitFuture(resolving, this);
  co_return isPublic;
}

// Every awaited future is first held in a named variable: temporaries inside
// a co_await expression are miscompiled by the project's compiler.
UiTask<void> UrlEnrichmentStage::run(std::shared_ptr<BackgroundEnrichmentContext> context) {
  // The clip is read from the database by its id, so the checks below judge the stored row and not
  // what the context carries.
  QFuture<std::optional<ClipEvent>> loading = BackgroundEnrichmentPipeline::loadClip(database_, context->clipId);
  const std::optional<ClipEvent> clip = co_await awaitFuture(loading, this);
  if (!clip || clip->contentType != QLatin1String("url")) co_return;
  QFuture<std::optional<UrlMetadataData>> reading = database_.getUrlMetadataForClip(clip->id);
  const std::optional<UrlMetadataData> stored = co_await awaitFuture(reading, this);
  // A stored title marks the link as done. A row saved without a title does not, so such a link is
  // fetched again on the next run.
  if (stored && stored->title) co_return;

  // Only public pages are read by themselves. The link stays as it was
  // copied; its normalised form (a scheme before a bare host, no blanks
  // around it) is what is fetched.
  const QString address = UrlEnricherService::normalizeUrl(clip->payload).value_or(clip->payload.trimmed());
  QFuture<bool> checking = mayFetch(address).future();
  if (!co_await awaitFuture(checking, this)) {
    logger().debug("Link of clip " + clip->id + " is not on a public host; it is not fetched.");
    co_return;
  }
  QFuture<std::optional<ExtractedMetadata>> fetching = readPage_(address);
  const std::optional<ExtractedMetadata> page = co_await awaitFuture(fetching, this);
  // No page means no row: the link still counts as not enriched, and a later run tries it again.
  if (!page) co_return;

  // The icon is looked up for the canonical address if the page names one, else for the address
  // the fetch ended at, else for the one asked for. The first two can lie on another host than the
  // link, so the chosen address goes through mayFetch again. A refusal costs only the icon; the
  // rest of the row is still saved.
  const QString iconPage = page->canonicalUrl.value_or(page->resolvedUrl.value_or(address));
  std::optional<QString> favicon;
  QFuture<bool> checkingIcon = mayFetch(iconPage).future();
  if (co_await awaitFuture(checkingIcon, this)) {
    QFuture<std::optional<QString>> finding = favicons_.getFavicon(iconPage, addressFilter());
    favicon = co_await awaitFuture(finding, this);
  }

  UrlMetadataCompanion row = UrlMetadataCompanion::insert(clip->id);
  row.title = Value<QString>(page->title);
  row.description = Value<QString>(page->description);
  row.siteName = Value<QString>(page->siteName);
  row.imageUrl = Value<QString>(page->imageUrl);
  row.faviconUrl = Value<QString>(favicon);
  row.resolvedUrl = Value<QString>(page->resolvedUrl);
  QFuture<qint64> saving = database_.saveUrlMetadata(row);
  co_await awaitFuture(saving, this);

  if (page->articleText) {
    // The text is handed on through the context even when the clip already has article text;
    // AnalyticalEnrichmentStage reads it from there. The database copy is written only where the
    // clip had none, so stored text is not overwritten.
    context->extractedText = page->articleText;
    if (clip->articleText.value_or(QString()).isEmpty()) {
      QFuture<int> writing = database_.updateClipArticleText(clip->id, *page->articleText);
      co_await awaitFuture(writing, this);
    }
  }
}

// ---- Local Summarization ----

LocalSummarizationStage::LocalSummarizationStage(KorvelDatabase& database) : database_(database) {}

// Gives nothing for empty text, a short text unchanged as its own summary, and otherwise the
// engine's result from a worker thread. The first two come back as finished futures, so no thread
// is used for them.
QFuture<std::optional<QString>> LocalSummarizationStage::buildSummary(const QString& articleText) {
  // The file's words, not the line that says where its stored text stops.
  const QString text = withoutStoredTextNotice(articleText).trimmed();
  if (text.isEmpty()) return QtFuture::makeReadyFuture(std::optional<QString>());
  if (text.size() < kSummarizeFrom && userCharacterCount(text) < kSummarizeFrom)
    return QtFuture::makeReadyFuture(std::optional<QString>(text));
  // Summarising a long text takes a while: never on the UI thread.
  return QtConcurrent::run([text]() -> std::optional<QString> {
    // The engine is created inside the task and works on a captured copy of the text, so the task
    // shares no state with the stage.
    const QString summary = SummarizerEngine().summarize(text).summary.trimmed();
    if (summary.isEmpty()) return std::nullopt;
    return summary;
  });
}

QFuture<void> LocalSummarizationStage::process(std::shared_ptr<BackgroundEnrichmentContext> context) {
  return run(std::move(context)).future();
}

UiTask<void> LocalSummarizationStage::run(std::shared_ptr<BackgroundEnrichmentContext> context) {
  QFuture<std::optional<ClipEvent>> loading = BackgroundEnrichmentPipeline::loadClip(database_, context->clipId);
  const std::optional<ClipEvent> clip = co_await awaitFuture(loading, this);
  // Needs article text and no summary yet: an existing summary is kept. As the clip is loaded just
  // above, text that UrlEnrichmentStage has already stored is seen here.
  if (!clip || isBlank(clip->articleText) || !isBlank(clip->generatedSummary)) co_return;
  if (looksLikeKorvelArtifactMetadata(*clip->articleText)) co_return;
  QFuture<std::optional<QString>> summarising = buildSummary(*clip->articleText);
  const std::optional<QString> summary = co_await awaitFuture(summarising, this);
  if (!summary || summary->isEmpty()) co_return;
  ClipEventsCompanion update;
  update.generatedSummary = *summary;
  QFuture<int> writing = database_.update(update, kTextStageById, {clip->id});
  co_await awaitFuture(writing, this);
}

// ---- Auto Tagging ----

AutoTaggingStage::AutoTaggingStage(KorvelDatabase& database, TaxonomyServiceSource& taxonomy)
    : database_(database), taxonomy_(taxonomy) {}

// Takes the first suggestion in list order that reaches kMinConfidence, not the highest one, so
// the result depends on the order the taxonomy service gives.
std::optional<QString> AutoTaggingStage::qualifyingTag(const QList<TaxonomySuggestion>& suggestions) {
  for (const TaxonomySuggestion& suggestion : suggestions) {
    // NaN compares false, so it never qualifies.
    if (!(suggestion.confidence >= kMinConfidence)) continue;
    // "Uncategorized" ends the search instead of being skipped. With a weak A, then a qualifying
    // "Uncategorized", then a qualifying B, the result is no tag, not B.
    if (suggestion.tag == QLatin1String("Uncategorized")) return std::nullopt;
    return suggestion.tag;
  }
  return std::nullopt;
}

QFuture<void> AutoTaggingStage::process(std::shared_ptr<BackgroundEnrichmentContext> context) {
  return run(std::move(context)).future();
}

UiTask<void> AutoTaggingStage::run(std::shared_ptr<BackgroundEnrichmentContext> context) {
  QFuture<std::optional<ClipEvent>> loading = BackgroundEnrichmentPipeline::loadClip(database_, context->clipId);
  const std::optional<ClipEvent> clip = co_await awaitFuture(loading, this);
  if (!clip) co_return;
  // The taxonomy reads the article text when there is some, else the payload. The artifact tag
  // below works from the payload in both cases.
  const QString text = isBlank(clip->articleText) ? clip->payload : *clip->articleText;
  // A key or certificate file is read for its tag: off the UI thread.
  QFuture<std::optional<QString>> tagging =
      QtConcurrent::run([type = clip->contentType, path = clip->payload] { return deterministicArtifactTag(type, path); });
  const std::optional<QString> artifactTag = co_await awaitFuture(tagging, this);

  std::shared_ptr<TaxonomyService> taxonomy;
  // `taxonomy` stays null both when the clip is not meant for subject tags and when the service is
  // unavailable; either way the artifact tag is still tried. Only TaxonomyServiceUnavailable is
  // caught: another exception leaves run() before a tag is written.
  if (shouldRunSubjectTaxonomyForClip(*clip, text)) {
    std::optional<QString> unavailable;
    try {
      QFuture<std::shared_ptr<TaxonomyService>> waiting = taxonomy_.ready();
      taxonomy = co_await awaitFuture(waiting, this);
    } catch (const TaxonomyServiceUnavailable& e) {
      // Not part of this build: artifact tags only.
      unavailable = QString::fromUtf8(e.what());
    }
    if (unavailable) logger().debug("Auto tagging without subject taxonomy: " + *unavailable);
  }
  if (taxonomy) {
    QFuture<QList<TaxonomySuggestion>> suggesting = taxonomy->getSuggestions(text);
    const QList<TaxonomySuggestion> suggestions = co_await awaitFuture(suggesting, this);
    if (const std::optional<QString> subject = qualifyingTag(suggestions)) {
      // A subject tag replaces whatever tag the clip had.
      context->metadata.insert(BackgroundEnrichmentContext::kAutoTag, *subject);
      QFuture<int> writing = database_.update(ClipEventsCompanion{.tag = *subject}, kTextStageById, {clip->id});
      co_await awaitFuture(writing, this);
      // Ends here so that the artifact tag cannot overwrite the subject tag just written.
      co_return;
    }
  }
  // The weaker claim: unlike a subject tag, an artifact tag is written only if the tag the clip
  // had when it was loaded may be replaced.
  if (artifactTag && BackgroundEnrichmentPipeline::canReplaceWithArtifactTag(clip->tag)) {
    context->metadata.insert(BackgroundEnrichmentContext::kAutoTag, *artifactTag);
    QFuture<int> writing = database_.update(ClipEventsCompanion{.tag = *artifactTag}, kTextStageById, {clip->id});
    co_await awaitFuture(writing, this);
  }
}

// ---- Metadata Enrichment ----

AnalyticalEnrichmentStage::AnalyticalEnrichmentStage(AnalyticalEnricher& enricher) : enricher_(enricher) {}

QString AnalyticalEnrichmentStage::capText(const QString& text) {
  // size() counts UTF-16 units, which are never fewer than the characters a user sees, so a text
  // within the limit by size needs no slower count. An emoji of two units counts as one character,
  // so a text over the limit by size may still pass whole.
  if (text.size() <= kMaxTextLength || userCharacterCount(text) <= kMaxTextLength) return text;
  // Cuts between user characters, so no surrogate pair is split. The marker comes on top of
  // kKeptLength.
  return leftUserCharacters(text, kKeptLength) + QStringLiteral("... [truncated]");
}

QFuture<void> AnalyticalEnrichmentStage::process(std::shared_ptr<BackgroundEnrichmentContext> context) {
  return run(std::move(context)).future();
}

// Works from the context alone and loads no clip. Failures inside the try block are logged and not
// passed on, so they do not fail the stage's future.
UiTask<void> AnalyticalEnrichmentStage::run(std::shared_ptr<BackgroundEnrichmentContext> context) {
  // Only what the clip says: a file's metadata report, a path or a link
  // would give the keywords of the file system.
  const QString source = ownTextOf(context->extractedText, context->payload).trimmed();
  if (source.isEmpty()) co_return;
  const QString clipId = context->clipId;
  std::optional<QString> failure;
  try {
    // Counting the characters of a long text takes time, so the cap runs on a worker thread with
    // its own copy of `source`.
    QFuture<QString> capping = QtConcurrent::run([source] { return capText(source); });
    const QString text = co_await awaitFuture(capping, this);
    QFuture<AnalyticalMeta> enriching = enricher_.enrichClip(clipId, text);
    const AnalyticalMeta meta = co_await awaitFuture(enriching, this);
    // Keywords come from the clip's text: they go to the enricher's own
    // channel, which is never printed or stored.
    analyticalEnricherLog().info("[Insight] [" + clipId + "] keywords=[" + meta.keywords.mid(0, 3).join(", ") +
                                 "], categories=[" + meta.categories.join(", ") + "]");
  } catch (...) {
    // The current exception exists only inside the handler, so its description and its storage
    // kind are both taken here; the error is logged after it.
    failure = describeError(std::current_exception());
    const StorageFailure storage = storageFailureOf(std::current_exception());
    // Only a full or unwritable store sets the flag in the shared context; other failures are just
    // logged.
    if (storage == StorageFailure::full || storage == StorageFailure::unwritable) context->storageFailed = true;
  }
  if (failure) logger().error("[Insight] [" + clipId + "] enrichment error: " + *failure, failure);
}

}  // namespace korvel
