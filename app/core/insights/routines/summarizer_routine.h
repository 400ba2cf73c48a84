#pragma once

// A headline summary of each atom's clips, with the bridges found earlier in
// the pass as context, offered as a summary nudge.

#include <QString>

#include <functional>

#include "core/insights/routines/routine_base.h"
#include "core/insights/summary_result.h"

namespace korvel {

// The extractive headline summary of `text` at `compressionRatio`. The
// summarizer lives in core/services, which fills this slot at load; while it
// is empty the routine offers no summaries.
using HeadlineSummarizer = std::function<SummaryResult(const QString& text, double compressionRatio)>;
HeadlineSummarizer& headlineSummarizer();

class SummarizerRoutine : public OnboardRoutine {
 public:
  static constexpr double kCompressionRatio = 0.1;
  static constexpr int kMaxKeyPoints = 3;
  static constexpr int kMaxKeywords = 6;

  explicit SummarizerRoutine(ProviderContainer& container);
  QFuture<RoutineOutput> execute(const RoutineContext& context) override;

  // "Synthesis across N clusters revolving around a, b. ", or "" without bridges.
  static QString bridgeInsight(const std::vector<ThematicBridge>& bridges);
};

}  // namespace korvel
