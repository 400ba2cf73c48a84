#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace hub {

inline constexpr std::uint16_t kDefaultEnginePort = 38617;
// Shorter tokens are refused: the token is the only guard of every route.
inline constexpr std::size_t kMinTokenLength = 32;
// Without SOCKET_PATH the engine listens on loopback TCP only when this
// variable is "1": any local user can reach a TCP port.
inline constexpr const char* kTcpOptInVariable = "KORVEL_ENGINE_LISTEN_TCP";

// The engine's whole configuration, read once from the environment.
struct EngineConfig {
  std::uint16_t port = kDefaultEnginePort;
  std::string brain_token;
  std::optional<std::filesystem::path> socket_path;
  std::filesystem::path engine_db_path;
  std::filesystem::path telemetry_db_path;
};

// A start-up failure: a message, optionally caused by an underlying one.
struct StartupError {
  std::string message;
  std::optional<std::string> cause;
  // "Error: message", then "\n\nCaused by:\n    cause" when there is a cause.
  std::string report() const;
};

// Reads a variable; unset or not valid UTF-8 counts as unset.
std::optional<std::string> read_env(const char* name);

// The TCP port `KORVEL_ENGINE_PORT` names: the default port when it is
// unset; an optional "+", then one or more ASCII digits, from 1 to 65535;
// none for anything else (0 too, which would bind a port the system picks and
// no client knows), which the engine refuses to start with.
std::optional<std::uint16_t> parse_engine_port(const std::optional<std::string>& value);

// TMPDIR when set, else the system's per-user temporary directory.
std::filesystem::path system_temp_dir();

// The file `name` in the directory that holds `path`.
std::filesystem::path sibling_db_path(const std::filesystem::path& path, const std::string& name);

// Steps that read the environment; fails for a missing, empty or short token,
// for an empty SOCKET_PATH, without SOCKET_PATH unless TCP was asked for,
// for a KORVEL_ENGINE_PORT that is no port when the engine is to listen on
// TCP, and when no database path is given and no private data folder is known.
std::optional<EngineConfig> read_engine_config(StartupError& error);

}  // namespace hub
