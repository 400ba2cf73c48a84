/*
 * Builds a map of clip clusters from an answer given over the signal bus and keeps the newest map
 * in a database row for reuse. streamTriage emits the cached map and then whatever runTriage
 * yields; run chooses between cache and new work; cluster encodes the clips, sends the request,
 * decodes the answer and hands the result to queueSave. A map travels with the stamp of its
 * settings through pendingSave_ to save, and readCache later compares that stamp with the current
 * settings. JSON is encoded and decoded through QtConcurrent, while the coroutines use the members
 * between awaits.
 */
#include "features/triage/domain/services/triage_service.h"

#include "core/models/clip_own_text.h"

#include <QCryptographicHash>
#include <QHash>
#include <QPointer>
#include <QPromise>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <stdexcept>
#include <utility>

#include "core/database/korvel_database.h"
#include "core/insights/local_signal_request.h"
#include "core/utils/clock.h"
#include "core/utils/future_timeout.h"
#include "core/utils/json.h"
#include "core/utils/logger.h"
#include "core/utils/workload_queue.h"
#include "features/triage/domain/services/idf_service.h"

namespace korvel {

// The settings go in as a function, not a value, so each call of settings_() sees the state of
// that moment. The notifier is captured by reference and must outlive the service.
const Provider<TriageService> triageServiceProvider{
    "triageServiceProvider", [](ProviderContainer& c) {
      HalvexDnaSettingsNotifier& settings = halvexDnaSettingsProvider(c);
      return std::make_unique<TriageService>(dbProvider(c), idfServiceProvider(c),
                                             [&settings] { return settings.state(); });
    }};

namespace {

// Sensitive and binary clips never leave their row for the bus.
const QString kSendableWhere = QStringLiteral("\"tag\" IS NULL OR \"tag\" NOT IN ('#Sensitive', '#Binary')");
// The placeholder is the limit, so its value has to be the last argument when a condition with
// arguments of its own comes before it.
const QString kNewestTail = QStringLiteral("ORDER BY \"timestamp\" DESC LIMIT ?");
const QString kNewerWhere = QStringLiteral("\"timestamp\" > ?");
// The id breaks the tie between rows with the same last_updated, so the row inserted later is the
// one read.
const QString kCacheTail = QStringLiteral("ORDER BY \"last_updated\" DESC, \"id\" DESC LIMIT 1");

}  // namespace

// The cached atoms, or what kept them from being read. Outside the anonymous
// namespace: readCache's coroutine frame, which has linkage, holds one across
// a suspension.
namespace triage_cache {
// At most one of the two errors is set. Atoms read before a bad one stay in the list, so look at
// both errors before using it.
struct CachedAtoms {
  std::vector<ThematicAtom> atoms;
  std::optional<QString> atomError;  // one atom could not be read
  std::optional<QString> error;      // the list itself could not be read
};
}  // namespace triage_cache

namespace {

using triage_cache::CachedAtoms;

// `future`'s outcome, or `fallback` when it takes longer than `limit`; other
// failures are passed on.
template <class T>
QFuture<T> timeoutAs(QFuture<T> future, std::chrono::milliseconds limit, QObject* context, T fallback) {
  // QPromise can be moved but not copied; the shared pointer lets this function and the callback
  // hold the same one.
  auto promise = std::make_shared<QPromise<T>>();
  promise->start();
  whenFinished(withTimeout(std::move(future), limit, context), context,
               [promise, fallback = std::move(fallback)](QFuture<T> done) {
                 if (std::exception_ptr error = futureError(done)) {
                   try {
                     // Rethrowing is the way to learn the type held in an exception_ptr: a timeout
                     // becomes the fallback value, and the rest reaches the awaiting coroutine as
                     // an exception.
                     std::rethrow_exception(error);
                   } catch (const TimeoutError&) {
                     promise->addResult(fallback);
                   } catch (...) {
                     promise->setException(std::current_exception());
                   }
                 } else {
                   promise->addResult(done.result());
                 }
                 // Runs after all three outcomes; without it the returned future would stay
                 // unfinished and its awaiter would wait forever.
                 promise->finish();
               });
  return promise->future();
}

// The error text is what sets a failure apart from a run that found no clips: both have no atoms
// and no graph.
TriageResult failedResult(const QString& error) { return TriageResult{{}, QString(), error}; }

// Runs on a worker thread, so it reports trouble in the returned struct and leaves the logging to
// readCache.
CachedAtoms decodeCacheAtoms(const QString& json) {
  CachedAtoms decoded;
  const OrderedJson list = parseJson(json);
  if (!list.is_array()) {
    decoded.error = QStringLiteral("cached atoms are not a JSON list");
    return decoded;
  }
  for (const OrderedJson& map : list) {
    try {
      decoded.atoms.push_back(ThematicAtom::fromCacheJson(map));
    } catch (const std::exception& e) {
      // Stops at the first unreadable atom. With three atoms and a bad second one, atoms holds one
      // entry, and readCache then drops the whole map instead of showing part of it.
      decoded.atomError = QString::fromUtf8(e.what());
      return decoded;
    }
  }
  return decoded;
}

QString encodeAtoms(const std::vector<ThematicAtom>& atoms) {
  OrderedJson list = OrderedJson::array();
  for (const ThematicAtom& atom : atoms) list.push_back(atom.toJson());
  return dumpJson(list);
}

}  // namespace

TriageService::TriageService(KorvelDatabase& database, IdfService& idf, std::function<HalvexDnaSettings()> settings,
                             Options options)
    : database_(database), idf_(idf), settings_(std::move(settings)), options_(std::move(options)) {
  // Only the id maker gets its default here. An empty send is passed on as it is to
  // requestLocalSignal, and a null queue is resolved in queueSave.
  if (!options_.newRequestId)
    options_.newRequestId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
}

// Two settings objects that lead to the same request must give the same stamp, or a valid map
// would be thrown away. A new setting that affects clustering has to be added to the text here,
// otherwise changing it leaves the old map in use.
QString TriageService::settingsStamp(const HalvexDnaSettings& settings) {
  QStringList words;
  // While exclusions do not apply to insights the word list stays empty, so editing the lexicon
  // then leaves the stamp, and with it the cached map, as it was.
  if (settings.applyExclusionToInsights) {
    words = settings.exclusionLexicon;
    // Order and repeats do not count: "b, a, b" and "a, b" both end up as "a, b". Sorting comes
    // before the join because the hash depends on order.
    words.sort();
    words.removeDuplicates();
  }
  const bool nsfw = settings.applyExclusionToInsights && settings.nsfwFilterEnabled;
  const QString text = QString::number(settings.triageSensitivity, 'g', 17) + u'\n' +
                       QString::number(settings.minClusterSize) + u'\n' + (nsfw ? u'1' : u'0') + u'\n' +
                       words.join(u'\n');
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Called from a worker thread by cluster, so it must work on its arguments alone and leave the
// members untouched.
QString TriageService::encodeClips(const std::vector<ClipEvent>& clips) {
  OrderedJson list = OrderedJson::array();
  for (const ClipEvent& clip : clips) {
    OrderedJson item = OrderedJson::object();
    item["id"] = clip.id;
    item["payload"] = clipOwnText(clip);
    item["contentType"] = clip.contentType;
    list.push_back(std::move(item));
  }
  return dumpJson(list);
}

// The atoms are resolved against the clips by id, so the list passed here must be the one that was
// encoded for the request. If an id occurs twice, the later clip replaces the earlier one in the
// hash.
std::vector<ThematicAtom> TriageService::decodeAtoms(const std::vector<ClipEvent>& clips, const QString& atomsJson) {
  QHash<QString, ClipEvent> byId;
  for (const ClipEvent& clip : clips) byId.insert(clip.id, clip);
  const OrderedJson list = parseJson(atomsJson);
  // The exception travels through the QtConcurrent future and is rethrown at the co_await in
  // cluster, which turns it into a failed result.
  if (!list.is_array()) throw std::runtime_error("the clustering's atoms are not a JSON list");
  std::vector<ThematicAtom> atoms;
  for (const OrderedJson& map : list) atoms.push_back(ThematicAtom::fromJson(map, byId));
  return atoms;
}

// ---- stream ----

QFuture<TriageResult> TriageService::streamTriage() {
  auto promise = std::make_shared<QPromise<TriageResult>>();
  promise->start();
  // The coroutine holds its own share of the promise, so the promise lives on after this function
  // returns.
  stream(promise);
  return promise->future();
}

// In the coroutines below every awaited future is first held in a named
// variable: temporaries inside a co_await expression are miscompiled by the
// project's compiler.
UiTask<void> TriageService::stream(std::shared_ptr<QPromise<TriageResult>> promise) {
  logger().info("Streaming triage results...");
  QFuture<std::optional<CachedTriage>> reading = getCachedTriage();
  const std::optional<CachedTriage> cached = co_await awaitFuture(reading, this);
  // Cancellation is looked at after each await, since the caller may cancel while the coroutine is
  // suspended.
  if (!promise->isCanceled() && cached) {
    logger().debug("Emitting cached triage results immediately.");
    promise->addResult(cached->result);
  }
  if (!promise->isCanceled()) {
    // This reads the cache a second time. While the map is fresh, the caller therefore receives
    // the cached map twice, first from above and then as the run's result.
    QFuture<TriageResult> running = runTriage();
    const TriageResult fresh = co_await awaitFuture(running, this);
    if (!promise->isCanceled()) promise->addResult(fresh);
  }
  // Reached on the cancelled path too, so the future finishes either way.
  promise->finish();
}

// ---- run ----

QFuture<TriageResult> TriageService::runTriage(TriageRunMode mode) { return run(mode).future(); }

// Has two stages: first decide whether the cached map will do, then collect the clips and keyword
// statistics and pass them to cluster. With regenerate, cached stays empty and both early returns
// that serve it are skipped.
UiTask<TriageResult> TriageService::run(TriageRunMode mode) {
  std::optional<QDateTime> latestTimestamp;
  std::vector<ClipEvent> clips;
  std::optional<QString> idf;
  try {
    logger().info("Requesting triage results...");
    std::optional<CachedTriage> cached;
    if (mode == TriageRunMode::whenStale) {
      // A read that takes longer than readTimeout counts as having no cache, so a slow database
      // leads to a new clustering and not to an error.
      QFuture<std::optional<CachedTriage>> reading =
          timeoutAs(getCachedTriage(), options_.readTimeout, this, std::optional<CachedTriage>());
      cached = co_await awaitFuture(reading, this);
    }

    logger().debug("Checking for new clips...");
    // Takes the newest clip of any tag, because the count below does not filter by tag either. If
    // the mark came from the sendable clips alone, a newer sensitive clip would count as new on
    // each run. It is also read before the clip list, so a clip arriving between the two reads
    // still counts as new next time.
    QFuture<std::vector<ClipEvent>> selectingLatest =
        timeoutAs(database_.select<ClipEventsTable>({}, {qint64(1)}, kNewestTail), options_.readTimeout, this,
                  std::vector<ClipEvent>());
    const std::vector<ClipEvent> latest = co_await awaitFuture(selectingLatest, this);
    if (!latest.empty()) latestTimestamp = latest.front().timestamp;

    if (cached && !latestTimestamp) {
      logger().debug("No new clips, serving cache.");
      co_return cached->result;
    }
    if (cached) {
      const QString since =
          cached->lastClipTimestamp ? cached->lastClipTimestamp->toString(Qt::ISODate) : QStringLiteral("null");
      logger().debug("Calculating freshness since " + since + "...");
      // A cached map without a clip time has nothing to compare with, so all clips count as new.
      const QString sql = cached->lastClipTimestamp
                              ? "SELECT COUNT(*) FROM clip_events WHERE " + kNewerWhere
                              : QStringLiteral("SELECT COUNT(*) FROM clip_events");
      SqlArgs args;
      if (cached->lastClipTimestamp) args.push_back(toSql(*cached->lastClipTimestamp));
      // If the count times out it is taken as 0, and the age alone then decides.
      QFuture<qint64> counting = timeoutAs(
          database_.run([sql, args](DatabaseConnection& c) { return readInteger(c.selectValue(sql, args)); }),
          options_.readTimeout, this, qint64(0));
      const qint64 newClips = co_await awaitFuture(counting, this);
      const qint64 ageSeconds = cached->lastUpdated.secsTo(clockNowDateTime());
      const qint64 freshSeconds = std::chrono::duration_cast<std::chrono::seconds>(kFreshAge).count();
      // Both conditions must hold. Nine new clips at 3 h 59 min still serve the cache; ten new
      // clips, or an age of exactly 4 h (14400 s), start a new clustering.
      if (newClips < kFreshClipLimit && ageSeconds < freshSeconds) {
        logger().info("Workspace Map is fresh (" + QString::number(newClips) + " new clips, " +
                      QString::number(ageSeconds / 60) + "m age). serving cache.");
        co_return cached->result;
      }
      const QString reason = newClips < kFreshClipLimit ? QStringLiteral("Triage timeout")
                                                        : QString::number(newClips) + " new clips";
      logger().info("Regenerating Workspace Map. Reason: " + reason + ".");
    }

    logger().debug("Fetching recent clips for analysis...");
    // In SQL a NULL tag makes NOT IN yield NULL, which does not select the row. The separate IS
    // NULL test in kSendableWhere is what lets untagged clips through.
    QFuture<std::vector<ClipEvent>> selecting =
        timeoutAs(database_.select<ClipEventsTable>(kSendableWhere, {qint64(kRecentClipLimit)}, kNewestTail),
                  options_.listTimeout, this, std::vector<ClipEvent>());
    clips = co_await awaitFuture(selecting, this);
    if (clips.empty()) {
      logger().info("No clips found for analysis.");
      // An empty result without error text; it is not queued for saving, so a cached row stays as
      // it is.
      co_return TriageResult{};
    }

    logger().debug("Collecting global keyword frequencies...");
    // The statistics are optional: when they are late, the request goes out without them.
    QFuture<std::optional<QString>> collecting =
        timeoutAs(idf_.getLocalIdfStats(), options_.listTimeout, this, std::optional<QString>());
    idf = co_await awaitFuture(collecting, this);
  } catch (...) {
    const QString error = describeError(std::current_exception());
    logger().error("Outer Triage Error: " + error);
    co_return failedResult(error);
  }
  // Stands outside the try block because cluster turns its own failures into results.
  QFuture<TriageResult> clustering = cluster(std::move(clips), std::move(idf), latestTimestamp).future();
  const TriageResult result = co_await awaitFuture(clustering, this);
  co_return result;
}

UiTask<TriageResult> TriageService::cluster(std::vector<ClipEvent> clips, std::optional<QString> idf,
                                            std::optional<QDateTime> latestTimestamp) {
  std::optional<QString> failure;
  bool timedOut = false;
  try {
    // The worker gets a copy of the clips, since the originals are needed again to decode the
    // answer.
    QFuture<QString> encoding = QtConcurrent::run([clips] { return encodeClips(clips); });
    const QString clipsJson = co_await awaitFuture(encoding, this);
    // Read once and used for both the request and the stamp. If the user changes a setting while
    // the answer is pending, the map is saved under the old stamp and readCache rejects it;
    // reading the settings again at save time would pass it off as current.
    const HalvexDnaSettings settings = settings_();
    ClusterRequest request{options_.newRequestId(), clipsJson, idf, settings.triageSensitivity,
                           settings.minClusterSize};
    logger().debug("Sending ClusterRequest " + request.requestId + "...");
    logger().debug("Waiting for ClusterResponse...");
    QFuture<ClusterResponse> answering =
        requestLocalSignal<ClusterResponse>(request, options_.clusterTimeout, {}, options_.send);
    const ClusterResponse response = co_await awaitFuture(answering, this);
    if (response.error) {
      logger().error("Clustering failed: " + *response.error);
      co_return failedResult(*response.error);
    }
    // An answer with neither error nor atoms is a valid map with zero clusters, and it is cached
    // like the others.
    const QString atomsJson = response.atomsJson.value_or(QStringLiteral("[]"));
    // The clips are moved into the task, so the local vector must not be used after this point.
    QFuture<std::vector<ThematicAtom>> decoding =
        QtConcurrent::run([clips = std::move(clips), atomsJson] { return decodeAtoms(clips, atomsJson); });
    std::vector<ThematicAtom> atoms = co_await awaitFuture(decoding, this);
    logger().info("Triage successful! " + QString::number(atoms.size()) + " clusters identified.");
    TriageResult result{std::move(atoms), response.graphJson.value_or(QString()), std::nullopt};

    // The result is copied into the queue, and the caller gets its answer without waiting for the
    // write.
    queueSave(result, latestTimestamp, settingsStamp(settings));
    co_return result;
  } catch (const TimeoutError&) {
    timedOut = true;
  } catch (...) {
    failure = describeError(std::current_exception());
  }
  if (timedOut) {
    logger().error("ERROR: Clustering timed out.");
    // The cast cuts off fractions: 15000 ms reads as 15 seconds, 1500 ms as 1.
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(options_.clusterTimeout).count();
    co_return failedResult("Clustering timed out after " + QString::number(seconds) +
                           " seconds. The analysis side must be running to build the Workspace Map.");
  }
  logger().error("ERROR: " + failure.value_or(QString()));
  co_return failedResult(failure.value_or(QString()));
}

// ---- cache ----

QFuture<std::optional<TriageService::CachedTriage>> TriageService::getCachedTriage() { return readCache().future(); }

// The cheap checks on the row, schema and settings come before the JSON is decoded. Each reason
// for refusing the row ends in nullopt, which run treats as having no cache.
UiTask<std::optional<TriageService::CachedTriage>> TriageService::readCache() {
  std::optional<QString> failure;
  try {
    QFuture<std::vector<TriageCacheData>> selecting = database_.select<TriageCacheTable>({}, {}, kCacheTail);
    const std::vector<TriageCacheData> rows = co_await awaitFuture(selecting, this);
    if (rows.empty()) co_return std::nullopt;
    const TriageCacheData row = rows.front();
    if (row.schemaVersion != kCacheSchemaVersion) {
      logger().warning("Incompatible cache schema version: " + QString::number(row.schemaVersion) +
                       ". Invalidating.");
      // The row itself is left in place; the next save that goes through removes it.
      co_return std::nullopt;
    }
    // A map made before the map settings changed is not theirs (a map
    // written before the settings were kept with it still is).
    const std::optional<QString> madeWith =
        options_.preferences().getString(QString::fromLatin1(kCacheSettingsKey));
    if (madeWith && *madeWith != settingsStamp(settings_())) {
      logger().info("The map settings changed since the cached map was made: it is made again.");
      co_return std::nullopt;
    }
    QFuture<CachedAtoms> decoding = QtConcurrent::run([json = row.atomsJson] { return decodeCacheAtoms(json); });
    CachedAtoms decoded = co_await awaitFuture(decoding, this);
    if (decoded.atomError) logger().error("Error decoding atom", decoded.atomError);
    // Either error rejects the map. The atom's error, when there is one, is the text that gets
    // logged.
    failure = decoded.atomError ? decoded.atomError : decoded.error;
    if (!failure) {
      co_return CachedTriage{row.lastClipTimestamp, row.lastUpdated,
                             TriageResult{std::move(decoded.atoms), row.graphJson.value_or(QString()), std::nullopt}};
    }
  } catch (...) {
    failure = describeError(std::current_exception());
  }
  logger().error("Error loading cache: " + failure.value_or(QString()));
  co_return std::nullopt;
}

void TriageService::queueSave(TriageResult result, std::optional<QDateTime> lastClipTimestamp, QString stamp) {
  // Must be read before the assignment below, which sets pendingSave_ in any case.
  const bool queued = pendingSave_.has_value();
  // If map A is waiting and B and then C arrive, each overwrites the one before, and the single
  // queued task writes C with C's own time and stamp.
  pendingSave_ = PendingSave{std::move(result), std::move(lastClipTimestamp), std::move(stamp)};
  if (queued) return;
  // Not awaited: the queue holds the write while the application is quiet.
  WorkloadQueue& queue = options_.queue ? *options_.queue : workloadQueue();
  // The task may run after the service is gone; the QPointer is null by then and the task does
  // nothing.
  QPointer<TriageService> self(this);
  queue.add(
      [self]() -> QFuture<void> {
        if (!self || !self->pendingSave_) return QtFuture::makeReadyFuture();
        PendingSave newest = std::move(*self->pendingSave_);
        // Moving out of an optional leaves it engaged, so it has to be reset. Otherwise the next
        // queueSave would believe a task is still waiting and its map would not be written.
        // Resetting before the save starts also lets a map that arrives during the write queue a
        // task of its own.
        self->pendingSave_.reset();
        return self->save(std::move(newest.result), std::move(newest.lastClipTimestamp), std::move(newest.stamp))
            .future();
      },
      QStringLiteral("Save Triage Cache"), WorkloadPriority::background);
}

// Writes at once, without going through pendingSave_, and files the map under the settings in
// force at the time of the call.
QFuture<void> TriageService::saveTriage(const TriageResult& result, std::optional<QDateTime> lastClipTimestamp) {
  return save(result, std::move(lastClipTimestamp), settingsStamp(settings_())).future();
}

UiTask<void> TriageService::save(TriageResult result, std::optional<QDateTime> lastClipTimestamp, QString stamp) {
  try {
    QFuture<QString> encoding = QtConcurrent::run([atoms = result.atoms] { return encodeAtoms(atoms); });
    const QString atomsJson = co_await awaitFuture(encoding, this);
    const QDateTime now = clockNowDateTime();
    TriageCacheCompanion row = TriageCacheCompanion::insert(atomsJson);
    // A null string is stored as SQL NULL, while an empty but non-null one is stored as text.
    // readCache turns NULL back into a null string.
    row.graphJson = result.graphJson.isNull() ? Value<QString>(std::nullopt) : Value<QString>(result.graphJson);
    row.lastUpdated = now;
    // Both checks are needed before front() is called twice below, since front() on an empty
    // vector is undefined. readCache does not use this id; freshness rests on lastClipTimestamp.
    const bool hasClip = !result.atoms.empty() && !result.atoms.front().clips.empty();
    row.latestClipId = hasClip ? Value<QString>(result.atoms.front().clips.front().id) : Value<QString>(std::nullopt);
    row.lastClipTimestamp = Value<QDateTime>(lastClipTimestamp);
    row.schemaVersion = kCacheSchemaVersion;
    // Only the newest map is ever read back: it takes the place of the maps
    // before it, so the cache holds one map however often the library
    // changes. A map too large to keep (very long clips) leaves no cache at
    // all rather than an older map that would be served in its place.
    const qint64 bytes = qint64(atomsJson.size() + result.graphJson.size()) * qint64(sizeof(QChar));
    const bool keep = bytes <= kMaxCacheBytes;
    QFuture<int> replacing = database_.transaction([row, keep](DatabaseConnection& c) {
      // The insert comes first because its id is the one the delete must spare. When the map is
      // too large the id is 0, and the older rows are removed without a new one. Sharing one
      // transaction keeps a failed step from leaving the cache half replaced.
      const qint64 id = keep ? c.insert(row) : 0;
      return c.deleteWhere(TriageCacheTable::instance(), QStringLiteral("\"id\" <> ?"), {id});
    });
    const int removed = co_await awaitFuture(replacing, this);
    // Kept once the map is: a map without its settings is served whatever
    // they are, settings without their map hold nothing back.
    if (keep) {
      QFuture<void> keeping = options_.preferences().setString(QString::fromLatin1(kCacheSettingsKey), stamp);
      co_await awaitFuture(keeping, this);
    }
    if (removed > 0) logger().debug("Replaced " + QString::number(removed) + " older triage cache entries.");
    if (keep) {
      logger().info("Triage results cached successfully.");
    } else {
      logger().info("Triage results not cached: " + QString::number(bytes) + " bytes is more than the cache holds.");
    }
  } catch (...) {
    // The failure ends here, so the queue and the callers of saveTriage see a normally finished
    // future.
    logger().error("Error saving cache: " + describeError(std::current_exception()));
  }
}

}  // namespace korvel
