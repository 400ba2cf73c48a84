#pragma once

// The whole erasure of the settings' erase panel. First the engine client's
// wipe (`memoryWipe()`): the engine halted, the chosen stores of the engine,
// the library and the supervisor store deleted and scrubbed from their files,
// the engine booted again. Then what the application itself keeps of the
// chosen stores:
//  - "Clear Clipboard History & Files": the copies waiting for a writable
//    library (dropped first, in memory and in the private temporary folder,
//    with their pictures), the undo history (which could bring an erased
//    clip back), the fingerprints of copied texts, the site icons and logos
//    fetched for links, the records of unfinished imports and the damaged
//    copies of the library set aside earlier;
//  - "Clear Telemetry & Learning Memory": every learning memory, in memory
//    and in the preference file (telemetry events, feedback, outcome and
//    inertia memories, the profile, the session memory, the snoozes), a
//    damaged preference file set aside at a start (it holds the memories of
//    its day), and the fingerprints of copied texts.
// What no box names stays: briefs (with the text of the clips placed in
// them), folders, notebooks and the settings. Every part is tried whatever
// became of the others; the failures are told together at the end.

#include <QFuture>
#include <QString>

#include "core/engine_client/gravelock_engine_client.h"

namespace korvel {

class ProviderContainer;

// What stays after any erase, as the panel says it.
QString erasePanelKeptText();

// Runs on the UI thread.
QFuture<void> eraseSelectedMemory(ProviderContainer& container, WipeChoices choices);

}  // namespace korvel
