#pragma once

// The discovery workbench's state and what changes it: the analysis of the
// newest clips into suggested keywords (`discover`), the query edited keyword
// by keyword, saved results loaded back, a site discovery over the newest
// clips on the analysis bus (`confirmDiscovery`), and turning a found site
// into a clip (`ingestDiscoveredSite`). Also the stream of stored term
// connections that the discovery graph draws.

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "core/database/korvel_database.h"
#include "core/models/discovered_site.h"
#include "core/providers/notifier.h"
#include "core/providers/provider_container.h"
#include "core/state/watched_value.h"
#include "core/utils/ui_task.h"

namespace korvel {

struct WebDiscoveryRequest;

enum class DiscoveryPhase { idle, refining, searching, results, error };

// "DiscoveryPhase.idle", ...
QString discoveryPhaseText(DiscoveryPhase phase);

// The fields `DiscoveryState::copyWith` changes. `error` is always taken:
// a copy that names no error clears it.
struct DiscoveryStateChanges {
  std::optional<DiscoveryPhase> phase = std::nullopt;
  std::optional<std::vector<DiscoveredSite>> results = std::nullopt;
  std::optional<QString> error = std::nullopt;
  std::optional<QDateTime> lastDiscoveredAt = std::nullopt;
  std::optional<int> crawledCount = std::nullopt;
  std::optional<int> clipsSearched = std::nullopt;
  std::optional<int> matchingClips = std::nullopt;
  std::optional<QStringList> searchedKeywords = std::nullopt;
  std::optional<QString> statusMessage = std::nullopt;
  std::optional<QStringList> suggestedKeywords = std::nullopt;
  std::optional<QStringList> activeKeywords = std::nullopt;
};

struct DiscoveryState {
  DiscoveryPhase phase = DiscoveryPhase::idle;
  std::vector<DiscoveredSite> results;
  std::optional<QString> error;
  std::optional<QDateTime> lastDiscoveredAt;  // local time of the last completed search
  int crawledCount = 0;
  // What the last search looked at: the newest clips it read, and those of
  // them that mention the query (0 and 0 for saved results).
  int clipsSearched = 0;
  int matchingClips = 0;
  // The query the results answer (the query may have changed since).
  QStringList searchedKeywords;
  QString statusMessage;
  QStringList suggestedKeywords;
  QStringList activeKeywords;

  DiscoveryState copyWith(const DiscoveryStateChanges& changes) const;
  bool operator==(const DiscoveryState&) const = default;
};

// What a discovery reaches outside the container; tests shorten the limits
// and route the requests themselves.
struct DiscoveryOptions {
  // Hands a request to the analysis bus.
  std::function<void(const WebDiscoveryRequest&)> send;
  // Ingests content as a clip; none: the container's ingest use case.
  std::function<QFuture<std::optional<QString>>(const QString& content)> ingest;
  // Longest wait between two answers, and for the whole answer.
  std::chrono::milliseconds answerGap{std::chrono::seconds(120)};
  std::chrono::milliseconds answerLimit{std::chrono::seconds(120)};
};

class DiscoveryNotifier : public Notifier<DiscoveryState> {
 public:
  static constexpr int kRecentClipCount = 50;
  static constexpr int kMaxSites = 10;
  static constexpr int kMaxSuggestions = 15;
  static constexpr int kQuerySize = 5;

  explicit DiscoveryNotifier(ProviderContainer& container, DiscoveryOptions options = {});

  // Analyses the newest clips (archived ones too) into suggested keywords and,
  // when the query is empty, makes the first five the query, or the next five
  // when the session has explored those; a query the user has keeps. Does
  // nothing while a search runs. Never fails: an empty library and any
  // failure end in the error phase.
  QFuture<void> discover();
  // Appends the trimmed, lower-cased keyword unless it is blank or already in
  // the query.
  void addKeyword(const QString& keyword);
  // Drops every occurrence of the keyword from the query.
  void removeKeyword(const QString& keyword);
  // Shows the saved search's results with its query's words as the query.
  // A search without results changes nothing; results that are not a list of
  // site objects fail the future and change nothing.
  QFuture<void> loadSavedSearch(const SavedSearch& search);
  // Back to the start: idle, nothing suggested, no query, no results.
  void clearResults();

  // The pivots of the clips: the words of four or more characters (two in
  // Chinese, Japanese and Thai) that are among a clip's keywords, stop words
  // left out, by the number of clips they are a keyword of, at most 15;
  // equal counts keep the order first seen. A word for which `leaveOut` is true (one the insights leave
  // out) is never among them.
  static QStringList extractKeywordsFromClips(const std::vector<ClipEvent>& clips,
                                              const std::function<bool(const QString&)>& leaveOut = {});

  // Runs a site discovery for the keywords: the sites linked from the newest
  // clips that mention them, best matched first. Nothing happens
  // while a search runs or for no keywords; a query explored this session is
  // refused. Never fails: every outcome ends in the state.
  QFuture<void> confirmDiscovery(const QStringList& keywords);
  // Ingests the site's address as a clip with the site's link metadata, and
  // files it into the folder when one is given; gives the clip's id. Fails
  // with "Failed to ingest discovered site" when nothing was stored.
  QFuture<QString> ingestDiscoveredSite(const DiscoveredSite& site, std::optional<qint64> collectionId = std::nullopt);

 private:
  UiTask<void> run(QStringList keywords, QString query);
  UiTask<void> analyse();
  UiTask<QString> ingest(DiscoveredSite site, std::optional<qint64> collectionId);
  // Clip records of the newest clips, archived ones included, as JSON text.
  struct RecentClips {
    QString json;
    int count = 0;
  };
  QFuture<RecentClips> recentClipsJson();

  ProviderContainer& container_;
  DiscoveryOptions options_;
};

// Every stored term connection, in table order; re-emitted on each change.
class HalvexConnectionsNotifier : public WatchedValueNotifier<std::vector<HalvexConnection>> {
 public:
  explicit HalvexConnectionsNotifier(ProviderContainer& container);
};

// The options `discoveryProvider` builds its notifier with (tests give their own).
extern const ValueProvider<DiscoveryOptions> discoveryOptionsProvider;
extern const Provider<DiscoveryNotifier> discoveryProvider;
extern const Provider<HalvexConnectionsNotifier> halvexConnectionsProvider;

}  // namespace korvel
