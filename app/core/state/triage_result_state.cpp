/*
 * Defines the provider that makes a TriageResultNotifier without a start value.
 */
#include "core/state/triage_result_state.h"

namespace korvel {

const Provider<TriageResultNotifier> triageResultProvider{
    "triageResultProvider", [](ProviderContainer&) { return std::make_unique<TriageResultNotifier>(); }};

}  // namespace korvel
