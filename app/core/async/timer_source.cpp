/*
 * Runs an action once after a delay on a QTimer and gives the caller a handle that can stop it. A
 * container may name a source of its own; when its value is null, the one shared QTimer source
 * serves instead.
 */
#include "core/async/timer_source.h"

#include <QPointer>
#include <QTimer>

namespace korvel {

namespace {

class QtTimerHandle final : public TimerHandle {
 public:
  explicit QtTimerHandle(QTimer* timer) : timer_(timer) {}
  // Dropping the last handle cancels the timer, so a caller that wants the action to run must keep
  // the handle until then.
  ~QtTimerHandle() override { cancel(); }
  void cancel() override {
    if (timer_) timer_->deleteLater();
    timer_.clear();
  }

 private:
  // Becomes null by itself when `context` deletes its child timer or the fired timer is gone, so a
  // late cancel does nothing.
  QPointer<QTimer> timer_;
};

class QtTimerSource final : public TimerSource {
 public:
  std::shared_ptr<TimerHandle> singleShot(std::chrono::milliseconds delay, QObject* context,
                                          std::function<void()> action) override {
    auto* timer = new QTimer(context);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, context, [timer, action = std::move(action)] {
      // Scheduled first, because the action may destroy `context` and the timer with it; nothing
      // here touches the timer afterwards.
      timer->deleteLater();
      action();
    });
    timer->start(delay);
    return std::make_shared<QtTimerHandle>(timer);
  }
};

}  // namespace

std::shared_ptr<TimerSource> systemTimerSource() {
  static const std::shared_ptr<TimerSource> source = std::make_shared<QtTimerSource>();
  return source;
}

const ValueProvider<std::shared_ptr<TimerSource>> timerSourceProvider{"timerSourceProvider", nullptr};

std::shared_ptr<TimerSource> timerSource(ProviderContainer& container) {
  const auto& source = timerSourceProvider(container);
  return source ? source : systemTimerSource();
}

}  // namespace korvel
