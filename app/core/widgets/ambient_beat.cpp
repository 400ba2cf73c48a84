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
  wake_.setSingleShot(true);
  wake_.setTimerType(Qt::PreciseTimer);
  connect(&wake_, &QTimer::timeout, this, [this] { wake(); });
  since_.start();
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
  if (riding(clock)) ride();
}

void AmbientBeat::leave(AmbientClock* clock) {
  if (clocks_.removeAll(clock) > 0) retime();
}

bool AmbientBeat::riding(const AmbientClock* clock) const { return ridesFrames() && clock->tellsLook(); }

void AmbientBeat::retime() {
  int shortest = 0;
  for (const AmbientClock* clock : std::as_const(clocks_))
    if (!riding(clock)) shortest = shortest ? std::min(shortest, clock->intervalMs()) : clock->intervalMs();
  if (!ridesFrames() || clocks_.isEmpty()) wake_.stop();
  if (shortest == 0) {
    timer_.stop();
    return;
  }
  // A clock that joins at the same pace or slower leaves the beat where it is.
  if (!timer_.isActive() || timer_.interval() != shortest) timer_.start(shortest);
}

void AmbientBeat::beat() {
  ++beats_;
  const int beatMs = timer_.interval();
  // A tick may stop, hold or delete any clock, this one included.
  QList<QPointer<AmbientClock>> ticking;
  ticking.reserve(clocks_.size());
  for (AmbientClock* clock : std::as_const(clocks_))
    if (!riding(clock)) ticking.append(clock);
  for (const QPointer<AmbientClock>& clock : std::as_const(ticking))
    if (clock && clocks_.contains(clock.data())) clock->onBeat(beatMs);
}

void AmbientBeat::frame(int nextWithinMs) {
  const bool was = ridesFrames();
  nextFrameByMs_ = since_.elapsed() + std::max(nextWithinMs, 1);
  if (!was) retime();
  ride();
}

void AmbientBeat::wake() {
  ++frameWakes_;
  if (since_.elapsed() >= nextFrameByMs_ + kMissedFrameMs) {
    // The frames stopped: the clocks go back to the beat, each showing its look now.
    nextFrameByMs_ = -1;
    retime();
    QList<QPointer<AmbientClock>> ticking;
    for (AmbientClock* clock : std::as_const(clocks_))
      if (clock->tellsLook()) ticking.append(clock);
    for (const QPointer<AmbientClock>& clock : std::as_const(ticking))
      if (clock && clocks_.contains(clock.data()) && clock->lookAt(clock->elapsedMs()) != clock->lookAt(clock->lastTickMs_))
        clock->tickNow();
    return;
  }
  ride();
}

void AmbientBeat::ride() {
  QList<QPointer<AmbientClock>> ticking;
  for (AmbientClock* clock : std::as_const(clocks_))
    if (riding(clock)) ticking.append(clock);
  const qint64 frameIn = std::max<qint64>(nextFrameByMs_ - since_.elapsed(), 0);
  // Should the promised frame not come, the beat wakes a little after it was due.
  qint64 wakeIn = frameIn + kMissedFrameMs;
  for (const QPointer<AmbientClock>& clock : std::as_const(ticking)) {
    if (!clock || !clocks_.contains(clock.data())) continue;
    const qint64 now = clock->elapsedMs();
    if (clock->lookAt(now) != clock->lookAt(clock->lastTickMs_)) clock->tickNow();
    if (!clock || !clocks_.contains(clock.data())) continue;  // its tick may end it
    // Its next change before the frame, and whether another follows it there.
    const double shown = clock->lookAt(now);
    qint64 first = -1;
    bool second = false;
    for (qint64 ahead = kLookStepMs; ahead < frameIn + kLookStepMs && !second; ahead += kLookStepMs) {
      const qint64 at = std::min(ahead, frameIn);
      const double look = clock->lookAt(now + at);
      if (first < 0) {
        if (look != shown) first = at;
      } else {
        second = look != clock->lookAt(now + first);
      }
    }
    // It waits for the frame only if the frame shows it within the clock's interval, and shows it alone.
    if (first >= 0 && (second || frameIn - first > clock->intervalMs())) wakeIn = std::min(wakeIn, first);
  }
  wake_.start(int(std::max<qint64>(wakeIn, 1)));
}

}  // namespace korvel
