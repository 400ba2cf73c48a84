#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace hub {

// A failure of the database layer, carrying SQLite's own error text.
class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One SQLite connection, opened for a single operation and closed with it:
// read-write, created when missing (private to the user, 0600), URI names
// accepted, one thread at a time, extended result codes, 5000 ms busy
// time-out and no pragmas. A database file of another user is refused.
class DbConnection {
 public:
  explicit DbConnection(const std::filesystem::path& path);
  ~DbConnection();
  DbConnection(const DbConnection&) = delete;
  DbConnection& operator=(const DbConnection&) = delete;

  sqlite3* handle() const { return db_; }
  // Runs a batch of statements; stops at the first failing one.
  void exec(const std::string& sql);
  std::string last_error() const;

 private:
  sqlite3* db_ = nullptr;
};

// Creates the engine database's tables when missing.
void initialize_database(const std::filesystem::path& path);
// Creates the telemetry database's table when missing.
void initialize_telemetry_database(const std::filesystem::path& path);

// Whole seconds since 1970; 0 when the clock is set before that.
std::uint64_t now_seconds();

}  // namespace hub
