#pragma once

// The review screen's shared state: the stream of workspace triage results
// (which also hands each burst of results to the routine engine, runs its
// temporal pass every 300 s outside the history view and works the map out
// again as the library changes), the review selection,
// the count of adult-content keywords among the themes (the lookups by clip
// id that every clip detail section shares are in core/state/clip_lookup_state.h).

#include <QFuture>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/async/async_value.h"
#include "core/database/korvel_tables.g.h"
#include "core/models/triage_result.h"
#include "core/providers/notifier.h"
#include "core/providers/provider_container.h"
#include "core/state/clip_lookup_state.h"
#include "features/triage/domain/services/library_stamp.h"

template <class T>
class QFutureWatcher;

namespace korvel {

template <class T>
class QueryWatch;
struct Nudge;
class TimerHandle;

// Where one build of `triageResultProvider` gets its results and nudges.
// The application's: the workspace triage service (none in a build without
// it: the value then stays loading) and the routine engine; tests put fakes
// in their place.
struct ReviewStateServices {
  // A stream: one result of the future per triage result, in order. None: no source.
  std::function<std::optional<QFuture<TriageResult>>(ProviderContainer&)> openTriageStream;
  // A new clustering whatever the cache says. Empty: the map is never refreshed.
  std::function<QFuture<TriageResult>(ProviderContainer&)> regenerateTriage;
  std::function<QFuture<std::vector<Nudge>>(ProviderContainer&, const TriageResult&)> processTriageResult;
  std::function<QFuture<std::vector<Nudge>>(ProviderContainer&, const TriageResult&)> processTemporalAwareness;

  static ReviewStateServices application();
};

extern const ValueProvider<ReviewStateServices> reviewStateServicesProvider;

// The latest triage result: loading until the first one. Each result that
// arrives while no routine run is in flight starts one run on it, after it
// has been published; results that arrive during a run are shown only.
// Every build (the first read, a change of the map settings, `invalidate`)
// opens a fresh stream with a fresh run state and timer, and keeps showing
// the previous value until the new stream delivers. A run or pass of an
// earlier build that finishes later adds nothing.
//
// The map follows the library: once 20 clips have changed (added, enriched,
// archived or deleted) since the last clustering, or 2 minutes after the
// first such change, and at once when the review or history view opens on a
// map older than the library, the workspace is clustered again. Never more
// than one clustering runs (the stream's included): a refresh asked for
// meanwhile runs after it, and a refresh of its own accord waits 15 s after
// the last one (a burst of enrichment would otherwise cluster back to back). A background refresh that fails leaves a map on
// screen in place; `refreshNow` (the user's) shows whatever comes.
class TriageResultNotifier : public Notifier<AsyncValue<TriageResult>> {
 public:
  static constexpr std::chrono::milliseconds kTemporalPeriod{300'000};
  static constexpr qint64 kRefreshAfterChanges = 20;
  static constexpr std::chrono::milliseconds kRefreshDelay{120'000};
  static constexpr std::chrono::milliseconds kRefreshGap{15'000};

  explicit TriageResultNotifier(ProviderContainer& container);
  ~TriageResultNotifier() override;

  void invalidate();
  // Clusters the workspace again now (or right after the running clustering).
  void refreshNow();
  // Clips changed since the map shown was worked out (as far as this run saw).
  qint64 pendingChanges() const { return pendingChanges_; }
  bool clusteringInFlight() const { return streamRunning_ || refreshInFlight_; }
  // True once the library's first stamp has arrived (changes count from there).
  bool followsLibrary() const { return libraryStamp_.has_value(); }
  // The timer's action: the temporal pass on the latest result, outside the
  // history view and when none is running; a skipped tick is not made up.
  void runTemporalPass();

  bool routineRunInFlight() const { return routineRunInFlight_; }
  bool temporalPassInFlight() const { return temporalPassInFlight_; }

 private:
  void build();
  void closeStream();
  void scheduleTick();
  void deliver(const TriageResult& result);
  void runRoutines(quint64 build, const TriageResult& result);
  void startRoutineRun();
  void routineRunEnded(quint64 build);
  void addNudgesThen(quint64 build, QFuture<std::vector<Nudge>> nudges, bool TriageResultNotifier::*inFlight);
  void watchLibrary();
  void libraryChanged(const LibraryStamp& stamp);
  void requestRefresh(bool byUser);
  void startRefresh(bool byUser);
  void clusteringEnded();
  void publishClustering();
  void setPendingChanges(qint64 changes);

  ProviderContainer& container_;
  quint64 build_ = 0;
  std::optional<TriageResult> latest_;
  bool routineRunInFlight_ = false;
  bool newerResultWaits_ = false;  // a result came while a routine run was in hand
  bool temporalPassInFlight_ = false;
  std::shared_ptr<TimerHandle> timer_;
  std::unique_ptr<QFutureWatcher<TriageResult>> stream_;
  bool streamRunning_ = false;

  std::unique_ptr<QueryWatch<LibraryStamp>> libraryWatch_;
  std::optional<LibraryStamp> libraryStamp_;
  qint64 pendingChanges_ = 0;
  std::shared_ptr<TimerHandle> refreshTimer_;
  std::shared_ptr<TimerHandle> gapTimer_;  // armed for `kRefreshGap` after a refresh
  bool refreshInFlight_ = false;
  std::optional<bool> refreshQueued_;  // asked for while a clustering ran; true: by the user
};

// True while the workspace is being clustered (the stream's run or a
// refresh): the faces that offer "Analyze Now" show that it is under way.
class TriageClusteringNotifier : public Notifier<bool> {
 public:
  TriageClusteringNotifier() : Notifier(false) {}
  void set(bool running) { setState(running); }
};

// How many clips changed since the map shown was worked out (the triage
// result's `pendingChanges`, told as it changes): the faces that say how many
// clips a look read say also that the list has newer ones.
class TriageChangesSinceMapNotifier : public Notifier<qint64> {
 public:
  TriageChangesSinceMapNotifier() : Notifier(0) {}
  void set(qint64 changes) { setState(changes); }
};

class SelectedTriageClipNotifier : public Notifier<std::optional<ClipEvent>> {
 public:
  SelectedTriageClipNotifier() : Notifier(std::nullopt) {}
};

class SelectedTriageAtomNotifier : public Notifier<std::optional<ThematicAtom>> {
 public:
  SelectedTriageAtomNotifier() : Notifier(std::nullopt) {}
};

class SelectedTriageKeywordNotifier : public Notifier<QSet<QString>> {
 public:
  SelectedTriageKeywordNotifier() : Notifier(QSet<QString>()) {}
  QSet<QString> clear() {
    setState({});
    return state();
  }
};

// Adult-content keywords among the themes' keywords (once per theme that
// carries one); 0 while the filter is off or no result is there.
class NsfwSuppressedCountNotifier : public Notifier<int> {
 public:
  explicit NsfwSuppressedCountNotifier(ProviderContainer& container);
  static int count(const TriageResult& result);

 private:
  void refresh();
  ProviderContainer& container_;
};

extern const Provider<TriageClusteringNotifier> triageClusteringProvider;
extern const Provider<TriageChangesSinceMapNotifier> triageChangesSinceMapProvider;
extern const Provider<TriageResultNotifier> triageResultProvider;
extern const Provider<SelectedTriageClipNotifier> selectedTriageClipProvider;
extern const Provider<SelectedTriageAtomNotifier> selectedTriageAtomProvider;
extern const Provider<SelectedTriageKeywordNotifier> selectedTriageKeywordProvider;
extern const Provider<NsfwSuppressedCountNotifier> nsfwSuppressedCountProvider;

}  // namespace korvel
