#pragma once

// The workspace map: the clusters of related clips that the review screen
// shows and the insight routines turn into nudges. The 100 newest clips go,
// with the keyword IDF of the library, to the analysis bus for clustering.
// The last result is cached in `triage_cache` (one row: each map replaces the
// one before) and served while it is fresh: fewer than 10 clips newer than it
// and younger than 4 hours, made with the map settings of now (a word newly
// excluded, another sensitivity or minimum size makes the themes again at
// once, and after a restart too). Sensitive and
// binary clips are never sent. Lives on the UI thread; nothing here fails
// towards its caller: a failure is a result with an error text.

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/platform/preference_store.h"
#include "core/state/halvex_dna_settings.h"
#include "core/providers/provider_container.h"
#include "core/models/triage_result.h"
#include "core/utils/ui_task.h"

namespace korvel {

class IdfService;
class KorvelDatabase;
class WorkloadQueue;
struct ClusterRequest;

struct TriageServiceOptions {
  std::chrono::milliseconds readTimeout{5000};     // each cache and freshness read
  std::chrono::milliseconds listTimeout{10000};    // the clip list and the keyword frequencies
  std::chrono::milliseconds clusterTimeout{15000};
  // How a request reaches the bus; empty: `sendLocalSignal`.
  std::function<void(const ClusterRequest&)> send;
  // A fresh request id; empty: a random UUID.
  std::function<QString()> newRequestId;
  // Where the cache write queues; none: the application's queue.
  WorkloadQueue* queue = nullptr;
  // Where the settings the cached map was made with are kept.
  PreferenceAccess preferences = sharedPreferences();
};

// `whenStale` serves the cached map while it is fresh; `regenerate` clusters
// again whatever the cache says (the library changed in ways the freshness
// test cannot see: enrichment, archiving).
enum class TriageRunMode { whenStale, regenerate };

class TriageService : public QObject {
 public:
  static constexpr int kRecentClipLimit = 100;
  static constexpr int kFreshClipLimit = 10;
  static constexpr std::chrono::hours kFreshAge{4};
  // The most the cached map may take (its JSON as held in memory); a larger
  // map is not cached.
  static constexpr qint64 kMaxCacheBytes = qint64(4) << 20;
  static constexpr qint64 kCacheSchemaVersion = 1;
  // The preference that holds `settingsStamp` of the cached map's settings.
  static constexpr auto kCacheSettingsKey = "triage_cache_settings";

  using Options = TriageServiceOptions;

  struct CachedTriage {
    std::optional<QDateTime> lastClipTimestamp;
    QDateTime lastUpdated;
    TriageResult result;
  };

  TriageService(KorvelDatabase& database, IdfService& idf, std::function<HalvexDnaSettings()> settings,
                Options options = {});

  // The cached result first (when there is one), then the result of
  // `runTriage`; then the future finishes. Each is one result of the future,
  // in that order (read them with `resultAt` or a watcher's `resultReadyAt`).
  // Cancelling the future stops the stream after its current step.
  QFuture<TriageResult> streamTriage();

  // The cached map while fresh, else a new clustering; with `regenerate`
  // always a new clustering. Never fails.
  QFuture<TriageResult> runTriage(TriageRunMode mode = TriageRunMode::whenStale);

  // The newest cache row decoded, or none (no row, another schema, or a row
  // that cannot be read). Never fails.
  QFuture<std::optional<CachedTriage>> getCachedTriage();

  // Stores the result as the newest cache row and removes rows older than
  // 7 days. Failures are logged, not passed on.
  QFuture<void> saveTriage(const TriageResult& result, std::optional<QDateTime> lastClipTimestamp);

  // What of the map settings decides the themes, as one text: the
  // sensitivity, the minimum size and the exclusions the analysis applies
  // (the lexicon and the adult-content filter while they apply to insights).
  static QString settingsStamp(const HalvexDnaSettings& settings);

  // The clips as the bus reads them: "id", "payload" (the article text when
  // there is one) and "contentType", in order.
  static QString encodeClips(const std::vector<ClipEvent>& clips);
  // The bus's atoms over the clips sent; throws on a malformed answer.
  static std::vector<ThematicAtom> decodeAtoms(const std::vector<ClipEvent>& clips, const QString& atomsJson);

 private:
  UiTask<void> stream(std::shared_ptr<QPromise<TriageResult>> promise);
  UiTask<TriageResult> run(TriageRunMode mode);
  UiTask<std::optional<CachedTriage>> readCache();
  UiTask<void> save(TriageResult result, std::optional<QDateTime> lastClipTimestamp, QString stamp);
  UiTask<TriageResult> cluster(std::vector<ClipEvent> clips, std::optional<QString> idf,
                               std::optional<QDateTime> latestTimestamp);

  // Queues the cache write of a new result. Only the newest result is ever
  // written: while a write waits (the queue holds it while the application
  // is quiet) a newer result takes the place of the one before, so a day of
  // copies made in other windows keeps one map in memory, not one per
  // clustering.
  void queueSave(TriageResult result, std::optional<QDateTime> lastClipTimestamp, QString stamp);

  KorvelDatabase& database_;
  IdfService& idf_;
  std::function<HalvexDnaSettings()> settings_;
  Options options_;
  struct PendingSave {
    TriageResult result;
    std::optional<QDateTime> lastClipTimestamp;
    QString stamp;  // the settings it was made with
  };
  std::optional<PendingSave> pendingSave_;  // with one write task queued for it
};

// The service over the container's database, IDF service and map settings
// (read at every run, so a change of the settings applies to the next one).
extern const Provider<TriageService> triageServiceProvider;

}  // namespace korvel
