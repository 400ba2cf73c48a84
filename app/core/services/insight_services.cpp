/*
 * Stores two functions in the object `shellServices()` returns; nothing is loaded or subscribed
 * until one of them is called.
 */
#include "core/services/insight_services.h"

#include <QCoreApplication>

#include "core/insights/codex_registry.h"
#include "core/insights/local_analysis_bus.h"
#include "core/services/shell_services.h"

namespace korvel {

void registerInsightServices() {
  ShellServices& s = shellServices();
  s.loadCodex = [](ProviderContainer& c, const QString& assetPath) { return codexRegistryProvider(c).load(assetPath); };
  s.subscribeErrorSignals = [](std::function<void(const ErrorSignal&)> onError) -> std::function<void()> {
    SignalSubscription subscription =
        ErrorSignal::localSignalStream().listen(QCoreApplication::instance(), std::move(onError));
    // The returned function carries its own copy of the subscription; calling it is how the caller
    // stops listening.
    return [subscription]() mutable { subscription.cancel(); };
  };
}

}  // namespace korvel
