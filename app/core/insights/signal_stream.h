#pragma once

// A broadcast stream of the analysis bus: every event added goes to the
// listeners present at that moment, each through a queued call on its
// context's thread, so delivery always comes after the adding step. Nothing
// is buffered: an event added while nobody listens is lost, and a listener
// that comes later never sees it. Use on the UI thread.

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace korvel {

namespace detail {
struct SignalListenerState {
  virtual ~SignalListenerState() = default;
  // Drops the callback, so what it holds (the subscription itself, often) is freed.
  virtual void release() = 0;
  bool active = true;
};
}  // namespace detail

// One listener's registration. Cancelling stops delivery at once, also of
// events already added but not yet delivered. Copies share the registration.
class SignalSubscription {
 public:
  SignalSubscription() = default;
  explicit SignalSubscription(std::shared_ptr<detail::SignalListenerState> state) : state_(std::move(state)) {}

  void cancel() {
    if (!state_ || !state_->active) return;
    state_->active = false;
    state_->release();
  }
  bool isActive() const { return state_ && state_->active; }

 private:
  std::shared_ptr<detail::SignalListenerState> state_;
};

template <class T>
class SignalStream {
 public:
  // `onEvent` runs on `context`'s thread for every event added from now on,
  // until the subscription is cancelled or `context` is destroyed.
  SignalSubscription listen(QObject* context, std::function<void(const T&)> onEvent) {
    auto listener = std::make_shared<Listener>();
    listener->context = context;
    listener->onEvent = std::move(onEvent);
    prune();
    listeners_.push_back(listener);
    return SignalSubscription(listener);
  }

  void add(const T& event) {
    prune();
    for (const auto& listener : listeners_) {
      QMetaObject::invokeMethod(
          listener->context.data(),
          [listener, event] {
            if (!listener->active) return;
            // A copy: the callback may cancel its own subscription.
            const std::function<void(const T&)> callback = listener->onEvent;
            callback(event);
          },
          Qt::QueuedConnection);
    }
  }

  // Listeners that are neither cancelled nor without their context.
  int listenerCount() {
    prune();
    return int(listeners_.size());
  }

 private:
  struct Listener : detail::SignalListenerState {
    QPointer<QObject> context;
    std::function<void(const T&)> onEvent;
    void release() override { onEvent = nullptr; }
  };

  void prune() {
    std::erase_if(listeners_, [](const auto& l) {
      if (l->active && !l->context.isNull()) return false;
      l->active = false;
      l->release();
      return true;
    });
  }

  std::vector<std::shared_ptr<Listener>> listeners_;
};

}  // namespace korvel
