#pragma once

// The real root application started in the benchmark's own process on a
// private home, with what a benchmark of its idle cost needs: its CPU time,
// the window made active, and another program's window made active instead.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <memory>
#include <unistd.h>

#include "clip_library.h"
#include "event_loop.h"
#include "other_program.h"
#include "private_home.h"
#include "core/services/insight_services.h"
#include "core/platform/method_channel.h"
#include "core/platform/preference_store.h"
#include "core/providers/provider_container.h"
#include "features/triage/presentation/widgets/context_map/context_visualization.h"
#include "main.h"
#include "root_application.h"

namespace korvel::bench {

// User + system CPU time of a process in seconds.
inline double cpuSeconds(const QString& statPath) {
  QFile file(statPath);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  const QByteArray stat = file.readAll();
  // Fields after the command name, which is in parentheses and may hold blanks.
  const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 13) return 0;
  const double ticks = double(fields[11].toLongLong() + fields[12].toLongLong());
  return ticks / double(::sysconf(_SC_CLK_TCK));
}

inline bool hasDisplay() { return !qEnvironmentVariableIsEmpty("DISPLAY"); }

// The real application in this process, on the history view, with a library
// of `clips` clips (in `themes` themes, if any).
struct InProcessApp {
  QTemporaryDir home;
  ProviderContainer container;
  ChannelMessenger messenger;
  std::unique_ptr<KorvelApp> app;
  QWidget other;         // the window that takes the focus away when no other program can
  QProcess otherProgram;  // another program's window (xmessage), as when the user works elsewhere

  explicit InProcessApp(int clips = 10000, std::function<void(KorvelMainWindow*)> beforeEvents = {}, int themes = 0) {
    prepareHome(home, clips, themes);
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"})
      qputenv(name, (home.path() + "/" + name).toUtf8());
    PreferenceStore::resetShared();
    // As the host does before it starts the application: the review's routines read the codices it loads.
    registerInsightServices();
    app = startApplication(container, messenger, {});
    if (beforeEvents && app) beforeEvents(app->window());
    other.setWindowTitle(QStringLiteral("another application"));
    other.resize(300, 200);
  }
  ~InProcessApp() {
    if (otherProgram.state() != QProcess::NotRunning) {
      otherProgram.kill();
      otherProgram.waitForFinished(3000);
    }
    app.reset();
    container.dispose();
    PreferenceStore::resetShared();
  }
  void activateApp() { activate(app->window()); }
  // Gives `window` the focus: as asked of the window manager, else (with no
  // window manager to ask, as under a bare X server) straight from the X server.
  static bool activate(QWidget* window) {
    window->activateWindow();
    if (runEventsUntil([&] { return window->isActiveWindow(); }, 1000)) return true;
    QProcess::execute(QStringLiteral("xdotool"), {"windowfocus", "--sync", QString::number(window->winId())});
    return runEventsUntil([&] { return window->isActiveWindow(); }, 3000);
  }
  // Closes the window that took the focus away.
  void closeOther() {
    if (otherProgram.state() != QProcess::NotRunning) {
      otherProgram.kill();
      otherProgram.waitForFinished(3000);
    }
    other.hide();
  }
  // Another program's window takes the focus, so no window of this process is
  // active (a window of this process would count as a dialog of the
  // application's own, over which animations go on). Without xmessage and
  // xdotool a window of this process stands in.
  bool activateOther() {
    if (focusAnotherProgram(otherProgram) &&
        runEventsUntil([&] { return QGuiApplication::applicationState() != Qt::ApplicationActive; }, 3000))
      return true;
    otherProgram.kill();
    otherProgram.waitForFinished(3000);
    other.show();
    other.activateWindow();
    runEventsUntil([&] { return other.isActiveWindow() && !app->window()->isActiveWindow(); }, 3000);
    return false;
  }
};

// The history view's keyword map, shown with words (none: not yet).
inline ContextVisualization* shownMap(InProcessApp& run) {
  // (The map has no meta-object of its own: it is found by the name the history view gives it.)
  for (QWidget* found : run.app->window()->findChildren<QWidget*>(QStringLiteral("historyContextMap")))
    if (found->isVisible() && !static_cast<ContextVisualization*>(found)->model().words.empty())
      return static_cast<ContextVisualization*>(found);
  return nullptr;
}

}  // namespace korvel::bench
