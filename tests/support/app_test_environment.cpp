#include "support/app_test_environment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <QThreadPool>

namespace korvel::test {
namespace {
const char* const kVariables[7] = {"HOME",          "XDG_DATA_HOME",   "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                   "XDG_RUNTIME_DIR", "XDG_STATE_HOME", "TMPDIR"};
}

IsolatedEnvironment::IsolatedEnvironment() {
  for (int i = 0; i < 7; ++i) saved_[i] = qgetenv(kVariables[i]);
  const QString base = dir_.path();
  const QString runtime = base + "/runtime";
  QDir().mkpath(base + "/home");
  QDir().mkpath(runtime);
  QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("HOME", (base + "/home").toUtf8());
  qputenv("XDG_DATA_HOME", (base + "/data").toUtf8());
  qputenv("XDG_CONFIG_HOME", (base + "/config").toUtf8());
  qputenv("XDG_CACHE_HOME", (base + "/cache").toUtf8());
  qputenv("XDG_STATE_HOME", (base + "/state").toUtf8());
  qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
  qputenv("TMPDIR", (base + "/tmp").toUtf8());
  QDir().mkpath(base + "/tmp");
}

IsolatedEnvironment::~IsolatedEnvironment() {
  for (int i = 0; i < 7; ++i) {
    if (saved_[i].isNull())
      qunsetenv(kVariables[i]);
    else
      qputenv(kVariables[i], saved_[i]);
  }
}

namespace {

// Counts the events delivered on the thread while it is installed, but for
// timer ticks and repaints: an animation brings those every frame, and what
// a tick sets off is either done in its pass or posted for the next one.
class EventCounter : public QObject {
 public:
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::Timer && type != QEvent::UpdateRequest && type != QEvent::Paint) ++count;
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

bool drainEvents(int timeoutMs) {
  EventCounter counter;
  QCoreApplication::instance()->installEventFilter(&counter);
  const QDeadlineTimer deadline(timeoutMs);
  bool drained = true;
  // A pass can post work for the next one: only quiet passes in a row end it.
  for (int quiet = 0; quiet < 3;) {
    if (deadline.hasExpired()) {
      drained = false;
      break;
    }
    counter.count = 0;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // As a wait in a test does: what was let go with deleteLater goes too.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Work still running on the shared thread pool answers on this thread later.
    const bool poolBusy = QThreadPool::globalInstance()->activeThreadCount() > 0;
    if (poolBusy) QThread::msleep(1);
    quiet = counter.count == 0 && !poolBusy ? quiet + 1 : 0;
  }
  QCoreApplication::instance()->removeEventFilter(&counter);
  return drained;
}

}  // namespace korvel::test
