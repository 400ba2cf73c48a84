/*
 * Has a clip's text analysed and stores what comes back. Blank text is turned away at once;
 * otherwise a coroutine reads the clip's row, returns the stored lists if it already has keywords,
 * and else sends a request, waits, writes the answer to the database and records its terms. Errors
 * while waiting or writing are logged and give an empty result, so callers cannot tell them from a
 * clip with nothing to find.
 */
#include "core/insights/clipboard_enricher.h"

#include "core/database/term_queries.h"

#include <QUuid>

#include <exception>

#include "core/database/korvel_database.h"
#include "core/insights/local_signal_request.h"
#include "core/utils/duration_format.h"
#include "core/utils/json.h"
#include "core/utils/log_channel.h"
#include "core/utils/timeout_error.h"

namespace korvel {
namespace {

QString bracketed(const QStringList& items) { return u'[' + items.join(QStringLiteral(", ")) + u']'; }

// The related clips the ingest stored (a copy's likeness to an earlier clip)
// stay first; the analysis adds its own after them, each id once.
QString withKeptRelations(const std::optional<QString>& kept, const QString& found) {
  const QStringList keptIds = AnalyticalEnricher::decodeJsonList(kept);
  // With nothing kept, the found text is passed on as it is, without being parsed.
  if (keptIds.isEmpty()) return found;
  QStringList ids = keptIds;
  // Kept ["a","b"] and found ["b","c"] give ["a","b","c"].
  for (const QString& id : AnalyticalEnricher::decodeJsonList(found))
    if (!ids.contains(id)) ids << id;
  OrderedJson list = OrderedJson::array();
  for (const QString& id : ids) list.push_back(toStd(id));
  return dumpJson(list);
}

}  // namespace

const Provider<AnalyticalEnricher> analyticalEnricherProvider{
    "analyticalEnricherProvider",
    [](ProviderContainer& c) { return std::make_unique<AnalyticalEnricher>(dbProvider(c)); }};

LogChannel& analyticalEnricherLog() {
  static LogChannel channel(QStringLiteral("AnalyticalEnricher"), ChannelLevel::info);
  return channel;
}

AnalyticalEnricher::AnalyticalEnricher(KorvelDatabase& database) : AnalyticalEnricher(database, Transport{}) {}

AnalyticalEnricher::AnalyticalEnricher(KorvelDatabase& database, Transport transport)
    : database_(database), transport_(std::move(transport)) {}

QString AnalyticalMeta::toString() const {
  return QStringLiteral("AnalyticalMeta(keywords: ") + bracketed(keywords) + QStringLiteral(", categories: ") +
         bracketed(categories) + QStringLiteral(", similar: ") + bracketed(similar) + u')';
}

const AnalyticalMeta& AnalyticalMeta::empty() {
  static const AnalyticalMeta none;
  return none;
}

AnalyticalMeta AnalyticalMeta::fromClip(const ClipEvent& clip) {
  return AnalyticalMeta{AnalyticalEnricher::decodeJsonList(clip.extractedKeywords),
                        AnalyticalEnricher::decodeJsonList(clip.implicitCategories),
                        AnalyticalEnricher::decodeJsonList(clip.similarClipIds)};
}

// Absent, empty or malformed text and anything but an array all give an empty list. Items that are
// not strings are dropped: ["a", 1, "b"] gives a and b.
QStringList AnalyticalEnricher::decodeJsonList(const std::optional<QString>& json) {
  if (!json || json->isEmpty()) return {};
  const OrderedJson parsed = parseJson(*json);
  if (parsed.is_discarded() || !parsed.is_array()) return {};
  QStringList items;
  for (const OrderedJson& item : parsed)
    if (item.is_string()) items << fromStd(item.get<std::string>());
  return items;
}

QFuture<AnalyticalMeta> AnalyticalEnricher::enrichClip(const QString& clipId, const QString& text) {
  if (text.trimmed().isEmpty()) {
    analyticalEnricherLog().fine(u'[' + clipId + QStringLiteral("] Skipping enrichment \u2014 empty text"));
    // A ready future, so blank text causes neither a database read nor a request.
    return QtFuture::makeReadyFuture(AnalyticalMeta::empty());
  }
  return run(clipId, text).future();
}

// Both strings are taken by value: the coroutine outlives the call to enrichClip, whose references
// may be gone after the first wait.
UiTask<AnalyticalMeta> AnalyticalEnricher::run(QString clipId, QString text) {
  LogChannel& log = analyticalEnricherLog();
  const QString tag = u'[' + clipId + QStringLiteral("] ");

  // A failed read is not caught: the caller's stage logs it.
  QFuture<std::optional<ClipEvent>> reading = database_.getClipById(clipId);
  const std::optional<ClipEvent> row = co_await awaitFuture(reading, this);
  // Stored keywords mark a clip as done. The test looks at the text, not the list, so a stored
  // "[]" also counts and is not analysed again.
  if (row && row->extractedKeywords && !row->extractedKeywords->isEmpty()) {
    log.fine(tag + QStringLiteral("Already enriched, skipping extraction"));
    co_return AnalyticalMeta::fromClip(*row);
  }

  const QString requestId = QUuid::createUuid().toString(QUuid::WithoutBraces);
  log.info(tag + QStringLiteral("Sending ProcessClipRequest (") + requestId + u')');
  QFuture<AnalyticalEnrichedResponse> waiting =
      requestLocalSignal<AnalyticalEnrichedResponse>(ProcessClipRequest{requestId, text, clipId}, transport_.timeout,
                                                     {}, transport_.send);

  // Errors from the wait and from the write both end up here and are logged in one place below;
  // each step in between runs only while this is empty.
  std::exception_ptr failure;
  AnalyticalEnrichedResponse response;
  try {
    response = co_await awaitFuture(waiting, this);
  } catch (...) {
    failure = std::current_exception();
  }
  // An error reported inside the answer is only a warning. It returns before the write, so the row
  // gets no keywords and a later call sends the clip again.
  if (!failure && response.error) {
    log.warning(tag + QStringLiteral("Enrichment error: ") + *response.error);
    co_return AnalyticalMeta::empty();
  }
  if (!failure) {
    try {
      // The kept relations come from the row as read before the request; if there was no row, the
      // found ones are written alone.
      QFuture<int> writing = database_.updateClipInsights(
          clipId, response.keywordsJson, response.categoriesJson,
          withKeptRelations(row ? row->similarClipIds : std::nullopt, response.similarJson));
      co_await awaitFuture(writing, this);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (!failure) {
    // The library's vocabulary: the taxonomy's terms and their links.
    std::exception_ptr termFailure;
    // Caught separately because the insights are already stored by now: failing to record terms
    // costs a warning, and the caller still gets the result.
    try {
      // Uses the answer's own terms when it has them, otherwise its keywords.
      QFuture<TermWrites> recording = recordClipTerms(database_, clipId, decodeJsonList(response.termsJson.value_or(response.keywordsJson)));
      co_await awaitFuture(recording, this);
    } catch (...) {
      termFailure = std::current_exception();
    }
    if (termFailure) log.warning(tag + QStringLiteral("Terms not recorded: ") + describeError(termFailure));
  }
  if (failure) {
    try {
      // Rethrown only to tell a timeout from other errors by its type.
      std::rethrow_exception(failure);
    } catch (const TimeoutError&) {
      log.severe(tag + QStringLiteral("Enrichment timed out after ") + formatClockDuration(transport_.timeout));
    } catch (...) {
      const QString error = describeError(failure);
      log.severe(tag + QStringLiteral("Enrichment failed: ") + error, error);
    }
    co_return AnalyticalMeta::empty();
  }

  // Merged the same way as the text written above, so the caller gets the relations as stored
  // without another read.
  const AnalyticalMeta meta{decodeJsonList(response.keywordsJson), decodeJsonList(response.categoriesJson),
                            decodeJsonList(withKeptRelations(row ? row->similarClipIds : std::nullopt,
                                                             response.similarJson))};
  log.info(tag + QStringLiteral("Enriched \u2014 keywords: ") + bracketed(meta.keywords.mid(0, 3)) +
           QStringLiteral(", categories: ") + bracketed(meta.categories));
  co_return meta;
}

}  // namespace korvel
