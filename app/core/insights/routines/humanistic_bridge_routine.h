#pragma once

// Looks at the bridges the pivot handed on through the subject codex, and
// speaks up when the two atoms belong to different fields of knowledge.

#include "core/insights/routines/routine_base.h"

namespace korvel {

class HumanisticBridgeRoutine : public OnboardRoutine {
 public:
  explicit HumanisticBridgeRoutine(ProviderContainer& container);
  QFuture<RoutineOutput> execute(const RoutineContext& context) override;

  static QString buildMessage(const QString& labelA, const QString& labelB, const QString& subgroupA,
                              const QString& subgroupB);
};

}  // namespace korvel
