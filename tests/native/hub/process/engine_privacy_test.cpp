/*
 * Runs the engine binary and checks what it leaves on disk: file modes, the refusal of databases
 * owned by someone else, and the absence of folders after a refused start or request. Each
 * EngineProcess has its own folder, so nothing carries over from one test to the next. A test
 * either lets the engine run to its exit and reads its error text, or starts it and sends requests
 * over the socket. The helpers then look at the result from outside, through stat and a separate
 * SQLite connection.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine_process_fixture.h"

namespace hub_test {
namespace {

unsigned mode_of(const std::filesystem::path& path) {
  struct stat info {};
  // A failed stat gives 01000, a bit that the 0777 mask cuts off, so a missing file cannot match
  // an expected mode such as 0600.
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 01000;
}

void sql(const std::filesystem::path& db, const char* statement) {
  sqlite3* handle = nullptr;
  // A failed ASSERT returns from this helper only; the calling test records the failure and goes
  // on.
  ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(handle, statement, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(handle);
}

// Every failure gives -1, so a missing database or table cannot pass for an empty one, which gives
// 0.
int row_count(const std::filesystem::path& db, const std::string& table) {
  sqlite3* handle = nullptr;
  int count = -1;
  // Read-only, so that the check cannot create the database it wants to look at.
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(handle, 5000);  // the engine's maintenance may be writing
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(handle, ("SELECT COUNT(*) FROM " + table).c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      count = sqlite3_column_int(stmt, 0);
    }
    // Finalizing comes before closing: sqlite3_close refuses a connection that still has an open
    // statement. After a failed prepare stmt is null, and finalizing null does nothing.
    sqlite3_finalize(stmt);
  }
  // SQLite normally hands back a handle even when the open fails, so the close stands outside the
  // if.
  sqlite3_close(handle);
  return count;
}

TEST(EnginePrivacyTest, AnEmptyTokenIsRefusedLikeAMissingOne) {
  EngineProcess engine;
  auto env = engine.default_env();
  env["BRAIN_TOKEN"] = "";
  std::string err;
  EXPECT_EQ(engine.run_to_exit(env, err), 1);
  EXPECT_EQ(err, "Error: BRAIN_TOKEN is required for secure engine IPC\n\nCaused by:\n    environment variable is empty\n");
  // default_env puts the database folder and the socket folder below dir(), so the absence of both
  // shows that the refusal came before either was made.
  EXPECT_FALSE(std::filesystem::exists(engine.dir() / "db"));
  EXPECT_FALSE(std::filesystem::exists(engine.dir() / "run"));
}

// Without database variables the databases go to the user's private data
// folder: new folders 0700, databases 0600, and SQLite's companion files
// take the database's mode.
TEST(EnginePrivacyTest, ADefaultStartKeepsItsDatabasesPrivate) {
  EngineProcess engine;
  auto env = engine.default_env();
  env.erase("KORVEL_ENGINE_DB");
  // Neither "home" nor "data" exists yet, so the engine has to create the whole chain, and the
  // mode of each level is checked below.
  const auto data = engine.dir() / "home" / "data";
  env["XDG_DATA_HOME"] = data.string();
  ASSERT_TRUE(engine.start(env));
  const auto folder = data / "Korvel";
  EXPECT_EQ(mode_of(engine.dir() / "home"), 0700u);
  EXPECT_EQ(mode_of(data), 0700u);
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(folder / "korvel-hub-engine.sqlite"), 0600u);
  EXPECT_EQ(mode_of(folder / "telemetry.sqlite"), 0600u);
  EXPECT_FALSE(std::filesystem::exists(engine.dir() / "korvel-hub-engine.sqlite")) << "not in the temporary folder";
  // The first engine must be gone before the file is changed, so that the second start is the one
  // that has to tighten the mode.
  engine.stop();

  // A database left readable by others (and switched to WAL) is tightened,
  // and its WAL files are born private.
  const auto db = folder / "korvel-hub-engine.sqlite";
  ::chmod(db.c_str(), 0644);
  // SQLite stores the WAL mode in the database file itself, so the next engine opens it in that
  // mode without being told.
  sql(db, "PRAGMA journal_mode=WAL");
  ASSERT_TRUE(engine.start(env));
  std::ofstream(engine.dir() / "note.txt") << "private words";
  const nlohmann::json body = {{"requestId", "r"}, {"fileId", "f"}, {"path", (engine.dir() / "note.txt").string()}};
  const auto r = engine.send(build_request("POST", "/v1/extract", kTokenJson, body.dump()));
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(mode_of(db), 0600u);
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::filesystem::path companion = db.string() + suffix;
    // SQLite can remove these files when the last connection closes, so only those present are
    // checked.
    if (std::filesystem::exists(companion)) {
      EXPECT_EQ(mode_of(companion), 0600u) << suffix;
    }
  }
}

// A database file (or its WAL) that another user created first is refused:
// at start, and for a request once the engine runs.
TEST(EnginePrivacyTest, ADatabaseFileOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  constexpr uid_t kOther = 65534;
  // In the second round only the WAL file is there, with no main database, so the owner of the
  // companion file has to be checked in its own right.
  for (const char* taken : {"engine.sqlite", "engine.sqlite-wal"}) {
    SCOPED_TRACE(taken);
    EngineProcess engine;
    auto env = engine.default_env();
    const auto shared = engine.dir() / "shared";
    std::filesystem::create_directories(shared);
    env["KORVEL_ENGINE_DB"] = (shared / "engine.sqlite").string();
    std::ofstream(shared / taken) << "";
    // The engine runs as root here too and the file is open to everyone, so the refusal has to
    // come from comparing owners, not from a failed open.
    ASSERT_EQ(::chown((shared / taken).c_str(), kOther, kOther), 0);
    ::chmod((shared / taken).c_str(), 0666);
    std::string err;
    EXPECT_EQ(engine.run_to_exit(env, err), 1);
    EXPECT_EQ(err, "Error: database file is owned by another user: " + (shared / taken).string() + "\n");
  }

  EngineProcess engine;
  ASSERT_TRUE(engine.start(engine.default_env()));
  const auto db = engine.dir() / "db" / "engine.sqlite";
  // The owner changes after a good start, so this time the refusal has to come with the request: a
  // 500 with the reason, and not an exit.
  ASSERT_EQ(::chown(db.c_str(), kOther, kOther), 0);
  const auto r = engine.send(build_request("GET", "/api/insights/synthesis", {{"Brain_Token", kToken}}));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
  EXPECT_EQ(r->body, R"({"error":"database file is owned by another user: )" + db.string() + R"("})");
}

// A NUL byte would cut a path short at the system call: every path a
// request carries is refused with it, before any file is touched.
TEST(EnginePrivacyTest, PathsWithANulByteAreRefusedBeforeAnyFileIsTouched) {
  EngineProcess engine;
  ASSERT_TRUE(engine.start(engine.default_env()));
  const std::string dir = engine.dir().string();
  std::ofstream(engine.dir() / "evil.exe") << "MZ";
  std::ofstream(engine.dir() / "abc.txt") << "plain";
  const std::string refusal = R"x({"error":"Invalid argument (os error 22)"})x";
  // The NUL is added as a counted string, since a plain C string would end at it. The JSON cases
  // carry it in escaped form, the GET case as %00.
  const auto nul = [](const std::string& before, const std::string& after) { return before + std::string(1, '\0') + after; };
  const struct {
    const char* what;
    std::string method, target, body;
  } cases[] = {
      {"recognize", "GET", "/v1/recognize?path=" + dir + "/evil.exe%00.txt", ""},
      {"extract", "POST", "/v1/extract",
       nlohmann::json({{"requestId", "r"}, {"fileId", "f"}, {"path", nul(dir + "/abc.txt", ".pdf")}}).dump()},
      {"ingest", "POST", "/api/ingest", nlohmann::json({{"file_path", nul(dir + "/evil.exe", ".txt")}}).dump()},
      {"cold storage source", "POST", "/v1/cold-storage",
       nlohmann::json({{"sourceDir", nul(dir, "/x")}, {"archivePath", dir + "/out/a.zip"}}).dump()},
      {"cold storage archive", "POST", "/v1/cold-storage",
       nlohmann::json({{"sourceDir", dir}, {"archivePath", nul(dir + "/made/a.zip", "/b.zip")}}).dump()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = engine.send(c.method == "GET" ? build_request("GET", c.target, {{"Brain_Token", kToken}})
                                                 : build_request("POST", c.target, kTokenJson, c.body));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << "the caller's mistake";
    EXPECT_EQ(r->body, refusal);
  }
  // Cut at the NUL, the last case's archive path would read made/a.zip, and creating its parent
  // would leave this folder behind.
  EXPECT_FALSE(std::filesystem::exists(engine.dir() / "made")) << "no folder at the cut path";
  EXPECT_FALSE(std::filesystem::exists(engine.dir() / "out"));
  for (const char* table : {"embeddings", "error_logs"}) {
    EXPECT_EQ(row_count(engine.dir() / "db" / "engine.sqlite", table), 0) << table;
  }
}

}  // namespace
}  // namespace hub_test
