#include "core/engine_config.h"

#include <cstdlib>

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

std::uint16_t parse_engine_port(const std::optional<std::string>& value) {
  if (!value) return kDefaultEnginePort;
  std::string_view digits = *value;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return kDefaultEnginePort;
  std::uint32_t port = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return kDefaultEnginePort;
    port = port * 10 + static_cast<std::uint32_t>(c - '0');
    if (port > 65535) return kDefaultEnginePort;
  }
  return static_cast<std::uint16_t>(port);
}

std::filesystem::path system_temp_dir() {
  if (auto tmp = read_env("TMPDIR")) return *tmp;
  return "/tmp";
}

std::filesystem::path sibling_db_path(const std::filesystem::path& path, const std::string& name) {
  // The file-system root and the empty path have no parent of their own.
  if (path.empty() || path == path.root_path()) return system_temp_dir() / name;
  return path.parent_path() / name;
}

std::optional<EngineConfig> read_engine_config(StartupError& error) {
  EngineConfig config;
  config.port = parse_engine_port(read_env("KORVEL_ENGINE_PORT"));
  auto token = read_env("BRAIN_TOKEN");
  if (!token) {
    const bool present = std::getenv("BRAIN_TOKEN") != nullptr;
    error = {"BRAIN_TOKEN is required for secure engine IPC",
             present ? "environment variable was not valid unicode" : "environment variable not found"};
    return std::nullopt;
  }
  config.brain_token = *token;
  if (auto socket = read_env("SOCKET_PATH")) config.socket_path = *socket;
  if (auto db = read_env("KORVEL_ENGINE_DB")) {
    config.engine_db_path = *db;
  } else {
    config.engine_db_path = system_temp_dir() / "korvel-hub-engine.sqlite";
  }
  if (auto telemetry = read_env("KORVEL_TELEMETRY_DB")) {
    config.telemetry_db_path = *telemetry;
  } else {
    config.telemetry_db_path = sibling_db_path(config.engine_db_path, "telemetry.sqlite");
  }
  return config;
}

}  // namespace hub
