#pragma once

// Finds pairs of atoms whose meaningful keywords overlap so much that they
// may be one topic: pairs above 0.6 are handed on, above 0.75 a nudge.

#include "core/insights/routines/routine_base.h"

namespace korvel {

class DedupeRoutine : public OnboardRoutine {
 public:
  static constexpr int kMinKeywords = 4;
  static constexpr double kPairThreshold = 0.6;
  static constexpr double kNudgeThreshold = 0.75;

  explicit DedupeRoutine(ProviderContainer& container);
  QFuture<RoutineOutput> execute(const RoutineContext& context) override;

  // 1.0 when both are empty, else intersection over union.
  static double jaccardSimilarity(const QStringList& a, const QStringList& b);
};

}  // namespace korvel
