/*
 * Gives route tests a temporary folder, two initialized SQLite databases and a router built over
 * one AppState. A test calls a route with call() or post(), which build the request by hand and
 * dispatch it without a socket, and then checks the effect on disk or through the row helpers.
 * Tests may change state_ or delete a database between calls to provoke failures.
 */
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "core/engine_database.h"
#include "http/router.h"
#include "routes/route_table.h"

namespace hub {

// The engine's routes over fresh databases in a private folder, called
// directly through the router (the frame's decoding included).
class RouteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/korvel-routes-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    state_.brain_token = "T";
    state_.engine_db_path = dir_ / "engine.sqlite";
    state_.telemetry_db_path = dir_ / "telemetry.sqlite";
    initialize_database(state_.engine_db_path);
    initialize_telemetry_database(state_.telemetry_db_path);
    // Built last, once the token and both database paths are set in state_.
    router_ = build_engine_router(state_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  HttpResponse call(const std::string& method, const std::string& target, const std::string& body = "",
                    bool token = true) {
    HttpRequest request;
    request.method = method;
    request.target = target;
    const auto question = target.find('?');
    // Without a question mark, find gives npos and substr(0, npos) keeps the whole target as the
    // path.
    request.path = target.substr(0, question);
    if (question != std::string::npos) request.query = target.substr(question + 1);
    // The value has to equal the brain_token set in SetUp. Passing false leaves the header out,
    // which is how tests ask for a 401.
    if (token) request.headers.emplace_back("Brain_Token", "T");
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = body;
    const RouteMatch match = router_.match(method, request.path);
    if (!match.route) return empty_response(match.status);
    return Router::dispatch(*match.route, request);
  }
  HttpResponse post(const std::string& target, const nlohmann::json& body, bool token = true) {
    return call("POST", target, body.dump(), token);
  }

  std::string write(const std::string& name, const std::string& bytes) {
    const auto path = dir_ / name;
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream is closed at the end of this statement, so the bytes are written out
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  // The first column of every row of a query, as text.
  std::vector<std::string> rows(const std::filesystem::path& db, const std::string& sql) {
    DbConnection connection(db);
    sqlite3_stmt* stmt = nullptr;
    std::vector<std::string> out;
    // A statement that does not prepare, for example because its table is missing, gives an empty
    // list just as a query without rows does.
    if (sqlite3_prepare_v2(connection.handle(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return out;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      const auto* text = sqlite3_column_text(stmt, 0);
      out.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
    }
    sqlite3_finalize(stmt);
    return out;
  }
  std::vector<std::string> engine_rows(const std::string& sql) { return rows(state_.engine_db_path, sql); }
  std::vector<std::string> telemetry_rows(const std::string& sql) { return rows(state_.telemetry_db_path, sql); }

  std::filesystem::path dir_;
  AppState state_;
  Router router_;
};

}  // namespace hub
