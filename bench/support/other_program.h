#pragma once

// Another program's window with the keyboard focus, as when the user works
// elsewhere: an xmessage, focused with xdotool.

#include <QByteArray>
#include <QProcess>
#include <QString>

#include "event_loop.h"

namespace korvel::bench {

// Starts `xmessage` in `program` and gives its window the focus; false when
// xmessage or xdotool is missing or the window did not show (`program` is
// then stopped).
inline bool focusAnotherProgram(QProcess& program) {
  program.start(QStringLiteral("xmessage"), {"-geometry", "300x100+0+0", QStringLiteral("another application")});
  if (program.waitForStarted(3000)) {
    // (xmessage names no process id on its window: it is found by its class.)
    QByteArray id;
    runEventsUntil(
        [&] {
          QProcess search;
          search.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--class", "Xmessage"});
          search.waitForFinished(2000);
          id = search.readAllStandardOutput().trimmed().split('\n').value(0);
          return !id.isEmpty();
        },
        5000);
    if (!id.isEmpty() &&
        QProcess::execute(QStringLiteral("xdotool"), {"windowfocus", "--sync", QString::fromLatin1(id)}) == 0)
      return true;
  }
  program.kill();
  program.waitForFinished(3000);
  return false;
}

}  // namespace korvel::bench
