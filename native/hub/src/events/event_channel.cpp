/*
 * Broadcasts events to several subscribers from one bounded queue. Events are numbered as they are
 * sent, and each subscription keeps the number it reads next. The channel's mutex guards the
 * queue, these positions and the wakers. A subscription shares ownership of the channel, which
 * holds only a raw pointer back until the subscription's destructor removes it.
 */
#include "events/event_channel.h"

#include <algorithm>

namespace hub {

std::shared_ptr<EventChannel> EventChannel::create(std::size_t capacity) {
  return std::shared_ptr<EventChannel>(new EventChannel(capacity == 0 ? 1 : capacity));
}

bool EventChannel::send(EngineEvent event) {
  // Wakers are copied under the lock and run after it, so one may call back into the channel
  // without a deadlock.
  std::vector<std::function<void()>> wakers;
  {
    std::lock_guard lock(mutex_);
    if (subscribers_.empty()) return false;
    retained_.push_back(std::move(event));
    ++next_seq_;
    // With a capacity of 2, the third event pushes out number 0 and the first kept number becomes
    // 1.
    while (retained_.size() > capacity_) {
      retained_.pop_front();
      ++first_seq_;
    }
    for (auto* sub : subscribers_) {
      if (sub->waker_) wakers.push_back(sub->waker_);
    }
  }
  sent_.notify_all();
  for (auto& wake : wakers) wake();
  return true;
}

std::unique_ptr<EventSubscription> EventChannel::subscribe() {
  std::lock_guard lock(mutex_);
  auto sub = std::unique_ptr<EventSubscription>(new EventSubscription(shared_from_this(), next_seq_));
  subscribers_.push_back(sub.get());
  return sub;
}

std::size_t EventChannel::subscriber_count() const {
  std::lock_guard lock(mutex_);
  return subscribers_.size();
}

EventSubscription::~EventSubscription() {
  std::lock_guard lock(channel_->mutex_);
  auto& subs = channel_->subscribers_;
  subs.erase(std::remove(subs.begin(), subs.end(), this), subs.end());
}

ReceiveResult EventSubscription::try_receive() {
  std::lock_guard lock(channel_->mutex_);
  // A subscriber at 3 when 5 is the oldest kept learns that it missed 2; its next call yields
  // event 5.
  if (next_ < channel_->first_seq_) {
    // The oldest events this subscriber had not taken are gone.
    const std::uint64_t missed = channel_->first_seq_ - next_;
    next_ = channel_->first_seq_;
    return Lagged{missed};
  }
  if (next_ >= channel_->next_seq_) return Empty{};
  // Copied, because other subscribers may still have to read it.
  EngineEvent event = channel_->retained_[next_ - channel_->first_seq_];
  ++next_;
  return event;
}

ReceiveResult EventSubscription::receive_for(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    ReceiveResult result = try_receive();
    if (!std::holds_alternative<Empty>(result)) return result;
    std::unique_lock lock(channel_->mutex_);
    // An event may have arrived between the two locks. Its notification is already past, so
    // waiting without this test could miss it.
    if (next_ < channel_->next_seq_) continue;
    if (channel_->sent_.wait_until(lock, deadline) == std::cv_status::timeout && next_ >= channel_->next_seq_) {
      return Empty{};
    }
  }
}

void EventSubscription::set_waker(std::function<void()> waker) {
  std::lock_guard lock(channel_->mutex_);
  waker_ = std::move(waker);
}

}  // namespace hub
