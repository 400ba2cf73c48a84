#pragma once

// The real program `korvel` started by a benchmark: a private home of its own
// (HOME and the XDG folders in a temporary folder, an optional clip library,
// preferences past the first run), and what it holds in memory.

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "clip_library.h"

namespace korvel::bench {

// Points the application's folders at a private place with `clips` clips
// (in `themes` themes, if any).
inline void prepareHome(QTemporaryDir& home, int clips, int themes = 0) {
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"}) {
    const QString dir = home.path() + "/" + name;
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  QDir().mkpath(home.path() + "/XDG_DATA_HOME/Korvel");
  QDir().mkpath(home.path() + "/XDG_CONFIG_HOME/Korvel");
  if (clips > 0) QFile::copy(clipLibrary(clips, themes), home.path() + "/XDG_DATA_HOME/Korvel/korvel_event_log.sqlite");
  QFile prefs(home.path() + "/XDG_CONFIG_HOME/Korvel/preferences.json");
  prefs.open(QIODevice::WriteOnly);
  prefs.write(R"({"korvel_first_run_boot": false, "korvel_onboarding_completed": true})");
}

inline QProcessEnvironment environmentFor(const QTemporaryDir& home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"})
    env.insert(name, home.path() + "/" + name);
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.remove("DBUS_SESSION_BUS_ADDRESS");  // no tray or portal of another session
  return env;
}

// Kilobytes of a field of /proc/<pid>/smaps_rollup.
inline qint64 rollupKb(const QByteArray& rollup, const QByteArray& field) {
  qint64 total = 0;
  for (const QByteArray& line : rollup.split('\n'))
    if (line.startsWith(field + ':')) total += line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
  return total;
}

inline QByteArray smapsRollup(qint64 pid) {
  QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
  return rollup.open(QIODevice::ReadOnly) ? rollup.readAll() : QByteArray();
}

}  // namespace korvel::bench
