#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "events/engine_event.h"

namespace hub {

class EventChannel;

// What a receive yields: an event, nothing yet, or the news that the
// subscriber fell too far behind and lost events.
struct Lagged {
  std::uint64_t missed = 0;
};
struct Empty {};
using ReceiveResult = std::variant<EngineEvent, Lagged, Empty>;

// One subscriber's view of the channel: every event sent after it subscribed,
// in order of sending.
class EventSubscription {
 public:
  ~EventSubscription();
  EventSubscription(const EventSubscription&) = delete;
  EventSubscription& operator=(const EventSubscription&) = delete;

  // Never waits.
  ReceiveResult try_receive();
  // Waits up to `timeout` for something other than Empty.
  ReceiveResult receive_for(std::chrono::milliseconds timeout);
  // Called, without the channel's lock, after every send; replaces any
  // earlier waker. Pass nullptr to stop being woken.
  void set_waker(std::function<void()> waker);

 private:
  friend class EventChannel;
  explicit EventSubscription(std::shared_ptr<EventChannel> channel, std::uint64_t next)
      : channel_(std::move(channel)), next_(next) {}

  std::shared_ptr<EventChannel> channel_;
  std::uint64_t next_;
  std::function<void()> waker_;  // guarded by the channel's mutex
};

// A broadcast channel that keeps the last `capacity` events. Sending never
// waits; a send while nobody is subscribed fails and the event is lost.
class EventChannel : public std::enable_shared_from_this<EventChannel> {
 public:
  static std::shared_ptr<EventChannel> create(std::size_t capacity = 128);

  // False when there is no subscriber (the event is dropped).
  bool send(EngineEvent event);
  std::unique_ptr<EventSubscription> subscribe();
  std::size_t subscriber_count() const;

 private:
  friend class EventSubscription;
  explicit EventChannel(std::size_t capacity) : capacity_(capacity) {}

  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable sent_;
  std::deque<EngineEvent> retained_;  // events [first_seq_, next_seq_)
  std::uint64_t first_seq_ = 0;
  std::uint64_t next_seq_ = 0;
  std::vector<EventSubscription*> subscribers_;
};

}  // namespace hub
