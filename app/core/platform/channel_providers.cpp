/*
 * Defines the provider of the host's messenger, null by default, and builds named channels over
 * it, throwing std::logic_error while the container has none.
 */
#include "core/platform/channel_providers.h"

#include <stdexcept>

namespace korvel {

const ValueProvider<ChannelMessenger*> channelMessengerProvider{"channelMessengerProvider", nullptr};

MethodChannel methodChannel(ProviderContainer& container, const QString& name) {
  ChannelMessenger* messenger = channelMessengerProvider(container);
  if (!messenger) throw std::logic_error("no host channel messenger in this container");
  return MethodChannel(name, *messenger);
}

}  // namespace korvel
