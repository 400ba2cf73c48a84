#pragma once

// A notifier over a watched database query: loading until the first result,
// then the latest data or error. `follow` ends the current subscription and
// starts another; until the new one delivers, the state is loading again and
// `lastData` still holds what the old one gave, so views can keep showing it.

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/async/async_value.h"
#include "core/database/query_watch.h"
#include "core/providers/notifier.h"

namespace korvel {

template <class T>
class WatchedValueNotifier : public Notifier<AsyncValue<T>> {
 public:
  WatchedValueNotifier() : Notifier<AsyncValue<T>>(AsyncValue<T>::loading()) {}

  // Follows `watch`, handing each result through `map`.
  template <class U>
  void follow(std::unique_ptr<QueryWatch<U>> watch, std::type_identity_t<std::function<T(const U&)>> map) {
    watch_.reset();
    setValue(AsyncValue<T>::loading());
    QueryWatch<U>* raw = watch.get();
    watch_ = std::move(watch);
    QObject::connect(raw, &QueryWatchBase::changed, this, [this, raw, map = std::move(map)] {
      if (const auto v = raw->value()) {
        setValue(AsyncValue<T>::data(map(*v)));
      } else if (const auto* e = raw->state().error()) {
        setValue(AsyncValue<T>::failure(e->error, e->message));
      }
    });
  }
  void follow(std::unique_ptr<QueryWatch<T>> watch) {
    follow<T>(std::move(watch), [](const T& v) { return v; });
  }

  // Ends the subscription; the state stays as it is.
  void stop() { watch_.reset(); }

  // Publishes a value directly (a subscription that needs no query).
  void setValue(AsyncValue<T> value) {
    if (const auto v = value.value()) lastData_ = *v;
    this->setState(std::move(value));
  }

  // The latest data any subscription gave, also while loading again or failed.
  const std::optional<T>& lastData() const { return lastData_; }
  // Loading a new value while an earlier one exists.
  bool isRefreshing() const { return this->state().isLoading() && lastData_.has_value(); }

 private:
  std::unique_ptr<QueryWatchBase> watch_;
  std::optional<T> lastData_;
};

}  // namespace korvel
