#pragma once

// Finds similar atoms whose clips speak in opposite tones, once per pair and
// session, leaving out pairs the pivot already joined.

#include "core/insights/routines/routine_base.h"

namespace korvel {

class ContradictionRoutine : public OnboardRoutine {
 public:
  static constexpr double kMinSimilarity = 0.2;
  static constexpr double kTensionThreshold = 0.4;

  explicit ContradictionRoutine(ProviderContainer& container);
  QFuture<RoutineOutput> execute(const RoutineContext& context) override;

  // Of the keyword lists as they stand: 1.0 when both are empty, else intersection over union.
  static double calculateSimilarity(const ThematicAtom& a, const ThematicAtom& b);
  // The mean weight of the lexicon words in the text; 0 when there are none.
  static double calculateSentiment(const QString& text);
};

}  // namespace korvel
