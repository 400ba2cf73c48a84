#pragma once

// A private preference store with a telemetry repository over it, for the
// learning memories' tests.

#include <gtest/gtest.h>

#include <vector>

#include "core/telemetry/korvel_telemetry.h"
#include "support/app_test_environment.h"
#include "support/fake_clock.h"
#include "support/private_preferences.h"

namespace korvel::test {

class LearningTest : public ::testing::Test {
 protected:
  // The learning events recorded so far, oldest first.
  std::vector<TelemetryEvent> learningEvents() {
    std::vector<TelemetryEvent> events;
    for (const TelemetryEvent& e : telemetry.recentEvents(800))
      if (e.layer == TelemetryLayer::learning) events.push_back(e);
    return events;
  }
  void pauseLearning(bool paused) { awaitFuture(telemetry.setLearningPaused(paused)); }

  FakeClock clock{QDateTime(QDate(2024, 5, 6), QTime(9, 0, 0))};
  PrivatePreferences prefs;
  KorvelTelemetryRepository telemetry{prefs.access()};
};

}  // namespace korvel::test
