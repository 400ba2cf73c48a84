#pragma once

// The "launch_at_startup" channel: the application reads and switches whether
// Korvel opens at login. The host keeps no state: every call asks the
// autostart entry.

#include <memory>

#include "autostart_entry.h"
#include "core/platform/method_channel.h"

namespace korvel::host {

// Answers one call on the channel.
void handleLaunchAtStartupCall(const AutostartEntry& entry, const MethodCall& call, MethodResult& result);

// Serves the channel on `messenger` for `entry`.
void registerLaunchAtStartupChannel(ChannelMessenger& messenger, AutostartEntry entry);

}  // namespace korvel::host
