#pragma once

// Finds keywords that join two atoms without being common to the whole
// workspace, and hands these bridges on down the chain.

#include "core/insights/routines/routine_base.h"

namespace korvel {

class ThematicPivotRoutine : public OnboardRoutine {
 public:
  explicit ThematicPivotRoutine(ProviderContainer& container);
  QFuture<RoutineOutput> execute(const RoutineContext& context) override;
};

}  // namespace korvel
