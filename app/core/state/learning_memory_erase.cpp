#include "core/state/learning_memory_erase.h"

#include <QList>
#include <QStringList>

#include <exception>

#include "core/insights/adaptive/user_profile_engine.h"
#include "core/insights/nudges/feedback_collector.h"
#include "core/insights/nudges/nudge_inertia_service.h"
#include "core/insights/nudges/nudge_outcome_memory.h"
#include "core/insights/session_memory.h"
#include "core/platform/preference_store.h"
#include "core/state/insight_state.h"
#include "core/telemetry/korvel_telemetry.h"
#include "core/utils/ui_task.h"

namespace korvel {

namespace {

UiTask<void> runErase(ProviderContainer* container, LearningMemoryErase what) {
  const NudgeLearning learning = nudgeLearningProvider(*container).resolved();
  // Lives as long as the container: a quit in the middle ends the erase here.
  NudgeNotifier* context = &nudgeProvider(*container);
  std::exception_ptr failure;
  QList<QFuture<void>> resets{learning.telemetry->clear(), learning.feedback->resetLearningData(),
                              learning.outcomes->resetLearningData(), learning.profile->resetLearningData(),
                              learning.inertia->resetAll()};
  for (QFuture<void>& reset : resets) {
    try {
      co_await awaitFuture(reset, context);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  sessionMemoryProvider(*container).clear();
  context->clearAll();
  PreferenceStore& preferences = learning.preferences();
  if (what.snoozes) {
    const QString prefix = NudgeNotifier::snoozeKey(QString());
    for (const QString& key : preferences.keys())
      if (key.startsWith(prefix)) (void)preferences.remove(key);
  }
  // The session memory's removals and the snoozes' are not awaited by their
  // callers: the files hold none of it once every write so far is on disk.
  // (The session memory keeps to the shared store.)
  QList<QFuture<void>> flushes{preferences.flush(), PreferenceStore::shared().flush()};
  for (QFuture<void>& flushed : flushes) {
    try {
      co_await awaitFuture(flushed, context);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

QFuture<void> eraseLearningMemory(ProviderContainer& container, LearningMemoryErase what) {
  return runErase(&container, what).future();
}

}  // namespace korvel
