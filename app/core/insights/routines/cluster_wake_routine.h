#pragma once

// Projects when a small, active atom will reach ten clips, and speaks up for
// atoms that picked up at least two clips in the last five minutes.

#include "core/insights/routines/routine_base.h"

namespace korvel {

class ClusterWakeRoutine : public OnboardRoutine {
 public:
  static constexpr int kReadySize = 10;

  explicit ClusterWakeRoutine(ProviderContainer& container);
  QFuture<RoutineOutput> execute(const RoutineContext& context) override;
};

}  // namespace korvel
