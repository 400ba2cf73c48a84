#pragma once

// The erasure the settings' erase panel runs: the engine client's wipe, which
// halts the engine, deletes the chosen stores inside the application's own
// data folder and boots the engine again. Reached through one replaceable
// function so tests can aim it at an engine of their own.

#include <QFuture>

#include <functional>

#include "core/engine_client/gravelock_engine_client.h"

namespace korvel {

class KorvelDatabase;

using MemoryWipe = std::function<QFuture<void>(WipeChoices choices, KorvelDatabase* database)>;

// The wipe of the application's engine client; tests assign their own.
MemoryWipe& memoryWipe();
void resetMemoryWipe();

}  // namespace korvel
