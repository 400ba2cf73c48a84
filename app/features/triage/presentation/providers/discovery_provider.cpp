/*
 * Runs web discovery for the user's keywords and suggests keywords drawn from the newest clips. A
 * search goes from `confirmDiscovery` to `run`, which gathers the clips, sends a request, waits
 * for the answer with the same id and publishes the decoded sites; `analyse` counts topic words in
 * the background and proposes them. Both report through one `DiscoveryState`, and each step
 * changes the state as it stands at that moment, since a search may start during an analysis. A
 * found site is taken in as a clip, then given its metadata and, if asked, a collection.
 */
#include "features/triage/presentation/providers/discovery_provider.h"

#include "core/models/clip_own_text.h"
#include "core/utils/stopword_lists.h"
#include "core/utils/text_words.h"
#include "core/utils/word_case.h"

#include <QHash>
#include <QPromise>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "core/insights/local_signals.h"
#include "core/insights/session_memory.h"
#include "core/insights/site_discovery.h"
#include "core/insights/term_vectors.h"
#include "core/insights/signal_stream.h"
#include "core/services/capture_use_cases.h"
#include "core/state/halvex_dna_settings.h"
#include "core/utils/app_regex.h"
#include "core/utils/background_run.h"
#include "core/utils/clock.h"
#include "core/utils/json.h"
#include "core/utils/logger.h"
#include "core/utils/native_call_guard.h"
#include "core/utils/random_text.h"
#include "core/utils/timeout_error.h"

namespace korvel {

namespace {

const QString kExploredError = QStringLiteral(
    "This specific combination has already been explored this session. Try adding new keywords for a fresh "
    "perspective.");
const QString kTimedOut = QStringLiteral("Discovery timed out after 120s");
const QString kPreparing = QStringLiteral("Preparing search context\u2026");
const QString kAnalyzing = QStringLiteral("Analyzing your graph for discovery seeds\u2026");
const QString kNoContent = QStringLiteral("No content ingested yet. Ingest some clips first!");

// The short list of the map's own, and the English stop words the
// summarizer knows ("will", "would", "these"): words that say nothing of a
// subject make no discovery query.
bool isStopWord(const QString& word) {
  static const QSet<QString> words{"the", "is",  "at", "which", "and",  "a",    "an",   "of",   "to",  "in",
                                   "for", "on",  "with", "as",  "that", "this", "from", "was",  "are"};
  return words.contains(word) || StopwordLists::forLanguage(QStringLiteral("en")).contains(word);
}

// The newest clips by capture time, archived ones included.
std::vector<ClipEvent> selectRecentClips(DatabaseConnection& c) {
  // The search and the analysis both read through this query, so they start from the same
  // selection, newest first.
  return c.selectRows<ClipEventsTable>(QStringLiteral("SELECT * FROM clip_events ORDER BY timestamp DESC LIMIT ?"),
                                       {qint64{DiscoveryNotifier::kRecentClipCount}});
}

// The sites of a final answer; a text that is not a list of site objects throws.
std::vector<DiscoveredSite> decodeSites(const QString& sitesJson) {
  const std::string text = toStd(sitesJson);
  // With exceptions off, unreadable text gives a discarded value, and the caller gets the message
  // below instead of the parser's own.
  const OrderedJson document = OrderedJson::parse(text, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) throw std::invalid_argument("The discovery results are not valid JSON");
  if (!document.is_array()) throw std::invalid_argument("The discovery results are not a JSON list");
  std::vector<DiscoveredSite> sites;
  sites.reserve(document.size());
  for (const OrderedJson& element : document) sites.push_back(DiscoveredSite::fromJson(element));
  return sites;
}

// Waits for the complete answer to `request`: listens for its id before the
// request is sent, fails when `gap` passes without an answer, and waits for
// the whole under the call guard. Each answer first goes to `onAnswer`.
QFuture<WebDiscoveryResponse> requestDiscovery(QObject* context, const WebDiscoveryRequest& request,
                                               const DiscoveryOptions& options,
                                               std::function<void(const WebDiscoveryResponse&)> onAnswer) {
  // Shared by the gap timer, the listener and the clean-up. Whichever comes first finishes it, and
  // the others test `isFinished` before they touch it.
  auto promise = std::make_shared<QPromise<WebDiscoveryResponse>>();
  promise->start();
  auto* gap = new QTimer(context);
  gap->setSingleShot(true);
  gap->setInterval(options.answerGap);
  QObject::connect(gap, &QTimer::timeout, context, [promise, limit = options.answerGap] {
    if (promise->future().isFinished()) return;
    promise->setException(std::make_exception_ptr(TimeoutError(QStringLiteral("No discovery answer came"), limit)));
    promise->finish();
  });
  // Held by a shared pointer, so the clean-up at the end can still cancel the listening after this
  // function has returned.
  auto subscription = std::make_shared<SignalSubscription>();
  *subscription = WebDiscoveryResponse::localSignalStream().listen(
      context, [promise, gap, id = request.requestId, onAnswer = std::move(onAnswer)](const WebDiscoveryResponse& answer) {
        // Other requests are answered on the same stream, so the id decides; an answer that comes
        // after the end is dropped.
        if (answer.requestId != id || promise->future().isFinished()) return;
        onAnswer(answer);
        if (!answer.isComplete) {
          // Starting a running timer again sets it back to its full interval. The gap thus limits
          // the silence between two answers, and a long search that keeps reporting goes on until
          // `answerLimit`.
          gap->start();
          return;
        }
        promise->addResult(answer);
        promise->finish();
      });
  // The first wait is timed as well, so a request that gets no answer at all also fails after the
  // gap.
  gap->start();
  QFuture<WebDiscoveryResponse> guarded = NativeCallGuard::run(
      QString::fromLatin1(WebDiscoveryRequest::kOperation),
      [&] {
        options.send(request);
        return promise->future();
      },
      options.answerLimit);
  whenFinished(guarded, context, [subscription, gap, promise](const QFuture<WebDiscoveryResponse>&) {
    // Runs however the wait ended, so neither the listener nor the timer outlives its request.
    subscription->cancel();
    gap->stop();
    gap->deleteLater();
    // The guard gave up first: the wait ends too.
    if (!promise->future().isFinished()) promise->finish();
  });
  return guarded;
}

// The type of a stored exception can be told only by throwing it again and catching it.
bool isTimeout(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const TimeoutError&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

QString discoveryPhaseText(DiscoveryPhase phase) {
  switch (phase) {
    case DiscoveryPhase::idle: return QStringLiteral("DiscoveryPhase.idle");
    case DiscoveryPhase::refining: return QStringLiteral("DiscoveryPhase.refining");
    case DiscoveryPhase::searching: return QStringLiteral("DiscoveryPhase.searching");
    case DiscoveryPhase::results: return QStringLiteral("DiscoveryPhase.results");
    case DiscoveryPhase::error: return QStringLiteral("DiscoveryPhase.error");
  }
  // Reached only by a value outside the enumeration. The switch has no default, so a compiler can
  // point out a new phase that lacks its text.
  return {};
}

// A field that is not set in `changes` keeps its value, with one exception: `error` is taken over
// as it is, so a change that does not name it clears the error. A caller that wants to keep the
// error has to pass it on, as the settings listener in the constructor does.
DiscoveryState DiscoveryState::copyWith(const DiscoveryStateChanges& changes) const {
  DiscoveryState copy = *this;
  if (changes.phase) copy.phase = *changes.phase;
  if (changes.results) copy.results = *changes.results;
  copy.error = changes.error;
  if (changes.lastDiscoveredAt) copy.lastDiscoveredAt = *changes.lastDiscoveredAt;
  if (changes.crawledCount) copy.crawledCount = *changes.crawledCount;
  if (changes.clipsSearched) copy.clipsSearched = *changes.clipsSearched;
  if (changes.matchingClips) copy.matchingClips = *changes.matchingClips;
  if (changes.searchedKeywords) copy.searchedKeywords = *changes.searchedKeywords;
  if (changes.statusMessage) copy.statusMessage = *changes.statusMessage;
  if (changes.suggestedKeywords) copy.suggestedKeywords = *changes.suggestedKeywords;
  if (changes.activeKeywords) copy.activeKeywords = *changes.activeKeywords;
  return copy;
}

DiscoveryNotifier::DiscoveryNotifier(ProviderContainer& container, DiscoveryOptions options)
    : Notifier(DiscoveryState{}), container_(container), options_(std::move(options)) {
  // Options that bring their own sender keep it; the local signal is only the fallback.
  if (!options_.send) options_.send = [](const WebDiscoveryRequest& request) { request.sendLocalSignal(); };
  // A word newly left out of the insights leaves the suggestions and the
  // query at once.
  halvexDnaSettingsProvider(container_).listen(this, [this](const HalvexDnaSettings& settings) {
    const auto kept = [&](QStringList words) {
      words.removeIf([&](const QString& word) { return settings.leavesOutOfInsights(word); });
      return words;
    };
    setState(state().copyWith({.error = state().error,
                               .suggestedKeywords = kept(state().suggestedKeywords),
                               .activeKeywords = kept(state().activeKeywords)}));
  });
}

QFuture<void> DiscoveryNotifier::confirmDiscovery(const QStringList& asked) {
  // A word that reads as random (a key, a token) is never sent, stored or
  // remembered as a query.
  QStringList keywords = asked;
  keywords.removeIf(holdsRandomWord);
  // Only a running search turns the call away, not a running analysis. The list may also have
  // become empty above, when each of its words read as random.
  if (state().phase == DiscoveryPhase::searching || keywords.isEmpty()) return QtFuture::makeReadyFuture();
  // The joined words are the key of the explored check, so their order counts: "solar wind" and
  // "wind solar" are two different searches.
  const QString query = keywords.join(u' ');
  SessionMemory& memory = sessionMemoryProvider(container_);
  // Recorded before the explored check, so a repeated set also becomes the last one.
  memory.recordLastDiscoveryKeywords(keywords);
  if (memory.state().exploredAtomKeys.contains(query)) {
    logger().info("DiscoveryNotifier: Skipping already explored keyword set: " + query);
    // No results are named in the change, so those of the earlier search stay in the state beside
    // the error.
    setState(state().copyWith({.phase = DiscoveryPhase::error, .error = kExploredError, .statusMessage = QString()}));
    return QtFuture::makeReadyFuture();
  }
  return run(keywords, query).future();
}

// Takes its arguments by value, because the coroutine goes on after its caller has returned and a
// reference could be left dangling across a wait.
UiTask<void> DiscoveryNotifier::run(QStringList keywords, QString query) {
  // Set ahead of the first wait, so that a second `confirmDiscovery` during the search is turned
  // away.
  setState(state().copyWith({.phase = DiscoveryPhase::searching, .statusMessage = kPreparing, .activeKeywords = keywords}));
  std::exception_ptr failure;
  try {
    QFuture<RecentClips> reading = recentClipsJson();
    const RecentClips recent = co_await awaitFuture(reading, this);
    WebDiscoveryRequest request;
    // A new id for each run keeps late answers to an earlier request out of this one.
    request.requestId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    request.clipsJson = recent.json;
    request.maxSites = kMaxSites;
    request.keywords = keywords;
    QFuture<WebDiscoveryResponse> answering =
        requestDiscovery(this, request, options_, [this](const WebDiscoveryResponse& answer) {
          logger().debug("Discovery Signal received: requestId=" + answer.requestId +
                         ", status=" + answer.status.value_or(QStringLiteral("null")) +
                         ", isComplete=" + (answer.isComplete ? QStringLiteral("true") : QStringLiteral("false")));
          // An answer without a status leaves the last message on screen.
          if (answer.status) setState(state().copyWith({.statusMessage = *answer.status}));
        });
    const WebDiscoveryResponse answer = co_await awaitFuture(answering, this);
    // A complete answer can still carry an error. Returning here leaves the query unmarked, so the
    // same keywords can be tried again.
    if (answer.error) {
      setState(state().copyWith({.phase = DiscoveryPhase::error, .error = *answer.error, .statusMessage = QString()}));
      co_return;
    }
    // A complete answer without sites counts as an empty list: the phase becomes results, with
    // nothing found.
    const QString sitesJson = answer.sitesJson.value_or(QStringLiteral("[]"));
    // Decoded before the state changes, so text that cannot be read ends in the error phase with
    // the earlier results untouched.
    std::vector<DiscoveredSite> sites = decodeSites(sitesJson);
    // Counted now, because the list is moved into the state below.
    const int found = int(sites.size());
    setState(state().copyWith({.phase = DiscoveryPhase::results,
                               .results = std::move(sites),
                               .lastDiscoveredAt = clockNowDateTime(),
                               .crawledCount = answer.crawledCount,
                               .clipsSearched = recent.count,
                               .matchingClips = answer.matchingClips,
                               .searchedKeywords = keywords,
                               .statusMessage = QString()}));
    logger().info(QStringLiteral("Discovery complete: %1 sites from %2 of %3 clips")
                      .arg(found)
                      .arg(answer.matchingClips)
                      .arg(recent.count));
    // A search that found nothing is marked as well, so repeating it in this session sends no
    // request.
    sessionMemoryProvider(container_).markExplored(query);
    if (found > 0) {
      // The text is stored as it came, and `loadSavedSearch` reads it back with the same decoder.
      QFuture<qint64> saving = dbProvider(container_).saveSearch(QStringLiteral("Discovery: ") + query, sitesJson);
      co_await awaitFuture(saving, this);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  if (isTimeout(failure)) {
    setState(state().copyWith({.phase = DiscoveryPhase::error, .error = kTimedOut, .statusMessage = QString()}));
    co_return;
  }
  const QString text = describeError(failure);
  logger().error("Discovery error: " + text);
  setState(state().copyWith({.phase = DiscoveryPhase::error, .error = text, .statusMessage = QString()}));
}

QFuture<DiscoveryNotifier::RecentClips> DiscoveryNotifier::recentClipsJson() {
  return dbProvider(container_).run([](DatabaseConnection& c) {
    OrderedJson records = OrderedJson::array();
    for (const ClipEvent& row : selectRecentClips(c)) {
      const std::optional<ClipEvent> seen = clipForAnalysis(row);
      // Clips that the analysis may not see are left out, so the count below is that of the
      // records sent, not of the rows read: 50 rows with 3 left out give 47.
      if (!seen) continue;
      const ClipEvent& clip = *seen;
      // Each record has the same four keys; a clip without article text gets a null there, not a
      // missing key.
      records.push_back(OrderedJson{{"id", toStd(clip.id)},
                                    {"payload", toStd(clip.payload)},
                                    {"contentType", toStd(clip.contentType)},
                                    {"articleText", clip.articleText ? OrderedJson(toStd(*clip.articleText)) : OrderedJson()}});
    }
    return RecentClips{dumpJson(records), int(records.size())};
  });
}

QFuture<void> DiscoveryNotifier::discover() {
  // An analysis would overwrite the phase of a running search, and with it the mark that keeps a
  // second search from starting.
  if (state().phase == DiscoveryPhase::searching) return QtFuture::makeReadyFuture();
  return analyse().future();
}

UiTask<void> DiscoveryNotifier::analyse() {
  setState(state().copyWith({.phase = DiscoveryPhase::refining, .statusMessage = kAnalyzing}));
  std::exception_ptr failure;
  try {
    QFuture<std::vector<ClipEvent>> reading = dbProvider(container_).run(&selectRecentClips);
    std::vector<ClipEvent> clips = co_await awaitFuture(reading, this);
    if (clips.empty()) {
      setState(state().copyWith({.phase = DiscoveryPhase::error, .error = kNoContent}));
      co_return;
    }
    // Long texts take a while: the words are counted off the UI thread.
    QFuture<QStringList> extracting =
        runInBackground([clips = std::move(clips), settings = halvexDnaSettingsProvider(container_).state()] {
          // Works on clips moved and settings copied into the task, so the background thread does
          // not touch the notifier's state.
          return extractKeywordsFromClips(clips, [&](const QString& word) {
            return settings.leavesOutOfInsights(word) || holdsRandomWord(word);
          });
        });
    const QStringList keywords = co_await awaitFuture(extracting, this);
    // The user's own query stays: the analysis only suggests. An empty query
    // starts from the first five pivots.
    if (!state().activeKeywords.isEmpty()) {
      setState(state().copyWith({.statusMessage = QString(), .suggestedKeywords = keywords}));
      co_return;
    }
    QStringList active = keywords.mid(0, kQuerySize);
    // If the first five words were already searched, the window moves on: seven or more words give
    // the third to the seventh, six give the second to the sixth. Five or fewer leave no other
    // full set, so the same words are offered again.
    if (sessionMemoryProvider(container_).state().exploredAtomKeys.contains(active.join(u' '))) {
      if (keywords.size() >= 7) {
        active = keywords.mid(2, kQuerySize);
      } else if (keywords.size() == 6) {
        active = keywords.mid(1, kQuerySize);
      }
    }
    // On the state as it is now: a search started meanwhile keeps its phase.
    setState(state().copyWith({.statusMessage = QString(), .suggestedKeywords = keywords, .activeKeywords = active}));
  } catch (...) {
    failure = std::current_exception();
  }
  // Reached after an exception only; the suggestions and the query stay as they were.
  if (failure) setState(state().copyWith({.phase = DiscoveryPhase::error, .error = describeError(failure)}));
}

QStringList DiscoveryNotifier::extractKeywordsFromClips(const std::vector<ClipEvent>& clips,
                                                        const std::function<bool(const QString&)>& leaveOut) {
  QHash<QString, qsizetype> positions;  // word → its entry in `counts`
  // Entries stand in the order in which their words were first met, which a hash alone would not
  // keep; the sort below relies on it for ties.
  std::vector<std::pair<QString, int>> counts;
  for (const ClipEvent& clip : clips) {
    // The words a search compares (`analysis::discoveryWords`: keyword case,
    // "don't" as "dont", the words of every script), so a suggestion finds
    // the clips it came from; four characters at least, two in Chinese,
    // Japanese and Thai.
    QString text = withoutPathsAndLinks(clipOwnText(clip));
    QStringList words;
    for (const text::WordSpan& span : analysis::discoveryWordSpans(text)) {
      QString word = text.mid(span.start, span.length);
      // Counted in code points, so a character that takes two UTF-16 units counts as one.
      if (text::codePointCount(word) >= (span.unspaced ? 2 : 4)) words << std::move(word);
    }
    // A pivot is a word of what the clip is about, one of its keywords (a
    // log's dates and the words it repeats on every line, or a note's "north"
    // and "front", are none), counted once per clip, so one long clip does
    // not fill the suggestions.
    QSet<QString> topicWords;
    for (const QString& keyword : analysis::clipKeywords(analysis::tfidfVector(text, analysis::TokenFilter{}))) {
      // Keywords are split into words in the same way as the text, so a keyword of several words
      // lets each of its parts through and the forms match.
      const QStringList parts = analysis::discoveryWords(keyword);
      topicWords.unite(QSet<QString>(parts.begin(), parts.end()));
    }
    // Built from the words of this clip, so each clip is judged by a filter of its own.
    const StopwordLists::Filter saysNothing = StopwordLists::forText(words);
    QSet<QString> counted;
    for (const QString& word : words) {
      if (counted.contains(word) || !topicWords.contains(word)) continue;
      if (isStopWord(word) || saysNothing.saysNothing(word) || metadataWords().contains(word)) continue;
      // An empty function leaves nothing out; it is tested first because calling one would throw.
      if (leaveOut && leaveOut(word)) continue;
      counted.insert(word);
      const auto it = positions.constFind(word);
      if (it == positions.cend()) {
        // An index and not a pointer, since the vector may move its entries as it grows.
        positions.insert(word, qsizetype(counts.size()));
        counts.emplace_back(word, 1);
      } else {
        ++counts[size_t(*it)].second;
      }
    }
  }
  // Sorted by the number of clips that hold a word. The sort is stable, so equal counts keep their
  // order: a in 1 clip, b in 2 and c in 2 come out as b, c, a. With clips given newest first, ties
  // go to the word met in the newer clip.
  std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  QStringList keywords;
  for (size_t i = 0; i < counts.size() && i < size_t(kMaxSuggestions); ++i) keywords << counts[i].first;
  return keywords;
}

void DiscoveryNotifier::addKeyword(const QString& keyword) {
  // Brought to the keyword case before the comparison, so a word typed in capitals is not added
  // beside its own suggestion.
  const QString word = text::keywordCase(keyword.trimmed());
  if (word.isEmpty() || state().activeKeywords.contains(word)) return;
  setState(state().copyWith({.activeKeywords = state().activeKeywords + QStringList{word}}));
}

void DiscoveryNotifier::removeKeyword(const QString& keyword) {
  QStringList rest = state().activeKeywords;
  // Compares exactly, without trimming or changing case, so the word has to be given as it stands
  // in the query.
  rest.removeAll(keyword);
  setState(state().copyWith({.activeKeywords = rest}));
}

QFuture<void> DiscoveryNotifier::loadSavedSearch(const SavedSearch& search) {
  // A saved search that holds no results leaves the state as it is and is not an error.
  if (!search.resultsJson) return QtFuture::makeReadyFuture();
  std::vector<DiscoveredSite> sites;
  try {
    // Decoded before anything is changed: unreadable results leave the screen as it was, and the
    // failure reaches the caller through the future.
    sites = decodeSites(*search.resultsJson);
  } catch (...) {
    return QtFuture::makeExceptionalFuture(std::current_exception());
  }
  static const QRegularExpression separators(QStringLiteral("[, ]+"));
  QStringList keywords;
  // A run of commas and spaces counts as one separator, so "Solar, wind" gives "solar" and "wind".
  // A separator at either end gives an empty piece, which is skipped.
  for (const QString& piece : search.query.split(separators)) {
    const QString word = piece.trimmed().toLower();
    if (!word.isEmpty()) keywords << word;
  }
  // The saved row is read for no figures about clips, so both clip counts are set to 0 and do not
  // keep those of an earlier search. An earlier error goes too, as the change names none.
  setState(state().copyWith({.phase = DiscoveryPhase::results,
                             .results = std::move(sites),
                             .lastDiscoveredAt = search.timestamp.toLocalTime(),
                             .clipsSearched = 0,
                             .matchingClips = 0,
                             .searchedKeywords = keywords,
                             .statusMessage = QStringLiteral("Loaded saved results for: ") + search.query,
                             .activeKeywords = keywords}));
  return QtFuture::makeReadyFuture();
}

// Puts the whole state back to its start: the suggestions and the active keywords go along with
// the results.
void DiscoveryNotifier::clearResults() { setState(DiscoveryState{}); }

QFuture<QString> DiscoveryNotifier::ingestDiscoveredSite(const DiscoveredSite& site, std::optional<qint64> collectionId) {
  return ingest(site, collectionId).future();
}

UiTask<QString> DiscoveryNotifier::ingest(DiscoveredSite site, std::optional<qint64> collectionId) {
  QFuture<std::optional<QString>> ingesting;
  // A function given in the options goes first, then the application's own. With neither, the
  // exception ends the task.
  if (options_.ingest) {
    ingesting = options_.ingest(site.url);
  } else if (const auto& ingest = captureUseCases().ingest) {
    ingesting = ingest(container_, site.url);
  } else {
    throw std::runtime_error("Taking in sites is not part of this build");
  }
  const std::optional<QString> clipId = co_await awaitFuture(ingesting, this);
  // The clip's id is needed by both steps below, so no id means failure even when the call itself
  // did not throw.
  if (!clipId) throw std::runtime_error("Failed to ingest discovered site");
  UrlMetadataCompanion metadata = UrlMetadataCompanion::insert(*clipId);
  metadata.title = site.title;
  metadata.description = site.description;
  metadata.siteName = site.domain;
  QFuture<qint64> saving = dbProvider(container_).saveUrlMetadata(metadata);
  // Each step waits for the one before it, and a failure ends the task there. What was stored
  // earlier stays: a failed link to the collection leaves the clip and its metadata in place.
  co_await awaitFuture(saving, this);
  if (collectionId) {
    QFuture<qint64> linking = dbProvider(container_).addClipToCollection(*clipId, *collectionId);
    co_await awaitFuture(linking, this);
  }
  co_return *clipId;
}

HalvexConnectionsNotifier::HalvexConnectionsNotifier(ProviderContainer& container) {
  follow(dbProvider(container).watchRows<HalvexConnectionsTable>());
}

const ValueProvider<DiscoveryOptions> discoveryOptionsProvider{"discoveryOptionsProvider", DiscoveryOptions{}};
const Provider<DiscoveryNotifier> discoveryProvider{"discoveryProvider", [](ProviderContainer& c) {
                                                      // The options are read when the notifier is built,
                                                      // and it keeps its own copy from then on.
                                                      return std::make_unique<DiscoveryNotifier>(
                                                          c, discoveryOptionsProvider(c));
                                                    }};
const Provider<HalvexConnectionsNotifier> halvexConnectionsProvider{
    "halvexConnectionsProvider", [](ProviderContainer& c) { return std::make_unique<HalvexConnectionsNotifier>(c); }};

}  // namespace korvel
