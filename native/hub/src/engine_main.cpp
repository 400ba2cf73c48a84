#include "engine_main.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/app_state.h"
#include "core/engine_config.h"
#include "core/engine_database.h"
#include "core/os_error.h"
#include "core/private_files.h"
#include "maintenance/maintenance.h"
#include "routes/route_table.h"
#include "server/engine_server.h"
#include "server/socket_claim.h"

namespace hub {
namespace {

int fail(const StartupError& error) {
  const std::string report = error.report() + "\n";
  std::fputs(report.c_str(), stderr);
  return 1;
}

// Creates the missing parent directories of `file`, private to the user.
bool create_parent(const std::filesystem::path& file, StartupError& error) {
  const auto parent = file.parent_path();
  if (parent.empty()) return true;
  if (const std::error_code ec = create_private_directories(parent)) {
    error = {"creating " + parent.string(), os_error_message(ec.value())};
    return false;
  }
  return true;
}

}  // namespace

int engine_main() {
  // Databases, their journals, the socket and every folder the engine makes
  // are the user's alone.
  make_created_files_private();
  StartupError error;
  auto config = read_engine_config(error);
  if (!config) return fail(error);

  if (!create_parent(config->engine_db_path, error)) return fail(error);
  if (!create_parent(config->telemetry_db_path, error)) return fail(error);
  try {
    initialize_database(config->engine_db_path);
    initialize_telemetry_database(config->telemetry_db_path);
  } catch (const std::exception& db_error) {
    return fail({db_error.what(), std::nullopt});
  }

  AppState state;
  state.engine_db_path = config->engine_db_path;
  state.telemetry_db_path = config->telemetry_db_path;
  state.brain_token = config->brain_token;
  spawn_maintenance(state);

  EngineServer server(build_engine_router(state), state);
  try {
    if (config->socket_path) {
      server.listen_unix(*config->socket_path);
    } else {
      server.listen_tcp(config->port);
      // Asked for explicitly; said once, since every local user can reach
      // the port and only the token stands in the way.
      const std::string notice = "korvel-hub-engine: listening on 127.0.0.1:" + std::to_string(server.tcp_port()) +
                                 " over TCP, reachable by every local user\n";
      std::fputs(notice.c_str(), stderr);
    }
  } catch (const SocketInUseError& in_use) {
    return fail({in_use.what(), std::nullopt});
  } catch (const SocketPathTakenError& taken) {
    return fail({taken.what(), std::nullopt});
  } catch (const std::system_error& listen_error) {
    return fail({os_error_message(listen_error.code().value()), std::nullopt});
  }
  server.run();
  return fail({"serving ended unexpectedly", std::nullopt});
}

}  // namespace hub
