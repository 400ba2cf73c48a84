#pragma once

// The host's claim on the library folder, taken right after the single-instance
// check and before any database or engine work: a second copy that reaches the
// same library through another runtime folder says so and leaves.

namespace korvel {
class DataFolderLock;
}

namespace korvel::host {

// True when this copy now owns the library folder (or the lock file cannot be
// made at all: the library then reports its own trouble). False when another
// copy owns it: the user has been told, on standard error and, where windows
// can be shown, in a message box.
bool claimDataFolder(DataFolderLock& lock);

}  // namespace korvel::host
