#pragma once

#include <QFuture>
#include <QString>
#include <QTemporaryDir>

namespace korvel::test {

// Points HOME, the XDG folders and TMPDIR at a fresh temporary folder for the
// lifetime of the object, so tests never touch the user's real data.
class IsolatedEnvironment {
 public:
  IsolatedEnvironment();
  ~IsolatedEnvironment();
  IsolatedEnvironment(const IsolatedEnvironment&) = delete;
  IsolatedEnvironment& operator=(const IsolatedEnvironment&) = delete;

  QString root() const { return dir_.path(); }

 private:
  QTemporaryDir dir_;
  QByteArray saved_[7];
};

// Waits (processing events) until `done` returns true or `timeoutMs` passes.
template <class Pred>
bool waitUntil(Pred done, int timeoutMs = 5000);

// Runs what is queued for this thread (posted events, the continuations of
// finished futures, timers that are due, deferred deletes) until passes in a
// row find nothing left and the shared thread pool idle, however long a busy
// machine takes: a check that something did not happen then comes after
// whatever was already on its way, rather than after a fixed wait it may
// outlast. (The database thread is not looked at: run a statement on it
// first.) False when work kept coming for `timeoutMs`.
bool drainEvents(int timeoutMs = 10000);

template <class T>
T awaitFuture(QFuture<T> future, int timeoutMs = 20000);

// The earliest a timer of `ms` may be seen to fire: a coarse timer (QTimer's
// default) may come up to 5 % early, and its own clock and a test's round
// apart, so a tenth is allowed. A check that something waits for a timer
// measures the time to it against this.
constexpr qint64 earliestTimeout(qint64 ms) { return ms - ms / 10; }

}  // namespace korvel::test

#include "support/app_test_environment_inl.h"
