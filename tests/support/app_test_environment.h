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

template <class T>
T awaitFuture(QFuture<T> future, int timeoutMs = 20000);

}  // namespace korvel::test

#include "support/app_test_environment_inl.h"
