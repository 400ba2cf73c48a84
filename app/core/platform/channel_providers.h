#pragma once

// How the application reaches the host's channels: `main` puts the host's
// messenger into `channelMessengerProvider`; the channel providers build on it.

#include "core/platform/method_channel.h"
#include "core/providers/provider_container.h"

namespace korvel {

inline constexpr const char* kLaunchAtStartupChannel = "launch_at_startup";
inline constexpr const char* kClipboardChannel = "com.korvel.app/clipboard";

// Null until `main` supplies the host's messenger; reading a channel before
// that fails loudly instead of dropping calls.
extern const ValueProvider<ChannelMessenger*> channelMessengerProvider;

// A channel by name over the container's messenger.
MethodChannel methodChannel(ProviderContainer& container, const QString& name);

}  // namespace korvel
