#pragma once

// Helper processes the application starts (the engine) must never outlive
// it: each gets a parent-death signal, so even a crash or a kill of the
// application takes them down.

class QProcess;

namespace korvel {

// Arranges that the process `process` starts receives SIGTERM when the
// starting thread ends. Start it from the UI thread: the signal follows the
// thread that started the child, not the whole process.
void applyParentDeathSignal(QProcess& process);

// The part that runs in the new child between fork and exec.
void setParentDeathSignalInChild();

}  // namespace korvel
