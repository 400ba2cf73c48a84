#pragma once

// Once per session and atom: a review nudge for an atom that received six or
// more clips in the last hour, with its trend against the week before, and a
// media nudge for the first video or image of an atom.

#include "core/insights/routines/routine_base.h"

namespace korvel {

class TemporalAwarenessRoutine : public OnboardRoutine {
 public:
  static constexpr int kBurstSize = 6;

  explicit TemporalAwarenessRoutine(ProviderContainer& container);
  QFuture<RoutineOutput> execute(const RoutineContext& context) override;
};

}  // namespace korvel
