#pragma once

// Where the engine client finds the engine program and puts the engine's
// socket and databases.

#include <QString>

#include <optional>

namespace korvel {

inline constexpr const char* kEngineProgramName = "korvel-hub-engine";
inline constexpr const char* kEngineNotFoundMessage =
    "korvel-hub-engine binary was not found. Build native/hub first or bundle it beside the korvel executable.";
// The socket address holds at most 107 bytes of path (sun_path without its terminator).
inline constexpr int kMaxSocketPathBytes = 107;

struct EngineExecutableSearch {
  // The value of KORVEL_HUB_ENGINE, when set.
  std::optional<QString> override;
  // The folder of the running program.
  QString applicationDir;
  // The working folder; it and up to four of its ancestors are searched for a
  // development build.
  QString workingDir;
};

// The search of the running process: its environment, program folder and working folder.
EngineExecutableSearch currentExecutableSearch();

// The first existing file of: the override, the program beside the
// application, the program in a development build (`build/default/bin` or
// `build/debug/bin` below the working folder or one of its four nearest
// ancestors). Throws a `StateError` with `kEngineNotFoundMessage` otherwise.
QString resolveEngineExecutable(const EngineExecutableSearch& search);

// `<appDataDir>/korvel.sock`, or `<runtimeDir>/korvel.sock` when the first
// does not fit in a socket address. Throws a `StateError` when neither fits.
QString engineSocketPath(const QString& appDataDir, const QString& runtimeDir);

}  // namespace korvel
