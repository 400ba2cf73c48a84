#pragma once

// The first routine of every pass: decides what the user seems to be doing
// and turns it into the plan of routines the engine walks. It makes no nudges.

#include "core/insights/routines/routine_base.h"

namespace korvel {

class PlannerRoutine : public OnboardRoutine {
 public:
  explicit PlannerRoutine(ProviderContainer& container);

  QFuture<RoutineOutput> execute(const RoutineContext& context) override;
  SessionIntent inferIntent(const RoutineContext& context) const;

  // The plan of an intent: its base plan with dedupe and housekeeping made sure of.
  static QStringList planFor(SessionIntent intent);
};

}  // namespace korvel
