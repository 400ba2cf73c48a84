// Fills the shell's slot that puts the routine engine into testing mode.

#include "core/insights/nudge_engine.h"
#include "core/services/shell_services.h"

namespace korvel {
namespace {

[[maybe_unused]] const bool registeredInsightShellServices = [] {
  shellServices().setRoutineTestingMode = [](ProviderContainer& container) {
    routineEngineProvider(container).setTestingMode(true);
  };
  return true;
}();

}  // namespace
}  // namespace korvel
