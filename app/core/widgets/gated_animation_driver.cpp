#include "core/widgets/gated_animation_driver.h"

#include <QGuiApplication>
#include <QTimerEvent>

#include "core/widgets/ticker_switch.h"

namespace korvel {

namespace {

// The main window in the foreground, or another window of the application
// active over it (a dialog, a menu): the user is looking at the application.
bool motionAllowed() {
  return TickerSwitch::instance().enabled() || QGuiApplication::applicationState() == Qt::ApplicationActive;
}

}  // namespace

GatedAnimationDriver::GatedAnimationDriver(int frameMs, QObject* parent)
    : QAnimationDriver(parent), frameMs_(frameMs), allowed_(motionAllowed()) {
  connect(&TickerSwitch::instance(), &TickerSwitch::changed, this, [this] { setAllowed(motionAllowed()); });
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this] { setAllowed(motionAllowed()); });
}

GatedAnimationDriver::~GatedAnimationDriver() = default;

qint64 GatedAnimationDriver::elapsed() const {
  return banked_ + (allowed_ && clock_.isValid() ? clock_.elapsed() : 0);
}

void GatedAnimationDriver::start() {
  // The animation system measures time from each start of its driver.
  banked_ = 0;
  clock_.start();
  if (allowed_) frameTimer_.start(frameMs_, Qt::PreciseTimer, this);
  QAnimationDriver::start();
}

void GatedAnimationDriver::stop() {
  frameTimer_.stop();
  QAnimationDriver::stop();
}

void GatedAnimationDriver::setAllowed(bool allowed) {
  if (allowed == allowed_) return;
  if (!allowed) {
    banked_ += clock_.isValid() ? clock_.elapsed() : 0;
    allowed_ = false;
    frameTimer_.stop();
    return;
  }
  allowed_ = true;
  clock_.start();
  if (isRunning()) frameTimer_.start(frameMs_, Qt::PreciseTimer, this);
}

void GatedAnimationDriver::timerEvent(QTimerEvent* event) {
  if (event->timerId() != frameTimer_.timerId()) {
    QAnimationDriver::timerEvent(event);
    return;
  }
  advance();
}

}  // namespace korvel
