#pragma once

// Proposes to fold atoms that duplicate a neighbour, to archive quiet ones,
// and to delete tiny copied stubs.

#include "core/insights/routines/routine_base.h"

namespace korvel {

class HousekeepingRoutine : public OnboardRoutine {
 public:
  static constexpr double kQuietScore = 0.3;
  static constexpr int kStubMinWords = 2;
  static constexpr int kStubMaxWords = 10;
  static constexpr int kStubMaxSentences = 2;
  static constexpr qsizetype kStubMaxLength = 60;
  static constexpr qsizetype kShownWhole = 50;
  static constexpr qsizetype kShownCut = 47;

  explicit HousekeepingRoutine(ProviderContainer& container);
  QFuture<RoutineOutput> execute(const RoutineContext& context) override;

  // Whether a text clip's payload is a small copied stub.
  static bool isStub(const QString& payload);
};

}  // namespace korvel
