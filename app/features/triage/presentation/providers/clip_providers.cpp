/*
 * Keeps the latest triage result in step with its stream, the map settings and the library, and
 * has nudges made from it. Results reach `deliver` from the stream or from a refresh; it publishes
 * them and sees to a routine run, whose nudges go to the nudge list. Library changes add up until
 * their number, a delay or a change of view asks for a refresh, and `clusteringEnded` starts one
 * that had to wait. Routine runs, temporal passes and ticks carry the number of their build, so a
 * later build ignores what an earlier one left behind.
 */
#include "features/triage/presentation/providers/clip_providers.h"

#include <QFutureWatcher>
#include <QTimer>

#include <exception>

#include "core/async/timer_source.h"
#include "core/database/korvel_database.h"
#include "core/database/query_watch.h"
#include "core/insights/nudge_engine.h"
#include "core/models/nudge.h"
#include "core/state/app_state.h"
#include "core/state/halvex_dna_settings.h"
#include "core/state/insight_state.h"
#include "core/utils/future_watch.h"
#include "core/utils/logger.h"
#include "core/utils/safety_filters.h"
#include "features/triage/domain/services/triage_service.h"

namespace korvel {

// The functions capture nothing and get the container with each call, so one value serves
// whichever container asks.
ReviewStateServices ReviewStateServices::application() {
  ReviewStateServices services;
  services.openTriageStream = [](ProviderContainer& c) -> std::optional<QFuture<TriageResult>> {
    return triageServiceProvider(c).streamTriage();
  };
  services.regenerateTriage = [](ProviderContainer& c) {
    return triageServiceProvider(c).runTriage(TriageRunMode::regenerate);
  };
  services.processTriageResult = [](ProviderContainer& c, const TriageResult& result) {
    return routineEngineProvider(c).processTriageResult(result);
  };
  services.processTemporalAwareness = [](ProviderContainer& c, const TriageResult& result) {
    return routineEngineProvider(c).processTemporalAwareness(result);
  };
  return services;
}

const ValueProvider<ReviewStateServices> reviewStateServicesProvider{"reviewStateServicesProvider",
                                                                      ReviewStateServices::application()};

// ---- the triage stream ----

TriageResultNotifier::TriageResultNotifier(ProviderContainer& container)
    : Notifier(AsyncValue<TriageResult>::loading()), container_(container) {
  triageClusteringProvider(container);  // built first, so they outlive this notifier
  triageChangesSinceMapProvider(container);
  // A new service follows every change of the map settings, and with it a new stream.
  halvexDnaSettingsProvider(container).listen(this, [this](const HalvexDnaSettings&) { build(); });
  // Opening the review or history view on a map older than the library works it out again at once.
  selectedViewProvider(container).listen(this, [this](ViewType view) {
    // With nothing pending the map is as new as the library, and opening a view costs no
    // clustering. The request counts as a background one, so it can still be queued behind a
    // running clustering or the gap.
    if ((view == ViewType::triage || view == ViewType::clipboard) && pendingChanges_ > 0) requestRefresh(false);
  });
  build();
  watchLibrary();
}

TriageResultNotifier::~TriageResultNotifier() {
  // The timers' actions capture `this`, so none may stay armed once the object goes.
  if (timer_) timer_->cancel();
  if (refreshTimer_) refreshTimer_->cancel();
  if (gapTimer_) gapTimer_->cancel();
  closeStream();
}

void TriageResultNotifier::invalidate() { build(); }

// The watcher may be delivering right now (a listener can rebuild), so it
// goes later.
void TriageResultNotifier::publishClustering() { triageClusteringProvider(container_).set(clusteringInFlight()); }

// Disconnects before it cancels, so the cancelling cannot come back here as a `finished`.
// Releasing the watcher empties `stream_` at once, which stops the result loop in `build`, while
// the object itself lives until the event loop deletes it.
void TriageResultNotifier::closeStream() {
  streamRunning_ = false;
  if (!stream_) return;
  stream_->disconnect(this);
  stream_->future().cancel();
  stream_.release()->deleteLater();
}

void TriageResultNotifier::build() {
  closeStream();
  if (timer_) timer_->cancel();
  // Callbacks that carry the old number now return without effect, which is why the marks below
  // can be cleared while old runs are still going. `refreshInFlight_` is left alone: a refresh
  // already running still counts as a clustering, and its result is dropped when it arrives.
  ++build_;
  latest_.reset();
  routineRunInFlight_ = false;
  newerResultWaits_ = false;
  temporalPassInFlight_ = false;
  scheduleTick();

  const ReviewStateServices& services = reviewStateServicesProvider(container_);
  std::optional<QFuture<TriageResult>> stream;
  if (services.openTriageStream) stream = services.openTriageStream(container_);
  if (!stream) {
    clusteringEnded();  // a refresh that waited for the closed stream
    return;
  }
  stream_ = std::make_unique<QFutureWatcher<TriageResult>>();
  streamRunning_ = true;
  publishClustering();
  QFutureWatcher<TriageResult>* watcher = stream_.get();
  connect(watcher, &QFutureWatcherBase::resultsReadyAt, this, [this, watcher](int begin, int end) {
    // The watcher is compared at each step because `deliver` tells listeners, and one of them may
    // rebuild. If results 0 to 2 are ready and a rebuild happens during result 1, result 2 is not
    // delivered.
    for (int i = begin; i < end && stream_.get() == watcher; ++i) {
      std::optional<TriageResult> result;
      try {
        result = watcher->resultAt(i);
      } catch (...) {
        return;  // the failure arrives with `finished`
      }
      deliver(*result);
    }
  });
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
    if (stream_.get() != watcher) return;
    // The future is copied out first, since `closeStream` gives up the watcher that holds it.
    QFuture<TriageResult> done = watcher->future();
    try {
      // The future has finished, so this does not block; it is the call that throws a stored
      // exception again.
      done.waitForFinished();
    } catch (...) {
      const std::exception_ptr error = std::current_exception();
      closeStream();
      setState(AsyncValue<TriageResult>::failure(error, describeError(error)));
    }
    // A stream that ends keeps its last value.
    streamRunning_ = false;
    clusteringEnded();
  });
  // Set after the connections are made, so that results already there are reported to them too.
  watcher->setFuture(*stream);
}

// Each tick arms the next one, and the build number ends the chain of an earlier build, so a
// rebuild does not leave two chains running. The next tick is armed before the pass starts, so the
// pass cannot hold it up.
void TriageResultNotifier::scheduleTick() {
  const quint64 build = build_;
  timer_ = timerSource(container_)->singleShot(kTemporalPeriod, this, [this, build] {
    if (build != build_) return;
    scheduleTick();
    runTemporalPass();
  });
}

void TriageResultNotifier::deliver(const TriageResult& result) {
  // Set first, because `startRoutineRun` copies its result from here.
  latest_ = result;
  // A nudge about a theme the new map no longer shows would name what the
  // review cannot open.
  if (!result.error) nudgeProvider(container_).keepThemesOf(result.atoms);
  if (!routineRunInFlight_) {
    startRoutineRun();
  } else {
    // Nudges follow every clustering: the newest result gets its own run
    // once the one in hand ends.
    newerResultWaits_ = true;
  }
  // The state is set last: a listener may cause a rebuild, which clears `latest_` and the marks
  // set above.
  setState(AsyncValue<TriageResult>::data(result));
}

void TriageResultNotifier::startRoutineRun() {
  routineRunInFlight_ = true;
  newerResultWaits_ = false;
  // The run starts after the result has reached every listener.
  QTimer::singleShot(0, this, [this, build = build_, result = *latest_] { runRoutines(build, result); });
}

// Results that came during a run share one further run on the last of them: if B and C arrive
// while A is being worked on, `latest_` is C and B gets no run of its own.
void TriageResultNotifier::routineRunEnded(quint64 build) {
  if (build != build_) return;
  routineRunInFlight_ = false;
  if (newerResultWaits_ && latest_) startRoutineRun();
}

void TriageResultNotifier::runRoutines(quint64 build, const TriageResult& result) {
  if (build != build_) return;
  QFuture<std::vector<Nudge>> nudges;
  try {
    nudges = reviewStateServicesProvider(container_).processTriageResult(container_, result);
  } catch (...) {
    logger().warning(QStringLiteral("The routines could not start on the newest map"),
                     describeError(std::current_exception()));
    // No future exists to clear the mark later, so it is cleared here; left set, it would make
    // later results of this build wait for a run that never ends.
    routineRunEnded(build);
    return;
  }
  addNudgesThen(build, nudges, &TriageResultNotifier::routineRunInFlight_);
}

// Looks only at its own mark, so a temporal pass and a routine run may be under way together.
void TriageResultNotifier::runTemporalPass() {
  if (!latest_ || temporalPassInFlight_) return;
  if (selectedViewProvider(container_).state() == ViewType::clipboard) return;
  temporalPassInFlight_ = true;
  QFuture<std::vector<Nudge>> nudges;
  try {
    nudges = reviewStateServicesProvider(container_).processTemporalAwareness(container_, *latest_);
  } catch (...) {
    logger().warning(QStringLiteral("The temporal pass could not start"), describeError(std::current_exception()));
    temporalPassInFlight_ = false;
    return;
  }
  addNudgesThen(build_, nudges, &TriageResultNotifier::temporalPassInFlight_);
}

// Failures of the engine or the nudge list are logged and go no further; the
// in-flight mark of this build is cleared in every case. A later build has
// its own marks.
void TriageResultNotifier::addNudgesThen(quint64 build, QFuture<std::vector<Nudge>> nudges,
                                         bool TriageResultNotifier::*inFlight) {
  const auto ended = [this, build, inFlight] {
    if (build != build_) return;
    // The two marks end differently: the end of a routine run may start the run that waits, while
    // a temporal pass has nothing queued behind it.
    if (inFlight == &TriageResultNotifier::routineRunInFlight_) {
      routineRunEnded(build);
    } else {
      this->*inFlight = false;
    }
  };
  whenFinished(nudges, this, [this, build, ended](QFuture<std::vector<Nudge>> done) {
    if (build != build_) return;
    std::vector<Nudge> made;
    if (std::exception_ptr error = futureError(done)) {
      logger().warning(QStringLiteral("No nudges came of the newest map"), describeError(error));
    } else {
      made = done.result();
    }
    if (made.empty()) {
      ended();
      return;
    }
    QFuture<void> added;
    try {
      added = nudgeProvider(container_).addNudges(std::move(made));
    } catch (...) {
      logger().warning(QStringLiteral("New nudges could not join the list"), describeError(std::current_exception()));
      ended();
      return;
    }
    // The mark stays set until the adding has ended, so the next run does not start while these
    // nudges are still joining the list.
    whenFinished(added, this, [ended](QFuture<void>) { ended(); });
  });
}

// ---- following the library ----

void TriageResultNotifier::watchLibrary() {
  // With no way to cluster again the library is not watched: the pending count stays 0 and
  // `followsLibrary` stays false.
  if (!reviewStateServicesProvider(container_).regenerateTriage) return;
  libraryWatch_ = dbProvider(container_).watch<LibraryStamp>(
      {QStringLiteral("clip_events")}, [](DatabaseConnection& c) { return readLibraryStamp(c); });
  libraryWatch_->listen(this, [this](const LibraryStamp& stamp) { libraryChanged(stamp); });
}

void TriageResultNotifier::libraryChanged(const LibraryStamp& stamp) {
  // The first reading is where counting starts.
  const qint64 changed = libraryStamp_ ? changedClipsBetween(*libraryStamp_, stamp) : 0;
  libraryStamp_ = stamp;
  // The stamp has already moved on, so the next comparison starts from this reading and counts no
  // change twice.
  if (changed <= 0) return;
  setPendingChanges(pendingChanges_ + changed);
  // With 18 changes pending, a stamp that adds 3 makes 21, which reaches the limit of 20 and asks
  // for a refresh now. Below the limit the delay timer decides, and one already armed is not
  // moved, so a steady trickle of changes cannot put the refresh off.
  if (pendingChanges_ >= kRefreshAfterChanges) return requestRefresh(false);
  if (refreshTimer_) return;
  refreshTimer_ = timerSource(container_)->singleShot(kRefreshDelay, this, [this] {
    refreshTimer_.reset();
    if (pendingChanges_ > 0) requestRefresh(false);
  });
}

void TriageResultNotifier::setPendingChanges(qint64 changes) {
  pendingChanges_ = changes;
  triageChangesSinceMapProvider(container_).set(changes);
}

void TriageResultNotifier::refreshNow() { requestRefresh(true); }

void TriageResultNotifier::requestRefresh(bool byUser) {
  if (!reviewStateServicesProvider(container_).regenerateTriage) return;
  // The gap holds back background requests only; a running clustering holds back the user's as
  // well.
  if (clusteringInFlight() || (gapTimer_ && !byUser)) {
    // The user's claim is never lost: a queued background request followed by the user's gives
    // true, and a later background one leaves it true.
    refreshQueued_ = refreshQueued_.value_or(false) || byUser;
    return;
  }
  startRefresh(byUser);
}

void TriageResultNotifier::startRefresh(bool byUser) {
  // This refresh covers the changes the delay timer was waiting for.
  if (refreshTimer_) {
    refreshTimer_->cancel();
    refreshTimer_.reset();
  }
  // Changes from here on count towards the next clustering.
  setPendingChanges(0);
  refreshInFlight_ = true;
  publishClustering();
  QFuture<TriageResult> running;
  try {
    running = reviewStateServicesProvider(container_).regenerateTriage(container_);
  } catch (...) {
    // A start that throws becomes a failed future, so both kinds of failure take the path below,
    // which clears the mark and arms the gap.
    running = failedFuture<TriageResult>(std::current_exception());
  }
  whenFinished(running, this, [this, build = build_, byUser](QFuture<TriageResult> done) {
    // Cleared whatever the build, since a rebuild does not reset this mark; otherwise a rebuild
    // during a refresh would block the later ones.
    refreshInFlight_ = false;
    if (build == build_) {
      std::optional<TriageResult> result;
      if (const std::exception_ptr error = futureError(done)) {
        result = TriageResult{{}, QString(), describeError(error)};
      } else {
        result = done.result();
      }
      // A map on screen stays when a background refresh fails; the next change tries again.
      const std::optional<TriageResult> shown = state().value();
      // The old map is kept only if it has themes and no error of its own. With an empty or failed
      // map on screen, the new error is shown.
      if (result->error && !byUser && shown && !shown->error && !shown->atoms.empty()) {
        logger().warning("The workspace map could not be refreshed: " + *result->error);
      } else {
        deliver(*result);
      }
    }
    // A user's refresh can run inside a gap, so the old timer is replaced and the gap counts from
    // the end of the newest refresh.
    if (gapTimer_) gapTimer_->cancel();
    gapTimer_ = timerSource(container_)->singleShot(kRefreshGap, this, [this] {
      gapTimer_.reset();
      clusteringEnded();
    });
    // With the gap just armed, this starts only a request by the user; a background one stays
    // queued until the timer above calls again.
    clusteringEnded();
  });
}

void TriageResultNotifier::clusteringEnded() {
  publishClustering();
  if (clusteringInFlight() || !refreshQueued_ || (gapTimer_ && !*refreshQueued_)) return;
  const bool byUser = *refreshQueued_;
  // Taken out before the start, so that requests made during the new refresh are queued afresh.
  refreshQueued_.reset();
  startRefresh(byUser);
}

// ---- the adult-content count ----

NsfwSuppressedCountNotifier::NsfwSuppressedCountNotifier(ProviderContainer& container)
    : Notifier(0), container_(container) {
  connect(&halvexDnaSettingsProvider(container), &NotifierBase::changed, this, [this] { refresh(); });
  connect(&triageResultProvider(container), &NotifierBase::changed, this, [this] { refresh(); });
  refresh();
}

int NsfwSuppressedCountNotifier::count(const TriageResult& result) {
  int flagged = 0;
  // Keywords are not merged across themes: a listed word carried by three themes adds 3.
  for (const ThematicAtom& atom : result.atoms)
    for (const QString& keyword : atom.commonKeywords) {
      const QString word = keyword.toLower().trimmed();
      if (word.size() >= 2 && isStandardNsfwKeyword(word)) ++flagged;
    }
  return flagged;
}

void NsfwSuppressedCountNotifier::refresh() {
  if (!halvexDnaSettingsProvider(container_).state().nsfwFilterEnabled) return setState(0);
  const std::optional<TriageResult> result = triageResultProvider(container_).state().value();
  setState(result ? count(*result) : 0);
}

const Provider<TriageClusteringNotifier> triageClusteringProvider{
    "triageClusteringProvider", [](ProviderContainer&) { return std::make_unique<TriageClusteringNotifier>(); }};
const Provider<TriageChangesSinceMapNotifier> triageChangesSinceMapProvider{
    "triageChangesSinceMapProvider", [](ProviderContainer&) { return std::make_unique<TriageChangesSinceMapNotifier>(); }};
const Provider<TriageResultNotifier> triageResultProvider{
    "triageResultProvider", [](ProviderContainer& c) { return std::make_unique<TriageResultNotifier>(c); }};
const Provider<SelectedTriageClipNotifier> selectedTriageClipProvider{
    "selectedTriageClipProvider", [](ProviderContainer&) { return std::make_unique<SelectedTriageClipNotifier>(); }};
const Provider<SelectedTriageAtomNotifier> selectedTriageAtomProvider{
    "selectedTriageAtomProvider", [](ProviderContainer&) { return std::make_unique<SelectedTriageAtomNotifier>(); }};
const Provider<SelectedTriageKeywordNotifier> selectedTriageKeywordProvider{
    "selectedTriageKeywordProvider",
    [](ProviderContainer&) { return std::make_unique<SelectedTriageKeywordNotifier>(); }};
const Provider<NsfwSuppressedCountNotifier> nsfwSuppressedCountProvider{
    "nsfwSuppressedCountProvider",
    [](ProviderContainer& c) { return std::make_unique<NsfwSuppressedCountNotifier>(c); }};

}  // namespace korvel
