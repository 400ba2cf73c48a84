#pragma once

// The one timer behind every running `AmbientClock` of the application: the
// eye in the toolbar, a glow, the nudge cards' pulses and the graph's sway
// all tick on the same beat, so a view with several of them wakes the
// application once a beat instead of once for each, and the widgets they
// repaint go to the screen in one frame. The beat runs at the shortest
// interval among the running clocks and stops when none runs (all held out
// of sight, stopped, or the application in the background); a clock with a
// longer interval skips the beats that come before its own interval is up.

#include <QList>
#include <QObject>
#include <QTimer>

namespace korvel {

class AmbientClock;

class AmbientBeat : public QObject {
 public:
  // The application's beat, made on first use (it goes with the application).
  static AmbientBeat& instance();
  // The beat if there is one, without making it.
  static AmbientBeat* existing();

  // A clock starts or stops ticking on the beat.
  void join(AmbientClock* clock);
  void leave(AmbientClock* clock);

  bool isBeating() const { return timer_.isActive(); }
  // The time between beats now, in milliseconds (0 when it stands still).
  int intervalMs() const { return timer_.isActive() ? timer_.interval() : 0; }
  // How many clocks tick on it.
  int clockCount() const { return int(clocks_.size()); }
  // How many times it has beaten.
  qint64 beats() const { return beats_; }

  // Whether a clock of `clockIntervalMs`, `sinceTickMs` after its last tick,
  // ticks on a beat every `beatMs`: when its interval is up to within half a
  // beat, so it ticks on the beat nearest the moment it is due.
  static bool isDue(qint64 sinceTickMs, int clockIntervalMs, int beatMs);

 private:
  explicit AmbientBeat(QObject* parent);
  void beat();
  // The timer at the shortest interval of the clocks, or stopped.
  void retime();

  QTimer timer_;
  QList<AmbientClock*> clocks_;
  qint64 beats_ = 0;
};

}  // namespace korvel
