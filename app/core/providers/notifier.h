#pragma once

// A notifier holds one immutable value and emits `changed` whenever a new,
// different value is published. Subclasses add the small mutators a Part names
// (`select`, `toggle`, ...); views read `state()` and call mutators.

#include <QObject>

#include <functional>
#include <utility>

namespace korvel {

class NotifierBase : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

 Q_SIGNALS:
  void changed();
};

template <class T>
class Notifier : public NotifierBase {
 public:
  explicit Notifier(T initial) : state_(std::move(initial)) {}

  const T& state() const { return state_; }

  // Publishes `next`; listeners hear of it only when it differs from the current value.
  void setState(T next) {
    if (next == state_) return;
    state_ = std::move(next);
    Q_EMIT changed();
  }

  // Calls `callback(state)` on every change, for as long as `context` lives.
  QMetaObject::Connection listen(const QObject* context, std::function<void(const T&)> callback) const {
    return QObject::connect(this, &NotifierBase::changed, context, [this, callback = std::move(callback)] {
      callback(state_);
    });
  }

 private:
  T state_;
};

}  // namespace korvel
