#pragma once

// Flags atoms whose score rose sharply since the previous triage pass, and
// hands the largest rise on as the velocity signal.

#include "core/insights/routines/routine_base.h"

namespace korvel {

class TagPulseRoutine : public OnboardRoutine {
 public:
  static constexpr double kRiseThreshold = 0.4;

  explicit TagPulseRoutine(ProviderContainer& container);
  QFuture<RoutineOutput> execute(const RoutineContext& context) override;
};

}  // namespace korvel
