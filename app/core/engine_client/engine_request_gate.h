#pragma once

// Who may hand a file to the engine now. Files go side by side, except a
// file under suspicion (one that was in flight when the engine went down):
// it goes alone, once the files before it are answered, and the files that
// come after it wait until it is answered. So when the engine goes down
// during a lone file, that file is the one that brought it down.
//
// Requests are let in first come, first served. Lives on one thread (the
// engine client's); `enter`'s future finishes there.

#include <QFuture>
#include <QPromise>

#include <deque>
#include <memory>

namespace korvel {

class EngineRequestGate {
 public:
  // Finishes when the request may go; every admitted request calls `leave`
  // with the same `alone` once it is answered.
  QFuture<void> enter(bool alone);
  void leave(bool alone);
  // Lets every waiting request in at once, as when the client goes away (it
  // then refuses them itself).
  void openAll();

  int sideBySide() const { return sideBySide_; }
  bool aloneInside() const { return aloneInside_; }
  int waiting() const { return int(waiting_.size()); }

 private:
  struct Waiter {
    bool alone = false;
    std::shared_ptr<QPromise<void>> promise;
  };
  void admit();

  std::deque<Waiter> waiting_;
  int sideBySide_ = 0;
  bool aloneInside_ = false;
};

}  // namespace korvel
