/*
 * Keeps the launcher in a function-local static, made on first use, and forwards requests to it;
 * an empty slot gives a failed future, not a throw.
 */
#include "core/services/discovery_launcher.h"

#include <exception>

#include "core/utils/future_watch.h"

namespace korvel {

DiscoveryLauncher& discoveryLauncher() {
  static DiscoveryLauncher launcher;
  return launcher;
}

QFuture<void> confirmDiscovery(ProviderContainer& container, const QStringList& keywords) {
  if (!discoveryLauncher()) return failedFuture<void>(std::make_exception_ptr(DiscoveryUnavailable()));
  return discoveryLauncher()(container, keywords);
}

}  // namespace korvel
