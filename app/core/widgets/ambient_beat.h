#pragma once

// The one timer behind every running `AmbientClock` of the application: the
// eye in the toolbar, a glow, the nudge cards' pulses and the graph's sway
// all tick on the same beat, so a view with several of them wakes the
// application once a beat instead of once for each, and the widgets they
// repaint go to the screen in one frame. The beat runs at the shortest
// interval among the running clocks and stops when none runs (all held out
// of sight, stopped, or the application in the background); a clock with a
// longer interval skips the beats that come before its own interval is up.
//
// A view that repaints anyway at a steady pace (the keyword map) lends its
// frames: a clock that tells its look (`AmbientClock::setLook`) then ticks
// with those frames instead of on the beat, and its widget goes to the
// screen in the same frame as the view. A change of its look waits for the
// next frame when that frame comes within the clock's interval of the change
// and before the look changes again; otherwise the beat wakes for it as it
// comes. So a change is never shown later than on a beat of its own, and
// none is passed over.

#include <QElapsedTimer>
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

  // Called by a view as it asks for a frame: it asks for the next one
  // within `nextWithinMs`. Until a frame comes later than that, the clocks
  // that tell their look ride on the frames.
  void frame(int nextWithinMs);
  bool ridesFrames() const { return nextFrameByMs_ >= 0; }
  // How many times the beat woke for a clock riding the frames (a change
  // that could not wait for the next frame, or a frame that did not come).
  qint64 frameWakes() const { return frameWakes_; }

  // A frame promised this much later than due is taken as not coming.
  static constexpr int kMissedFrameMs = 15;
  // How finely a riding clock's look is looked ahead for its next changes.
  static constexpr int kLookStepMs = 4;

 private:
  explicit AmbientBeat(QObject* parent);
  void beat();
  // The timer at the shortest interval of the clocks that keep the beat, or stopped.
  void retime();
  bool riding(const AmbientClock* clock) const;
  // Ticks each riding clock whose look changed, then sets the wake-up for
  // the first change that cannot wait for the promised frame.
  void ride();
  void wake();

  QTimer timer_;
  QTimer wake_;
  QElapsedTimer since_;
  qint64 nextFrameByMs_ = -1;  // on `since_`; -1: no frames to ride
  QList<AmbientClock*> clocks_;
  qint64 beats_ = 0;
  qint64 frameWakes_ = 0;
};

}  // namespace korvel
