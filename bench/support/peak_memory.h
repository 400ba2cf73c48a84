#pragma once

// The peak memory a step adds to the benchmark's process, read from
// /proc/self/status: set the peak back before the step, read the rise after.

#include <QByteArray>
#include <QFile>
#include <QList>

#include <malloc.h>

namespace korvel::bench {

inline qint64 statusKiB(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLongLong();
  return 0;
}

// Starts a measurement: the process's peak is set back to what it holds now.
inline qint64 startPeak() {
  malloc_trim(0);  // memory freed earlier leaves the resident set, so reuse shows as a rise
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
  return statusKiB("VmRSS:");
}

// How far the peak rose above `start`, in MiB.
inline double peakRiseMiB(qint64 start) { return double(statusKiB("VmHWM:") - start) / 1024.0; }

}  // namespace korvel::bench
