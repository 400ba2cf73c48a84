#pragma once

// Writes that wait for a pause or a timer (the map settings' delayed save,
// debounced brief edits) and the preference file's queued writes, done now:
// what a relaunch runs before the new copy reads the same stores. A subsystem
// holding such writes registers its flush at load.

#include <QFuture>

#include <functional>

namespace korvel {

class ProviderContainer;

using PendingWriteFlush = std::function<QFuture<void>(ProviderContainer&)>;

void registerPendingWriteFlush(PendingWriteFlush flush);

// Runs every registered flush and the map settings' pending save, then waits
// for the preference file and for the database thread's queued work. Fails
// with the first failing write.
QFuture<void> flushPendingWrites(ProviderContainer& container);

}  // namespace korvel
