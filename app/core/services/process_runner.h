#pragma once

// Runs an outside program with an argument vector (never a shell) and a time
// limit, without blocking the calling thread. Past the limit the program gets
// SIGTERM, and SIGKILL 150 ms later when it still runs.

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>

namespace korvel {

struct ProcessOutcome {
  int exitCode = 0;
  QString standardOutput;
  QString standardError;
};

// Finishes with the exit code and both outputs decoded as strict UTF-8; fails
// when the program cannot start, its output is not UTF-8, it crashes, or the
// limit passes (`TimeoutError`). `context` is a QObject of the calling thread.
QFuture<ProcessOutcome> runProcessWithTimeout(const QString& program, const QStringList& arguments,
                                              std::chrono::milliseconds limit, QObject* context);

}  // namespace korvel
