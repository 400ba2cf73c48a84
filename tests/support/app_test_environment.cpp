#include "support/app_test_environment.h"

#include <QDir>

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

}  // namespace korvel::test
