// Fills, at load, the slots through which the insight engine reaches
// services: the shell's slot that puts the routine engine into testing mode,
// and the summarizer the summary routine heads its nudges with.

#include "core/insights/nudge_engine.h"
#include "core/insights/routines/summarizer_routine.h"
#include "core/services/shell_services.h"
#include "core/services/summarizer_engine.h"

namespace korvel {
namespace {

[[maybe_unused]] const bool registeredInsightShellServices = [] {
  shellServices().setRoutineTestingMode = [](ProviderContainer& container) {
    routineEngineProvider(container).setTestingMode(true);
  };
  headlineSummarizer() = [](const QString& text, double compressionRatio) {
    return SummarizerEngine().summarize(text, SummarizerTaskType::headline, compressionRatio);
  };
  return true;
}();

}  // namespace
}  // namespace korvel
