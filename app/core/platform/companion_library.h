#pragma once

// Parts of the application that pull in large libraries (the web engine, the
// media framework, the PDF renderer, text recognition) are built as companion
// libraries beside libApp.so and loaded on first use, so the window starts
// without them. A companion fills the application's slots for it (preview
// panes, the recogniser) from its own file-level initialisers when it loads.
// Programs that link a companion directly (tests, benchmarks) have its slots
// filled from the start, and loading it again changes nothing.

#include <QString>

#include <functional>

namespace korvel {

// Loads lib<name>.so from the folder of libApp.so, once per process; later
// calls give the first answer. `beforeLoad` runs on the first call only,
// right before the library loads. Safe from any thread. A library that
// cannot be loaded is logged once and gives false.
bool loadCompanionLibrary(const QString& name, const std::function<void()>& beforeLoad = {});

// Whether the companion `name` has been loaded by this process (tests).
bool isCompanionLibraryLoaded(const QString& name);

}  // namespace korvel
