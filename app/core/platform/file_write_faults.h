#pragma once

// Failures of the disk put in the way of the writes the application makes
// of its own files (the clipboard's pictures), for tests: a full disk or a
// folder that cannot be written is hard to come by on a test machine, and a
// test runner is not always allowed to mount a small file system. In the
// application nothing is ever set, and every write goes ahead.

#include <QString>

#include <functional>

namespace korvel {

// The error (an errno value: ENOSPC for a full disk, EROFS, EACCES) that a
// write into `folder` fails with, or 0 to let it go ahead. Any thread;
// empty clears it.
void setFileWriteFault(std::function<int(const QString& folder)> fault);

// The error set for writing into `folder`, or 0.
int fileWriteFault(const QString& folder);

}  // namespace korvel
