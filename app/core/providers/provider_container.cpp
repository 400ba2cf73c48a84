#include "core/providers/provider_container.h"

namespace korvel {

void ProviderContainer::onDispose(std::function<void()> callback) {
  order_.push_back(Entry{Key{nullptr, {}}, nullptr, std::move(callback)});
}

void ProviderContainer::dispose() {
  if (disposing_) return;
  disposing_ = true;
  // Newest first: an object may use the ones it was built from while it goes.
  while (!order_.empty()) {
    Entry entry = std::move(order_.back());
    order_.pop_back();
    if (entry.key.provider) objects_.erase(entry.key);
    if (entry.onDisposed) entry.onDisposed();
    entry.object.reset();
  }
  objects_.clear();
  disposing_ = false;
}

}  // namespace korvel
