#include "core/engine_config.h"

#include <cstdlib>

#include "core/private_files.h"
#include "core/text_utils.h"

namespace hub {

std::string StartupError::report() const {
  std::string text = "Error: " + message;
  if (cause) text += "\n\nCaused by:\n    " + *cause;
  return text;
}

std::optional<std::string> read_env(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

std::optional<std::uint16_t> parse_engine_port(const std::optional<std::string>& value) {
  if (!value) return kDefaultEnginePort;
  std::string_view digits = *value;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint32_t port = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + static_cast<std::uint32_t>(c - '0');
    if (port > 65535) return std::nullopt;
  }
  // Port 0 would have the system pick one that no client knows.
  if (port == 0) return std::nullopt;
  return static_cast<std::uint16_t>(port);
}

std::filesystem::path system_temp_dir() {
  if (auto tmp = read_env("TMPDIR")) return *tmp;
  return "/tmp";
}

std::filesystem::path sibling_db_path(const std::filesystem::path& path, const std::string& name) {
  // The file-system root and the empty path have no parent of their own: the
  // private data folder stands in (the shared temporary folder only when no
  // home is known at all).
  if (path.empty() || path == path.root_path()) return private_data_dir().value_or(system_temp_dir()) / name;
  return path.parent_path() / name;
}

std::optional<EngineConfig> read_engine_config(StartupError& error) {
  EngineConfig config;
  auto token = read_env("BRAIN_TOKEN");
  if (!token || token->empty()) {
    // An empty token would let an empty header in: refused like a missing one.
    const char* raw = std::getenv("BRAIN_TOKEN");
    error = {"BRAIN_TOKEN is required for secure engine IPC",
             !raw ? "environment variable not found"
                  : *raw ? "environment variable was not valid unicode" : "environment variable is empty"};
    return std::nullopt;
  }
  if (const std::size_t length = utf8_char_count(*token); length < kMinTokenLength) {
    error = {"BRAIN_TOKEN is too short for secure engine IPC",
             "it holds " + std::to_string(length) + (length == 1 ? " character" : " characters") + "; at least " +
                 std::to_string(kMinTokenLength) + " are required"};
    return std::nullopt;
  }
  config.brain_token = *token;
  if (auto socket = read_env("SOCKET_PATH")) {
    if (socket->empty()) {
      // An empty path binds an abstract socket, which has no file and so no
      // permissions: every local user could reach it.
      error = {"SOCKET_PATH is empty",
               "an empty path would bind an abstract socket that every local user can reach; set it to the "
               "socket file to listen on"};
      return std::nullopt;
    }
    config.socket_path = *socket;
  } else if (read_env(kTcpOptInVariable) != "1") {
    error = {"SOCKET_PATH is required for secure engine IPC",
             std::string("set SOCKET_PATH to the socket to listen on, or ") + kTcpOptInVariable +
                 "=1 to listen on 127.0.0.1, which every local user can reach"};
    return std::nullopt;
  }
  if (!config.socket_path) {
    // Only a listener on TCP uses the port: a wrong one is told, never
    // swapped for the default, which may be another program's.
    const char* raw = std::getenv("KORVEL_ENGINE_PORT");
    const std::optional<std::uint16_t> port =
        raw && !is_valid_utf8(raw) ? std::nullopt : parse_engine_port(read_env("KORVEL_ENGINE_PORT"));
    if (!port) {
      error = {"KORVEL_ENGINE_PORT is not a port number",
               is_valid_utf8(raw) ? "'" + std::string(raw) + "' is not a decimal number from 1 to 65535"
                                  : std::string("environment variable was not valid unicode")};
      return std::nullopt;
    }
    config.port = *port;
  }
  if (auto db = read_env("KORVEL_ENGINE_DB")) {
    config.engine_db_path = *db;
  } else if (auto dir = private_data_dir()) {
    // Private by default: never the shared temporary folder, where another
    // user could create the file first.
    config.engine_db_path = *dir / "korvel-hub-engine.sqlite";
  } else {
    error = {"no private folder for the engine database", "neither XDG_DATA_HOME nor HOME is set"};
    return std::nullopt;
  }
  if (auto telemetry = read_env("KORVEL_TELEMETRY_DB")) {
    config.telemetry_db_path = *telemetry;
  } else {
    config.telemetry_db_path = sibling_db_path(config.engine_db_path, "telemetry.sqlite");
  }
  return config;
}

}  // namespace hub
