/*
 * Drives one help flow at a time as a list of topic ids and an index held in the notifier's state.
 * Starting, advancing and going back first publish the new state and then pass through
 * prepareCurrentStep, which reads the topic back from that state, switches the view, saves the
 * resume point and records an event. Progress writes are asynchronous, and their callbacks copy
 * the state afresh because the flow may have moved on meanwhile. Ending a flow clears its steps
 * but keeps the last flow and topic for resuming.
 */
#include "core/help_engine/help_orchestrator.h"

#include <QPromise>

#include "core/async/future_utils.h"
#include "core/help_analytics/help_analytics.h"
#include "core/help_content/help_catalog.h"
#include "core/state/app_state.h"
#include "core/utils/clock.h"
#include "core/utils/future_watch.h"

namespace korvel {

HelpOrchestrator::HelpOrchestrator(ProviderContainer& container, const HelpCatalog& catalog,
                                   HelpAnalyticsRepository& analytics, PreferenceAccess preferences)
    : Notifier(HelpState{}),
      container_(container),
      catalog_(catalog),
      analytics_(analytics),
      preferences_(std::move(preferences)) {
  reemit_.setSingleShot(true);
  reemit_.setInterval(kHelpStepReemitMs);
  connect(&reemit_, &QTimer::timeout, this, [this] {
    // The same state again: watchers measure the step's anchor anew.
    if (state().currentTopicId() == reemitTopic_ && !state().paused) Q_EMIT changed();
  });
  // Stored progress arrives one event-loop turn after construction; a state read before that does
  // not hold it yet.
  QTimer::singleShot(0, this, [this] { loadProgress(); });
}

void HelpOrchestrator::loadProgress() {
  HelpState next = state();
  next.completedTopicIds = analytics_.completedTopics();
  next.suppressedAnchorIds = analytics_.suppressedAnchors();
  const HelpResumePoint resume = analytics_.resumePoint();
  // A missing stored value leaves the state's own value in place instead of clearing it.
  if (resume.flowId) next.lastFlowId = resume.flowId;
  if (resume.topicId) next.lastTopicId = resume.topicId;
  setState(next);
}

const HelpTopic* HelpOrchestrator::currentTopic() const {
  const std::optional<QString> id = state().currentTopicId();
  return id ? catalog_.topics.find(*id) : nullptr;
}

QStringList HelpOrchestrator::academyTopicIds() const {
  QStringList ids;
  for (const HelpTopic* t : catalog_.academyTopics()) ids << t->id;
  return ids;
}

// Replaces whatever flow is running, without recording an end for it. The state must be set before
// prepareCurrentStep, which takes both topic and flow id from it.
void HelpOrchestrator::startFlow(const QString& eventType, const QString& flowId, int startIndex,
                                 ActiveHelpSurface surface, const QStringList& topicIds) {
  HelpState next = state();
  next.surface = surface;
  next.flowId = flowId;
  next.topicIds = topicIds;
  next.currentIndex = startIndex;
  next.paused = false;
  setState(next);
  prepareCurrentStep(eventType);
}

void HelpOrchestrator::prepareCurrentStep(const QString& eventType) {
  const HelpTopic* topic = currentTopic();
  if (!topic) return;
  const QString topicId = topic->id;
  if (topic->targetView) {
    selectedViewProvider(container_).select(*topic->targetView);
    // Restarting the timer drops the previous wait, so two steps taken within 350 ms give one
    // repeat, for the later topic. A step without a target view leaves the timer alone; if an
    // earlier wait then runs out, the topic comparison stops the repeat.
    reemitTopic_ = topicId;
    reemit_.start();
  }
  if (const std::optional<QString> flow = state().flowId) {
    fireAndForget(analytics_.saveResumePoint(*flow, topicId), "Help resume point");
    HelpState next = state();
    next.lastFlowId = *flow;
    next.lastTopicId = topicId;
    setState(next);
  }
  record(eventType, topicId);
}

// The flow id is taken from the state at the moment of the call, so events of a flow have to be
// recorded before end() resets it.
void HelpOrchestrator::record(const QString& type, const QString& topicId) {
  fireAndForget(analytics_.record({type, topicId, clockNow(), state().flowId}), "Help event");
}

void HelpOrchestrator::startAcademy(std::optional<QString> fromTopicId) {
  const QStringList steps = academyTopicIds();
  // indexOf gives -1 for a topic that is not in the academy, which max turns into 0: the academy
  // then starts from its first step, still recorded as resumed.
  const int index = fromTopicId ? std::max<qsizetype>(0, steps.indexOf(*fromTopicId)) : 0;
  startFlow(fromTopicId ? QStringLiteral("academy_resumed") : QStringLiteral("academy_started"),
            QString::fromLatin1(kAcademyFlowId), index, ActiveHelpSurface::academy, steps);
}

void HelpOrchestrator::startSectionTour(const QString& sectionId) {
  QStringList steps;
  for (const HelpTopic* t : catalog_.tourForSection(sectionId)) steps << t->id;
  // A section without tour topics starts nothing and leaves a running flow untouched.
  if (steps.isEmpty()) return;
  startFlow(QStringLiteral("section_tour_started"), QString::fromLatin1(kSectionFlowPrefix) + sectionId, 0,
            ActiveHelpSurface::sectionTour, steps);
}

void HelpOrchestrator::resumeLastTour() {
  const HelpState& s = state();
  if (!s.lastTopicId || !s.lastFlowId) return startAcademy();
  // Copies, because s refers to the live state, which startFlow replaces while these values are
  // still needed.
  const QString flow = *s.lastFlowId;
  const QString topic = *s.lastTopicId;
  if (flow != QLatin1String(kAcademyFlowId) && flow.startsWith(QLatin1String(kSectionFlowPrefix))) {
    const QString sectionId = flow.mid(int(qstrlen(kSectionFlowPrefix)));
    QStringList steps;
    // Ids are stored: a section this catalog no longer holds resumes the academy instead.
    try {
      for (const HelpTopic* t : catalog_.tourForSection(sectionId)) steps << t->id;
    } catch (const std::logic_error&) {
      steps.clear();
    }
    if (!steps.isEmpty()) {
      startFlow(QStringLiteral("section_tour_resumed"), flow, std::max<qsizetype>(0, steps.indexOf(topic)),
                ActiveHelpSurface::sectionTour, steps);
      return;
    }
  }
  // Reached for academy flows, unknown flow ids and sections whose tour is gone or empty. The
  // stored topic is still tried as the starting point.
  startAcademy(topic);
}

// The topic counts as completed, and the event is recorded, only once the write has succeeded.
void HelpOrchestrator::complete(const QString& topicId) {
  whenFinished(analytics_.markCompleted(topicId), this, [this, topicId](QFuture<void> stored) {
    // A failed write goes to the global handlers; the flow goes on.
    if (const std::exception_ptr error = futureError(stored)) {
      fireAndForget(failedFuture<void>(error), "Help progress");
      return;
    }
    HelpState next = state();
    next.completedTopicIds.insert(topicId);
    setState(next);
    record(QStringLiteral("topic_completed"), topicId);
  });
}

void HelpOrchestrator::next() {
  if (const HelpTopic* topic = currentTopic()) complete(topic->id);
  const HelpState& s = state();
  // With three topics, index 1 moves to 2, and at index 2 the flow ends as completed. Without a
  // flow the size is 0, the bound is -1, and end(true) runs as well.
  if (s.currentIndex < s.topicIds.size() - 1) {
    HelpState moved = s;
    moved.currentIndex += 1;
    moved.paused = false;
    setState(moved);
    prepareCurrentStep(QStringLiteral("step_advanced"));
    return;
  }
  end(true);
}

void HelpOrchestrator::back() {
  // On the first step nothing changes and no event is recorded.
  if (state().currentIndex == 0) return;
  HelpState moved = state();
  moved.currentIndex -= 1;
  moved.paused = false;
  setState(moved);
  prepareCurrentStep(QStringLiteral("step_back"));
}

// Steps and index stay as they are. While paused, the delayed repeat of the state is held back,
// and resume() does not start the timer again.
void HelpOrchestrator::pause() {
  const HelpTopic* topic = currentTopic();
  HelpState next = state();
  next.paused = true;
  setState(next);
  if (topic) record(QStringLiteral("tour_paused"), topic->id);
}

void HelpOrchestrator::resume() {
  HelpState next = state();
  next.paused = false;
  setState(next);
  if (const HelpTopic* topic = currentTopic()) record(QStringLiteral("tour_resumed"), topic->id);
}

// Leaves two events for a current topic: tour_skipped here, then tour_ended from end(false).
void HelpOrchestrator::skip() {
  if (const HelpTopic* topic = currentTopic()) record(QStringLiteral("tour_skipped"), topic->id);
  end(false);
}

void HelpOrchestrator::end(bool completed) {
  // Comes before the reset below, which removes the topic and flow id that the event needs.
  if (const HelpTopic* topic = currentTopic())
    record(completed ? QStringLiteral("tour_completed") : QStringLiteral("tour_ended"), topic->id);
  HelpState next = state();
  next.surface = ActiveHelpSurface::none;
  next.topicIds.clear();
  next.currentIndex = 0;
  next.paused = false;
  next.flowId.reset();
  setState(next);
}

// Without a current topic or anchor the future is already finished and nothing is stored. A failed
// write is handed to the caller through the future, and the tour keeps running.
QFuture<void> HelpOrchestrator::suppressCurrentAnchor() {
  const HelpTopic* topic = currentTopic();
  if (!topic || !topic->anchorId) return QtFuture::makeReadyFuture();
  const QString anchorId = *topic->anchorId;
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  whenFinished(analytics_.suppressAnchor(anchorId), this, [this, anchorId, promise](QFuture<void> stored) {
    if (const std::exception_ptr error = futureError(stored)) {
      promise->setException(error);
      promise->finish();
      return;
    }
    HelpState next = state();
    next.suppressedAnchorIds.insert(anchorId);
    setState(next);
    // The flow may have ended while the write was pending; the anchor id then stands in for the
    // topic id.
    record(QStringLiteral("anchor_suppressed"), state().currentTopicId().value_or(anchorId));
    end(false);
    // Finished last, so whoever waits on the future finds the anchor suppressed and the flow
    // ended.
    promise->finish();
  });
  return promise->future();
}

QFuture<void> HelpOrchestrator::restartWelcomeIntro() {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  // The stored flag is cleared before onboarding is switched on. If the write fails, onboarding
  // stays as it was and the future carries the error.
  whenFinished(preferences_().setBool(QString::fromLatin1(kOnboardingCompletedKey), false), this,
               [this, promise](QFuture<void> stored) {
                 if (const std::exception_ptr error = futureError(stored)) {
                   promise->setException(error);
                 } else {
                   isOnboardingProvider(container_).setState(true);
                 }
                 promise->finish();
               });
  return promise->future();
}

const Provider<HelpOrchestrator> helpOrchestratorProvider{
    "helpOrchestratorProvider", [](ProviderContainer& c) {
      // The orchestrator keeps references to the catalog and the repository, so both must outlive
      // it.
      return std::make_unique<HelpOrchestrator>(c, *helpCatalogProvider(c), helpAnalyticsRepository());
    }};

}  // namespace korvel
