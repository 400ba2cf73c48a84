#pragma once

// A container over fresh folders (a fresh database) whose nudge list works on
// private learning memories and a private preference store, with a held clock.

#include <QPromise>

#include <functional>
#include <vector>

#include "app/core/insights/learning_fixture.h"
#include "core/insights/adaptive/user_profile_engine.h"
#include "core/insights/nudges/feedback_collector.h"
#include "core/insights/nudges/nudge_inertia_service.h"
#include "core/insights/nudges/nudge_outcome_memory.h"
#include "core/insights/session_memory.h"
#include "core/state/insight_state.h"
#include "core/providers/provider_container.h"
#include "support/app_test_environment.h"
#include "support/nudge_builders.h"

namespace korvel::test {

class NudgeListTest : public LearningTest {
 protected:
  NudgeListTest() {
    PreferenceStore::resetShared();
    useLearning();
    sessionMemoryProvider(container).clear();
  }
  ~NudgeListTest() override {
    container.dispose();
    PreferenceStore::resetShared();
  }

  // Before the list is first read: the learning services, with the gate's
  // suppression question answered by `suppressed` when given.
  void useLearning(std::function<QFuture<bool>(const Nudge&)> suppressed = {}) {
    container.overrideValue(nudgeLearningProvider,
                            NudgeLearning{prefs.access(), &telemetry, &outcomes, &inertia, &feedback, suppressed, &profile});
  }

  NudgeNotifier& list() { return nudgeProvider(container); }
  SessionMemory& session() { return sessionMemoryProvider(container); }
  void add(std::vector<Nudge> nudges) { awaitFuture(list().addNudges(std::move(nudges))); }
  QStringList ids() {
    QStringList out;
    for (const Nudge& n : list().state()) out << n.id;
    return out;
  }
  // The recorded events of one action, oldest first.
  std::vector<TelemetryEvent> events(const QString& action) {
    std::vector<TelemetryEvent> out;
    for (const TelemetryEvent& e : telemetry.recentEvents(800))
      if (e.action == action) out.push_back(e);
    return out;
  }
  qint64 nowMs() const { return clock.now().toMSecsSinceEpoch(); }
  // A nudge created five seconds ago.
  Nudge nudge(const QString& id, const QString& label, const QString& routine = QStringLiteral("tag_pulse"),
              double confidence = 0.5) {
    Nudge n = makeNudge(id, label, routine, QStringLiteral("Trigger"), confidence);
    n.createdAt = clock.now().addSecs(-5);
    return n;
  }

  IsolatedEnvironment env;
  ProviderContainer container;
  NudgeFeedbackService feedback{prefs.access(), telemetry};
  NudgeOutcomeMemory outcomes{prefs.access(), telemetry};
  NudgeInertiaService inertia{prefs.access(), telemetry};
  UserProfileEngine profile{prefs.access()};
};

}  // namespace korvel::test
