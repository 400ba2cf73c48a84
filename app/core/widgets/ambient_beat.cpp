#include "core/widgets/ambient_beat.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

#include "core/widgets/ambient_clock.h"

namespace korvel {

namespace {
QPointer<AmbientBeat>& theBeat() {
  static QPointer<AmbientBeat> beat;
  return beat;
}
}  // namespace

AmbientBeat::AmbientBeat(QObject* parent) : QObject(parent) {
  timer_.setTimerType(Qt::CoarseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] { beat(); });
}

AmbientBeat& AmbientBeat::instance() {
  QPointer<AmbientBeat>& beat = theBeat();
  if (!beat) beat = new AmbientBeat(QCoreApplication::instance());
  return *beat;
}

AmbientBeat* AmbientBeat::existing() { return theBeat().data(); }

bool AmbientBeat::isDue(qint64 sinceTickMs, int clockIntervalMs, int beatMs) {
  return 2 * sinceTickMs >= 2 * qint64(clockIntervalMs) - beatMs;
}

void AmbientBeat::join(AmbientClock* clock) {
  if (!clocks_.contains(clock)) clocks_.append(clock);
  retime();
}

void AmbientBeat::leave(AmbientClock* clock) {
  if (clocks_.removeAll(clock) > 0) retime();
}

void AmbientBeat::retime() {
  if (clocks_.isEmpty()) {
    timer_.stop();
    return;
  }
  int shortest = clocks_.front()->intervalMs();
  for (const AmbientClock* clock : std::as_const(clocks_)) shortest = std::min(shortest, clock->intervalMs());
  // A clock that joins at the same pace or slower leaves the beat where it is.
  if (!timer_.isActive() || timer_.interval() != shortest) timer_.start(shortest);
}

void AmbientBeat::beat() {
  ++beats_;
  const int beatMs = timer_.interval();
  // A tick may stop, hold or delete any clock, this one included.
  QList<QPointer<AmbientClock>> ticking;
  ticking.reserve(clocks_.size());
  for (AmbientClock* clock : std::as_const(clocks_)) ticking.append(clock);
  for (const QPointer<AmbientClock>& clock : std::as_const(ticking))
    if (clock && clocks_.contains(clock.data())) clock->onBeat(beatMs);
}

}  // namespace korvel
