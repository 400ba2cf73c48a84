/*
 * Keeps one process-wide fault function behind a mutex and asks it for an error code on request,
 * answering 0 when none is set.
 */
#include "core/platform/file_write_faults.h"

#include <QMutex>

namespace korvel {
namespace {

QMutex& faultMutex() {
  static QMutex mutex;
  return mutex;
}

std::function<int(const QString&)>& currentFault() {
  static std::function<int(const QString&)> fault;
  return fault;
}

}  // namespace

void setFileWriteFault(std::function<int(const QString& folder)> fault) {
  QMutexLocker lock(&faultMutex());
  currentFault() = std::move(fault);
}

int fileWriteFault(const QString& folder) {
  std::function<int(const QString&)> fault;
  {
    // Copied under the lock and called outside it, so a fault function that calls
    // setFileWriteFault itself does not deadlock on the non-recursive mutex.
    QMutexLocker lock(&faultMutex());
    fault = currentFault();
  }
  return fault ? fault(folder) : 0;
}

}  // namespace korvel
