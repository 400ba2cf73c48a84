#pragma once

// A container with a fresh session memory, and contexts at a fixed time, for
// running one routine at a time.

#include <gtest/gtest.h>

#include "core/insights/routines/routine_base.h"
#include "core/insights/session_memory.h"
#include "core/providers/provider_container.h"
#include "support/app_test_environment.h"
#include "support/nudge_builders.h"

namespace korvel::test {

inline const QDateTime kRoutineNow(QDate(2024, 5, 6), QTime(15, 0, 0));

class RoutineTest : public ::testing::Test {
 protected:
  RoutineTest() { session().clear(); }
  ~RoutineTest() override {
    session().clear();
    container.dispose();
  }

  SessionMemory& session() { return sessionMemoryProvider(container); }
  RoutineContext contextOf(std::vector<ThematicAtom> atoms) const {
    RoutineContext context;
    context.atoms = std::move(atoms);
    context.now = kRoutineNow;
    return context;
  }
  RoutineOutput run(OnboardRoutine& routine, const RoutineContext& context) {
    return awaitFuture(routine.execute(context));
  }
  // The pass's time as ids end with it.
  static QString timeId() { return QString::number(kRoutineNow.toMSecsSinceEpoch()); }

  ProviderContainer container;
};

}  // namespace korvel::test
