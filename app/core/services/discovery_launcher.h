#pragma once

// Starting a site discovery for a list of keywords on the discovery
// workbench, for views outside the discovery subsystem (the nudge cards).
// The discovery subsystem fills `discoveryLauncher()` when it is built into
// the application; while the slot is empty, `confirmDiscovery` fails with
// `DiscoveryUnavailable`: nothing pretends to search.

#include <QFuture>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace korvel {

class ProviderContainer;

class DiscoveryUnavailable : public std::runtime_error {
 public:
  DiscoveryUnavailable() : std::runtime_error("Discovery is not available in this build yet.") {}
};

// Runs the discovery; the future finishes when it has ended (errors end in
// the workbench's error state, not in the future).
using DiscoveryLauncher = std::function<QFuture<void>(ProviderContainer&, const QStringList& keywords)>;

// The process's slot for the discovery subsystem's launcher.
DiscoveryLauncher& discoveryLauncher();

// The launcher's discovery, or a future failed with `DiscoveryUnavailable`.
QFuture<void> confirmDiscovery(ProviderContainer& container, const QStringList& keywords);

}  // namespace korvel
