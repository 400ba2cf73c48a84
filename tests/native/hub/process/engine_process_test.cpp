/*
 * Drives the engine binary end to end over its Unix socket or loopback TCP, and compares exit
 * statuses, error texts, HTTP answers and files on disk with fixed expectations. The start tests
 * build their own EngineProcess and choose its environment. The tests on RunningEngineTest each
 * get a fresh engine that already answers, so a halt or a deleted database in one cannot reach
 * another. Small helpers open plain sockets and SQLite connections to see the engine from outside.
 * Where the engine's own start-up work can interfere, the tests retry or skip its events.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <nlohmann/json.hpp>

#include "engine_process_fixture.h"

namespace hub_test {
namespace {

const Headers kJson = {{"Content-Type", "application/json"}};
// A well-formed extract request, used where only the checks ahead of the extraction matter: 401
// without a token, 503 while halted.
const std::string kExtractBody = R"({"requestId":"r","fileId":"f","path":"/nope"})";

// Answers false for a missing or unreadable database as well as for a missing table.
bool has_table(const std::filesystem::path& db, const std::string& table) {
  sqlite3* handle = nullptr;
  // Read-only, so that the check cannot create the file it looks for. A table found this way was
  // made by the engine.
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(handle);
    return false;
  }
  sqlite3_busy_timeout(handle, 5000);  // the engine's maintenance may be writing
  sqlite3_stmt* stmt = nullptr;
  bool found = false;
  const std::string sql = "SELECT 1 FROM sqlite_master WHERE type='table' AND name='" + table + "'";
  if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) found = sqlite3_step(stmt) == SQLITE_ROW;
  // The statement has to go before the connection, or sqlite3_close would refuse to close it. A
  // null statement from a failed prepare is fine here.
  sqlite3_finalize(stmt);
  sqlite3_close(handle);
  return found;
}

// GoogleTest builds a new object for each test, so each one has its own engine in its own folder;
// the destructor of engine_ kills it and removes the folder. A failed assertion in SetUp keeps the
// test body from running.
class RunningEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(engine_.start(engine_.default_env())); }
  Response send(const std::string& raw, bool head = false) {
    auto response = engine_.send(raw, head);
    EXPECT_TRUE(response) << raw.substr(0, 200);
    // With no answer the failure is already recorded, and an empty Response lets the caller go on
    // without touching an empty optional.
    return response.value_or(Response{});
  }
  EngineProcess engine_;
};

// A start that could let another local user in is refused before anything
// is created: no token, a short one, or no socket without asking for TCP.
TEST(EngineStartTest, AnUnsafeStartFailsBeforeAnythingIsCreated) {
  const struct {
    const char* name;
    // A value sets the variable and nullopt removes it, because an empty variable and an absent
    // one are different cases: an empty SOCKET_PATH is refused even when TCP is asked for.
    std::map<std::string, std::optional<std::string>> changes;
    // The start of the expected error text. Entries that stop after the first line leave the cause
    // unchecked.
    std::string report;
  } cases[] = {
      {"no token", {{"BRAIN_TOKEN", std::nullopt}}, "Error: BRAIN_TOKEN is required for secure engine IPC"},
      {"31 characters",
       {{"BRAIN_TOKEN", std::string(31, 'a')}},
       "Error: BRAIN_TOKEN is too short for secure engine IPC\n\nCaused by:\n    it holds 31 characters; at least 32 "
       "are required\n"},
      {"31 characters, over TCP",
       {{"BRAIN_TOKEN", std::string(31, 'a')}, {"SOCKET_PATH", std::nullopt}, {"KORVEL_ENGINE_LISTEN_TCP", "1"}},
       "Error: BRAIN_TOKEN is too short"},
      {"no socket path",
       {{"SOCKET_PATH", std::nullopt}, {"KORVEL_ENGINE_PORT", "0"}},
       "Error: SOCKET_PATH is required for secure engine IPC\n\nCaused by:\n    set SOCKET_PATH to the socket to listen "
       "on, or KORVEL_ENGINE_LISTEN_TCP=1 to listen on 127.0.0.1, which every local user can reach\n"},
      {"TCP asked for with another word", {{"SOCKET_PATH", std::nullopt}, {"KORVEL_ENGINE_LISTEN_TCP", "yes"}},
       "Error: SOCKET_PATH is required"},
      {"a port that is no port",
       {{"SOCKET_PATH", std::nullopt}, {"KORVEL_ENGINE_LISTEN_TCP", "1"}, {"KORVEL_ENGINE_PORT", "38617x"}},
       "Error: KORVEL_ENGINE_PORT is not a port number\n\nCaused by:\n    '38617x' is not a decimal number from 1 "
       "to 65535\n"},
      {"port 0, which would bind a port nobody knows",
       {{"SOCKET_PATH", std::nullopt}, {"KORVEL_ENGINE_LISTEN_TCP", "1"}, {"KORVEL_ENGINE_PORT", "0"}},
       "Error: KORVEL_ENGINE_PORT is not a port number\n\nCaused by:\n    '0' is not a decimal number from 1 to "
       "65535\n"},
      {"empty socket path", {{"SOCKET_PATH", ""}, {"KORVEL_ENGINE_LISTEN_TCP", "1"}},
       "Error: SOCKET_PATH is empty\n\nCaused by:\n    an empty path would bind an abstract socket that every local "
       "user can reach; set it to the socket file to listen on\n"},
  };
  for (const auto& c : cases) {
    // A new engine for each case, so that a folder made by one start cannot be blamed on the next.
    EngineProcess engine;
    auto env = engine.default_env();
    for (const auto& [name, value] : c.changes) {
      if (value) {
        env[name] = *value;
      } else {
        env.erase(name);
      }
    }
    std::string err;
    EXPECT_EQ(engine.run_to_exit(env, err), 1) << c.name;
    // rfind with position 0 looks only at the start, so this means "begins with".
    EXPECT_EQ(err.rfind(c.report, 0), 0u) << c.name << ": " << err;
    // default_env places both folders below dir() and the test creates neither, so either one
    // existing would mean the engine got too far before it refused.
    EXPECT_FALSE(std::filesystem::exists(engine.dir() / "db")) << c.name;
    EXPECT_FALSE(std::filesystem::exists(engine.dir() / "run")) << c.name;
  }
}

TEST(EngineStartTest, ReportsUnusableDatabaseAndSocketPaths) {
  EngineProcess engine;
  std::ofstream(engine.dir() / "file") << "x";
  auto env = engine.default_env();
  // The database's folder is a regular file here, so creating that folder must fail. The reason
  // given by the system is left open: the check below stops right after "Caused by".
  env["KORVEL_ENGINE_DB"] = (engine.dir() / "file" / "engine.sqlite").string();
  std::string err;
  EXPECT_EQ(engine.run_to_exit(env, err), 1);
  EXPECT_EQ(err.rfind("Error: creating " + (engine.dir() / "file").string() + "\n\nCaused by:\n    ", 0), 0u) << err;

}

ino_t inode_of(const std::filesystem::path& path) {
  struct stat info {};
  // lstat does not follow links, so a symbolic link gives its own inode and not its target's. 0
  // means that nothing is there.
  return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A socket file left behind: bound, then closed without being removed.
void leave_stale_socket(const std::filesystem::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address starts zeroed and at most one byte less than the field is copied, so the path
  // stays terminated.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

// Only a stale socket at the socket path is the engine's to remove: a file,
// a folder, a link or a pipe someone put there stays as it is, and the start
// fails saying what is there.
TEST(EngineStartTest, LeavesAnythingButASocketAtTheSocketPath) {
  const struct {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
  } cases[] = {
      {"a regular file", [](const auto& path) { std::ofstream(path) << "notes"; }},
      {"a directory", [](const auto& path) { std::filesystem::create_directory(path); }},
      {"a symbolic link",
       [](const auto& path) {
         std::ofstream(path.string() + ".target") << "notes";
         // The target is a regular file, so a check that followed the link would report "a regular
         // file" and miss the expected text.
         std::filesystem::create_symlink(path.string() + ".target", path);
       }},
      {"a special file", [](const auto& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EngineProcess engine;
    // The engine has not run yet, so the folder for the socket has to be made here before anything
    // can be put in it.
    std::filesystem::create_directories(engine.socket_path().parent_path());
    c.make(engine.socket_path());
    const ino_t before = inode_of(engine.socket_path());
    std::string err;
    EXPECT_EQ(engine.run_to_exit(engine.default_env(), err), 1);
    EXPECT_EQ(err, "Error: " + engine.socket_path().string() + " is " + c.what +
                       ", not a socket; korvel-hub-engine leaves it as it is and does not start\n");
    // Content alone would not show a file that was removed and made again; a new entry would
    // normally have another inode number.
    EXPECT_EQ(inode_of(engine.socket_path()), before);
    // exists follows links, so is_symlink is asked first and accepts the link for itself.
    EXPECT_TRUE(std::filesystem::is_symlink(engine.socket_path()) || std::filesystem::exists(engine.socket_path()));
  }
}

TEST(EngineStartTest, ReplacesAStaleSocketAndUsesBareDatabaseNamesInTheWorkingDirectory) {
  EngineProcess engine;
  std::filesystem::create_directories(engine.socket_path().parent_path());
  leave_stale_socket(engine.socket_path());
  auto env = engine.default_env();
  // A name without a folder part is resolved against the working directory. The fixture changes
  // into dir() before it executes the engine, so both databases are expected there and not under
  // "db".
  env["KORVEL_ENGINE_DB"] = "engine.sqlite";
  ASSERT_TRUE(engine.start(env));
  EXPECT_TRUE(has_table(engine.dir() / "engine.sqlite", "embeddings"));
  EXPECT_TRUE(has_table(engine.dir() / "telemetry.sqlite", "nudge_memory"));
  struct stat info {};
  ASSERT_EQ(::stat(engine.socket_path().c_str(), &info), 0);
  // The mode is checked together with the type: what stands at the path now must be a socket that
  // only its owner can open.
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A Unix socket listening at `path`, as an engine of an older build would,
// without the lock.
int listen_unix(const std::filesystem::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Once the socket listens, the kernel completes connections into the backlog by itself, so a
  // connect succeeds although nobody here calls accept.
  EXPECT_EQ(::listen(fd, 4), 0);
  return fd;
}


// A second engine on a live engine's socket leaves it alone; a socket that
// nobody serves on any more (a killed engine's) is replaced.
TEST(EngineStartTest, ASecondEngineOnALiveSocketIsRefusedAndAStaleOneIsReplaced) {
  EngineProcess first;
  ASSERT_TRUE(first.start(first.default_env()));
  const ino_t live = inode_of(first.socket_path());

  // The second engine has its own folder and databases and shares only the socket path, so the
  // refusal can only be about the socket.
  EngineProcess second;
  auto env = second.default_env();
  env["SOCKET_PATH"] = first.socket_path().string();
  std::string err;
  EXPECT_EQ(second.run_to_exit(env, err), 1);
  EXPECT_EQ(err, "Error: another korvel-hub-engine is serving at " + first.socket_path().string() +
                     "; this one does not start\n");
  EXPECT_EQ(inode_of(first.socket_path()), live) << "the live socket is not unlinked";
  auto health = first.send(build_request("GET", "/health"));
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);

  // Killed, the first engine leaves its socket behind and lets go of its lock.
  first.stop();
  // stop sends SIGKILL, which leaves the engine no chance to clean up. 0 would mean that the
  // socket file is gone, and the start below would prove nothing about replacing it.
  ASSERT_NE(inode_of(first.socket_path()), 0u);
  ASSERT_TRUE(second.start(env));
  // send on the first object only uses its socket path, so it reaches the second engine although
  // the first process is dead.
  health = first.send(build_request("GET", "/health"));
  ASSERT_TRUE(health) << "the new engine serves at the path the first one left";
  EXPECT_EQ(health->status, 200);
}

TEST(EngineStartTest, ASocketSomeoneListensOnIsLeftAloneWithoutTheLock) {
  EngineProcess engine;
  std::filesystem::create_directories(engine.socket_path().parent_path());
  // The listener belongs to the test process, which takes no lock, so the engine has to notice the
  // live socket itself.
  const int listener = listen_unix(engine.socket_path());
  const ino_t live = inode_of(engine.socket_path());
  std::string err;
  EXPECT_EQ(engine.run_to_exit(engine.default_env(), err), 1);
  EXPECT_EQ(err.rfind("Error: another korvel-hub-engine is serving at ", 0), 0u) << err;
  EXPECT_EQ(inode_of(engine.socket_path()), live);
  ::close(listener);

  // Closed, the same socket file is stale: the engine replaces it and serves.
  ASSERT_TRUE(engine.start(engine.default_env()));
}

// A loopback port that was free a moment ago.
std::uint16_t free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  // The port stays 0, which asks the kernel to pick an unused one at bind; getsockname then reads
  // back which one it was.
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

// Empty when the connection is refused, breaks off or stays silent, so a caller can simply try
// again.
std::optional<Response> tcp_health(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::optional<Response> response;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      send_all(fd, build_request("GET", "/health"))) {
    std::string data;
    // Parsing comes first and more is read only while the answer is incomplete. The loop ends with
    // a whole answer or when nothing more can be read.
    while (!(response = parse_response(data)) && read_some(fd, data, 5000)) {
    }
  }
  ::close(fd);
  return response;
}

TEST(EngineStartTest, AskedForTcpItListensOnLoopback) {
  EngineProcess engine;
  auto env = engine.default_env();
  env.erase("SOCKET_PATH");
  env["KORVEL_ENGINE_LISTEN_TCP"] = "1";
  const std::uint16_t port = free_port();
  // A leading plus has to be accepted as part of a decimal port, unlike the trailing letter in
  // "38617x" above.
  env["KORVEL_ENGINE_PORT"] = "+" + std::to_string(port);
  ASSERT_TRUE(engine.start(env));
  std::optional<Response> health;
  // Without a socket path, start returns as soon as the process has survived about 100 ms, which
  // does not prove that it listens yet. So the port is asked up to 200 times, 25 ms apart.
  for (int i = 0; i < 200 && !health; ++i) {
    health = tcp_health(port);
    if (!health) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);

  // The port is taken now: a second engine reports the bind failure.
  EngineProcess second;
  auto second_env = second.default_env();
  second_env.erase("SOCKET_PATH");
  second_env["KORVEL_ENGINE_LISTEN_TCP"] = "1";
  second_env["KORVEL_ENGINE_PORT"] = std::to_string(port);
  std::string err;
  EXPECT_EQ(second.run_to_exit(second_env, err), 1);
  // 98 is Linux's number for an address in use, so this text holds on that platform only.
  EXPECT_EQ(err, "Error: Address already in use (os error 98)\n");
}

TEST_F(RunningEngineTest, HealthRoutingAndMethods) {
  struct stat info {};
  ASSERT_EQ(::stat(engine_.socket_path().parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u) << "a socket directory the engine creates is private";

  const Response health = send(build_request("GET", "/health"));
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.headers.at("content-type"), "application/json");
  const auto body = nlohmann::json::parse(health.body);
  // The pid is different on each run, so it is taken from the answer and put back into the
  // expected text. Comparing whole strings also fixes the order of the keys and the spacing.
  EXPECT_EQ(health.body, R"({"ok":true,"engine":"korvel-hub-engine","pid":)" + std::to_string(body["pid"].get<int>()) + "}");
  EXPECT_GT(body["pid"].get<int>(), 0);

  // The flag tells the client that this answers a HEAD: its headers may describe a body that is
  // never sent.
  const Response head = send(build_request("HEAD", "/health"), true);
  EXPECT_EQ(head.status, 200);
  EXPECT_TRUE(head.body.empty());

  const Response post = send(build_request("POST", "/health"));
  EXPECT_EQ(post.status, 405);
  EXPECT_EQ(post.headers.at("allow"), "GET, HEAD");
  // Sent without a token and still 405, so on this route the method is checked before the token.
  EXPECT_EQ(send(build_request("GET", "/api/system/halt")).status, 405);
  EXPECT_EQ(send(build_request("GET", "/nothing-here")).status, 404);
}

TEST_F(RunningEngineTest, KeepAliveServesSeveralRequestsOnOneConnection) {
  const int fd = connect_unix(engine_.socket_path());
  ASSERT_GE(fd, 0);
  const std::string one = build_request("GET", "/health", {}, "", true);
  // Both requests go out together, so the second may reach the engine before the first is answered
  // and must not be lost.
  ASSERT_TRUE(send_all(fd, one + one));
  std::string data;
  int answered = 0;
  while (answered < 2) {
    // parse_response takes one answer out of data. It is tried before each read because both
    // answers may arrive at once, and then there is nothing more to wait for.
    if (auto r = parse_response(data)) {
      EXPECT_EQ(r->status, 200);
      ++answered;
    } else if (!read_some(fd, data, 5000)) {
      break;
    }
  }
  ::close(fd);
  EXPECT_EQ(answered, 2);
}

TEST_F(RunningEngineTest, HaltAndRebootNeedTheTokenAndGuardTheMarkedRoutes) {
  struct Case {
    Headers headers;
    int status;
  };
  // The token is accepted in its own header or as a bearer token; a missing or wrong one gives the
  // same 401 and the same body.
  const Case token_cases[] = {
      {{}, 401},
      {{{"Brain_Token", "wrong"}}, 401},
      {{{"authorization", "bearer T"}}, 401},
      {{{"Brain_Token", kToken}}, 200},
      {{{"authorization", kBearer}}, 200},
  };
  for (const auto& c : token_cases) {
    // Halt comes before reboot, so a round with a valid token ends with the engine running again
    // and the next case starts from the same state.
    for (const char* route : {"/api/system/halt", "/api/system/reboot"}) {
      const Response r = send(build_request("POST", route, c.headers, "{}"));
      EXPECT_EQ(r.status, c.status) << route;
      if (c.status == 401) {
        EXPECT_EQ(r.body, R"({"error":"missing or invalid brain token"})");
      }
    }
  }
  EXPECT_EQ(send(build_request("POST", "/api/system/halt", {{"Brain_Token", kToken}}, "{}")).body, R"({"status":"halted"})");
  // Halting a halted engine succeeds with the same answer, so a caller may repeat it.
  EXPECT_EQ(send(build_request("POST", "/api/system/halt", {{"Brain_Token", kToken}}, "{}")).body, R"({"status":"halted"})");

  const Response halted = send(build_request("POST", "/v1/extract", kTokenJson, kExtractBody));
  EXPECT_EQ(halted.status, 503);
  EXPECT_EQ(halted.body, R"({"error":"engine is halted"})");
  EXPECT_EQ(send(build_request("GET", "/v1/recognize?path=/x", {{"Brain_Token", kToken}})).status, 503);
  EXPECT_EQ(send(build_request("GET", "/api/insights/synthesis", {{"Brain_Token", kToken}})).status, 503);
  EXPECT_EQ(send(build_request("POST", "/v1/extract", kJson, kExtractBody)).status, 401) << "token before halt";
  EXPECT_EQ(send(build_request("GET", "/health")).status, 200);
  // Only 503 is ruled out: this line is about the halt check, not about what the route makes of
  // the nudge.
  EXPECT_NE(send(build_request("POST", "/api/telemetry/nudge", kTokenJson,
                               R"({"nudgeId":"a","context":"b","actionTaken":"dismissed"})")).status, 503)
      << "telemetry is not halt-checked";

  // The application deletes the databases while halted; reboot brings them back.
  const auto engine_db = engine_.dir() / "db" / "engine.sqlite";
  const auto telemetry_db = engine_.dir() / "db" / "telemetry.sqlite";
  std::filesystem::remove(engine_db);
  std::filesystem::remove(telemetry_db);
  const Response reboot = send(build_request("POST", "/api/system/reboot", {{"authorization", kBearer}}, "{}"));
  EXPECT_EQ(reboot.status, 200);
  EXPECT_EQ(reboot.body, R"({"status":"rebooted"})");
  EXPECT_TRUE(has_table(engine_db, "embeddings"));
  EXPECT_TRUE(has_table(engine_db, "error_logs"));
  EXPECT_TRUE(has_table(engine_db, "engine_settings"));
  EXPECT_TRUE(has_table(telemetry_db, "nudge_memory"));
  EXPECT_NE(send(build_request("POST", "/v1/extract", kTokenJson, kExtractBody)).status, 503);
}

TEST_F(RunningEngineTest, RebootFailureLeavesTheEngineHalted) {
  // The engine is halted first, so that the 503 at the end shows a state the failed reboot left in
  // place.
  send(build_request("POST", "/api/system/halt", {{"Brain_Token", kToken}}));
  const auto engine_db = engine_.dir() / "db" / "engine.sqlite";
  // A directory cannot be opened as a database. The engine's own work after
  // its start may open (and so create) the file again between the two steps:
  // once the directory stands, nothing can.
  for (int attempt = 0; attempt < 100 && !std::filesystem::is_directory(engine_db); ++attempt) {
    std::error_code ignored;
    // Errors are dropped, such as a file that is already gone; the loop's condition decides
    // whether the swap worked.
    std::filesystem::remove(engine_db, ignored);
    if (!std::filesystem::create_directory(engine_db, ignored)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(std::filesystem::is_directory(engine_db));
  const Response reboot = send(build_request("POST", "/api/system/reboot", {{"Brain_Token", kToken}}));
  EXPECT_EQ(reboot.status, 500);
  // The wording depends on what failed underneath, so only the presence of an error text is
  // checked.
  EXPECT_TRUE(nlohmann::json::parse(reboot.body)["error"].is_string());
  EXPECT_EQ(send(build_request("POST", "/v1/extract", kTokenJson, kExtractBody)).status, 503);
}

// A caller without the token learns nothing but 401: no route reads or
// decodes its body, its query or its upgrade first.
TEST_F(RunningEngineTest, EveryRouteChecksTheTokenBeforeReadingTheRequest) {
  // A complete extract body, so that with this one nothing but the token stands in the way.
  const std::string shadow = R"({"path":"/etc/shadow","requestId":"r","fileId":"f"})";
  const Headers bad_token_json = {{"Content-Type", "application/json"}, {"Brain_Token", "bad"}};
  const struct {
    const char* method;
    const char* target;
  } routes[] = {
      {"GET", "/ws"},
      {"POST", "/v1/extract"},
      {"GET", "/v1/recognize?path=/etc/shadow"},
      {"GET", "/v1/recognize"},
      {"POST", "/v1/cold-storage"},
      {"POST", "/api/ingest"},
      {"GET", "/api/insights/synthesis"},
      {"POST", "/api/notebook/analyze"},
      {"POST", "/api/telemetry/nudge"},
      {"POST", "/api/system/halt"},
      {"POST", "/api/system/reboot"},
  };
  // Several of these would get 400, 415 or 422 with a valid token, as the tests further down show.
  // A 401 here therefore means that the token was looked at first.
  const struct {
    const char* name;
    Headers headers;
    std::string body;
  } requests[] = {
      {"no token", kJson, shadow},
      {"wrong token", bad_token_json, shadow},
      {"malformed body", bad_token_json, R"({"requestId":)"},
      {"body of the wrong shape", bad_token_json, "null"},
      {"empty body", bad_token_json, ""},
      {"text/plain", {{"Content-Type", "text/plain"}}, shadow},
      {"no content type", {}, "{}"},
      {"upgrade without a token", {{"Connection", "Upgrade"}, {"Upgrade", "websocket"}}, ""},
  };
  // Every route gets every request, 11 by 8, including combinations that make little sense, such
  // as a GET with a body.
  for (const auto& route : routes) {
    for (const auto& r : requests) {
      const Response answer = send(build_request(route.method, route.target, r.headers, r.body));
      EXPECT_EQ(answer.status, 401) << route.target << ", " << r.name << ": " << answer.body;
      EXPECT_EQ(answer.body, R"({"error":"missing or invalid brain token"})") << route.target << ", " << r.name;
    }
  }
  EXPECT_EQ(send(build_request("GET", "/health", {{"Brain_Token", "bad"}})).status, 200) << "health needs no token";
  // A path that belongs to no route is 404 even without a token, so the token check is tied to the
  // routes.
  EXPECT_EQ(send(build_request("GET", "/nowhere", {})).status, 404);
}

// A caller without the token is answered as soon as its headers are read:
// its body, whole, broken or never sent, is not waited for.
TEST_F(RunningEngineTest, AWrongTokenIsAnsweredBeforeTheBody) {
  // The blank line that ends the headers is left out on purpose: each case adds its own framing
  // header first and then closes the block.
  const std::string head =
      "POST /v1/extract HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\nBrain_Token: bad\r\n";
  const struct {
    const char* name;
    // The bytes exactly as sent. Chunk sizes are hexadecimal, so 100000 stands for 1,048,576
    // bytes, the same as 1 << 20: that chunk is filled, but its end and the closing chunk never
    // come. "zz" is no hexadecimal number at all.
    std::string raw;
  } cases[] = {
      {"chunked, body never sent", head + "Transfer-Encoding: chunked\r\n\r\n"},
      {"chunked, broken chunk", head + "Transfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n"},
      {"chunked, 1 MiB of it and no end", head + "Transfer-Encoding: chunked\r\n\r\n100000\r\n" + std::string(1 << 20, ' ')},
      {"2 MiB announced, none sent", head + "Content-Length: 2097152\r\n\r\n"},
      {"waiting for 100-continue", head + "Content-Length: 10\r\nExpect: 100-continue\r\n\r\n"},
  };
  for (const auto& c : cases) {
    const int fd = connect_unix(engine_.socket_path());
    ASSERT_GE(fd, 0);
    // The result is not checked, because the engine may answer and close before it has taken the
    // whole megabyte.
    send_all(fd, c.raw);
    std::string data;
    std::optional<Response> answer;
    // An engine that waited for the body would send nothing here, and the loop would end without
    // an answer.
    while (!(answer = parse_response(data)) && read_some(fd, data, 10000)) {
    }
    ASSERT_TRUE(answer) << c.name << ": " << data;
    EXPECT_EQ(answer->status, 401) << c.name;
    EXPECT_EQ(answer->body, R"({"error":"missing or invalid brain token"})") << c.name;
    // Nothing else follows: the connection ends after the answer.
    EXPECT_FALSE(read_some(fd, data, 5000)) << c.name;
    // The answer was already taken out of data, so anything left would be extra bytes sent after
    // it.
    EXPECT_TRUE(data.empty()) << c.name << ": " << data;
    ::close(fd);
  }
  // With the token, the same broken chunk is the caller's mistake.
  const Response broken = send("POST /v1/extract HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n"
                               "Brain_Token: " + std::string(kToken) + "\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n");
  EXPECT_EQ(broken.status, 400);
}

// With the token, a request that cannot be decoded is the caller's mistake: 4xx.
TEST_F(RunningEngineTest, UndecodableRequestsWithTheTokenAreTheCallersMistake) {
  struct Case {
    std::string name;
    std::string raw;
    int status;
    // Text the body must contain. An empty string is found in any body, so those cases check the
    // status alone.
    std::string reason;
  };
  // One byte more than 2 MiB (2 * 1,048,576 + 1), which is enough for a 413.
  const std::string big(2097153, ' ');
  // The status tells how far decoding got: 415 for a content type that is not JSON, 413 for size,
  // 400 for broken JSON or a bad query, and 422 for JSON that parses but has the wrong shape. In
  // the last case the +json type is let through and the array is what fails.
  const Case cases[] = {
      {"text/plain", build_request("POST", "/v1/extract", {{"Content-Type", "text/plain"}, {"Brain_Token", kToken}}, kExtractBody), 415, ""},
      {"no content type", build_request("POST", "/api/notebook/analyze", {{"Brain_Token", kToken}}, "{}"), 415, ""},
      {"too large", build_request("POST", "/v1/extract", kTokenJson, big), 413, ""},
      {"malformed", build_request("POST", "/v1/extract", kTokenJson, R"({"requestId":)"), 400, ""},
      {"empty", build_request("POST", "/v1/cold-storage", kTokenJson, ""), 400, ""},
      {"missing", build_request("POST", "/v1/extract", kTokenJson, R"({"requestId":"r","fileId":"f"})"), 422,
       "missing field `path`"},
      {"duplicate", build_request("POST", "/v1/extract", kTokenJson,
                                  R"({"requestId":"r","fileId":"f","path":"a","path":"a"})"), 422, "duplicate field `path`"},
      {"not an object", build_request("POST", "/api/telemetry/nudge", kTokenJson, "null"), 422,
       "struct NudgeTelemetryRequest"},
      {"query without path", build_request("GET", "/v1/recognize", {{"Brain_Token", kToken}}), 400, "missing field `path`"},
      {"query with bad flag", build_request("GET", "/v1/recognize?path=/a&allow_web_crawl=1", {{"Brain_Token", kToken}}), 400, ""},
      {"ingest without a path", build_request("POST", "/api/ingest", kTokenJson, "{}"), 422, "file_path is required"},
      {"ingest malformed", build_request("POST", "/api/ingest", kTokenJson, "[1,"), 400, ""},
      {"+json type", build_request("POST", "/api/ingest", {{"Content-Type", "application/vnd.x+json"}, {"Brain_Token", kToken}}, "[]"), 422, ""},
  };
  for (const auto& c : cases) {
    const Response r = send(c.raw);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
    EXPECT_NE(r.body.find(c.reason), std::string::npos) << c.name << ": " << r.body;
  }
  // A chunked body is held to the same limit as it streams in.
  std::string chunked = "POST /v1/extract HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nBrain_Token: " +
                        kToken + "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
  // Three chunks of 1 MiB make 3,145,728 bytes. No Content-Length announces them, so the engine
  // has to count as they arrive.
  for (int i = 0; i < 3; ++i) chunked += "100000\r\n" + std::string(0x100000, ' ') + "\r\n";
  chunked += "0\r\n\r\n";
  EXPECT_EQ(send(chunked).status, 413);
}

TEST_F(RunningEngineTest, RecognizeAnswersTheFileContextOrTheReadError) {
  // The extension is in capitals on purpose: the expected answer gives it as "pdf".
  std::ofstream(engine_.dir() / "report.PDF") << "%PDF-1.4\n";
  const Response pdf = send(build_request(
      "GET", "/v1/recognize?path=" + (engine_.dir() / "report.PDF").string() + "&allow_web_crawl=false",
      {{"Brain_Token", kToken}}));
  EXPECT_EQ(pdf.status, 200);
  EXPECT_EQ(pdf.body,
            R"({"context":{"typeName":"PDF document","mime":"application/pdf","extension":"pdf","safeForMac":true,)"
            R"("warningNudge":null,"webContext":null}})");
  const Response missing = send(build_request("GET", "/v1/recognize?path=" + (engine_.dir() / "gone%20file.txt").string(),
                                              {{"authorization", kBearer}}));
  EXPECT_EQ(missing.status, 404) << "a path that names nothing is the caller's mistake";
  // The raw string needs a delimiter of its own, because the text contains a closing parenthesis
  // followed by a quote, which would end a plain one.
  EXPECT_EQ(missing.body, R"J({"error":"No such file or directory (os error 2)"})J");
}

TEST_F(RunningEngineTest, ANotebookNudgeReachesAWebSocketSubscriber) {
  WsClient client;
  // The client subscribes before the request below, so that the nudge finds someone to go to.
  ASSERT_EQ(client.connect(engine_.socket_path(), {{"Brain_Token", kToken}}), 101);
  // In the raw literal the doubled backslashes are JSON escapes, so the notebook text the engine
  // sees is C:\Users\me\x.
  const Response r = send(build_request("POST", "/api/notebook/analyze", kTokenJson,
                                        R"({"notebookId":"nb","content":"C:\\Users\\me\\x"})"));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(nlohmann::json::parse(r.body)["nudgeId"], "windows_path_detected");
  // Skip start-up maintenance events that may race this connection.
  std::optional<std::string> message;
  // The loop also ends when no message comes in time; message is then empty and the assertion
  // below reports it.
  while ((message = client.read_text(5000)) && message->find("notebook_nudge") == std::string::npos) {
  }
  ASSERT_TRUE(message);
  // The event spells its keys with underscores, nudge_id, where the HTTP answer above has nudgeId.
  // Comparing the whole text keeps both forms as clients know them.
  EXPECT_EQ(*message, R"({"type":"notebook_nudge","notebook_id":"nb","nudge":"Windows path detected. Click to convert to )"
                      R"(macOS format.","action":"convert_path","nudge_id":"windows_path_detected"})");
}

TEST_F(RunningEngineTest, WebSocketUpgradeIsCheckedAfterTheToken) {
  EXPECT_EQ(send(build_request("GET", "/ws", {{"Brain_Token", "bad"}})).status, 401);
  EXPECT_EQ(send(build_request("GET", "/ws", {{"Brain_Token", kToken}})).status, 400) << "not an upgrade";
  EXPECT_EQ(send(build_request("POST", "/ws", {{"Brain_Token", kToken}})).status, 405);
  // The handshake headers are complete and the token is right, so the method is the only thing
  // left to refuse: 405 and not 400.
  EXPECT_EQ(send(build_request("HEAD", "/ws", {{"Brain_Token", kToken}, {"Connection", "Upgrade"}, {"Upgrade", "websocket"},
                                               {"Sec-WebSocket-Version", "13"}, {"Sec-WebSocket-Key", "a2V5a2V5a2V5a2V5a2V5aw=="}}),
                 true)
                .status,
            405);
  {
    WsClient client;
    EXPECT_EQ(client.connect(engine_.socket_path(), {{"Brain_Token", "bad"}}), 401);
  }
  // Halting before the connection is what gives the 101 below its meaning: the upgrade works while
  // the marked routes answer 503.
  send(build_request("POST", "/api/system/halt", {{"Brain_Token", kToken}}));
  WsClient client;
  EXPECT_EQ(client.connect(engine_.socket_path(), {{"authorization", kBearer}}), 101) << "no halt check";
  client.send_text("hello");
  // 0x2 is the WebSocket opcode for a binary frame, so the engine gets one message of each kind.
  client.send_text(std::string(1000, 'x'), 0x2);
  // Only events may arrive (the start-up maintenance pass can race this
  // connection); nothing answers the client's messages.
  while (auto message = client.read_text(300)) {
    const std::string type = nlohmann::json::parse(*message).value("type", "");
    EXPECT_TRUE(type == "garbage_collector_finished" || type == "taxonomy_ready") << *message;
  }
  // The client's messages must not have stopped the engine, and health answers while it is still
  // halted.
  EXPECT_EQ(send(build_request("GET", "/health")).status, 200);
}

}  // namespace
}  // namespace hub_test
