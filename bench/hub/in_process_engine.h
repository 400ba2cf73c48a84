#pragma once
// An engine served in-process on a private socket with its default server
// options, for the benchmarks that talk to it as a client does.

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/engine_database.h"
#include "routes/route_table.h"
#include "server/engine_server.h"

struct InProcessEngine {
  explicit InProcessEngine(const std::string& name) {
    std::string pattern = "/tmp/korvel-" + name + "-XXXXXX";
    dir = ::mkdtemp(pattern.data());
    state.brain_token = "T";
    state.engine_db_path = dir / "engine.sqlite";
    state.telemetry_db_path = dir / "telemetry.sqlite";
    hub::initialize_database(state.engine_db_path);
    hub::initialize_telemetry_database(state.telemetry_db_path);
    socket = (dir / "engine.sock").string();
    server = std::make_unique<hub::EngineServer>(hub::build_engine_router(state), state);
    server->listen_unix(socket);
    server->start();
  }
  ~InProcessEngine() {
    server.reset();
    std::filesystem::remove_all(dir);
  }

  std::filesystem::path dir;
  hub::AppState state;
  std::string socket;
  std::unique_ptr<hub::EngineServer> server;
};
