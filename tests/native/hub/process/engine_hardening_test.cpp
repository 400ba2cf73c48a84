#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <future>
#include <thread>
#include <vector>
#include <nlohmann/json.hpp>

#include "engine_process_fixture.h"

namespace hub_test {
namespace {

std::string extract_body(const std::string& path, const std::string& format = "") {
  nlohmann::json body = {{"requestId", "r"}, {"fileId", path}, {"path", path}};
  if (!format.empty()) body["format"] = format;
  return body.dump();
}

std::string fixture(const std::string& name) { return std::string(KORVEL_FIXTURES_DIR) + "/documents/" + name; }

// Workbooks of a few kilobytes that describe gigabytes of text, extracted by a
// running engine: each gets its text and the engine's peak memory stays small.
TEST(EngineHardeningTest, HostileWorkbooksAreAnsweredWithinAMemoryBound) {
  EngineProcess engine;
  ASSERT_TRUE(engine.start(engine.default_env()));
  const struct {
    const char* file;
    const char* format;
    char letter;
  } cases[] = {
      {"shared-string-100-cells.xlsx", "xlsx", 'x'}, {"shared-string-2000-cells.xlsx", "xlsx", 'x'},
      {"shared-string-cells.xlsb", "xlsx", 'z'},     {"shared-string-cells.xls", "xls", 'w'},
      {"repeated-text.ods", "xlsx", 'y'},            {"inline-strings.xlsx", "xlsx", 'a'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto r = engine.send(build_request("POST", "/v1/extract", kTokenJson, extract_body(fixture(c.file), c.format)));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body.substr(0, 300);
    const auto answer = nlohmann::json::parse(r->body);
    ASSERT_TRUE(answer["text"].is_string()) << answer["error"];
    EXPECT_EQ(answer["text"].get<std::string>().substr(0, 3), std::string(1, c.letter) + (c.letter == 'a' ? "\ta" : std::string(2, c.letter)));
  }
  EXPECT_LT(engine.peak_resident_kib(), 150 * 1024);
}

// Source and text files that never end (FIFOs with a writer that keeps
// writing, a link to /dev/zero): all eight workers are asked at once, every
// request is answered, and the file routes keep working.
TEST(EngineHardeningTest, EndlessFilesAreRefusedWithoutHoldingAWorker) {
  const auto previous = ::signal(SIGPIPE, SIG_IGN);
  EngineProcess engine;
  ASSERT_TRUE(engine.start(engine.default_env()));
  std::vector<std::string> paths;
  std::atomic<bool> done{false};
  std::vector<std::thread> writers;
  for (int i = 0; i < 7; ++i) {
    const std::string fifo = (engine.dir() / ("endless" + std::to_string(i) + (i % 2 ? ".txt" : ".py"))).string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    paths.push_back(fifo);
    writers.emplace_back([fifo, &done] {
      const std::string chunk(4096, 'a');
      while (!done) {
        const int fd = ::open(fifo.c_str(), O_WRONLY);  // waits for the engine to open it
        while (fd >= 0 && !done && ::write(fd, chunk.data(), chunk.size()) > 0) {
        }
        if (fd >= 0) ::close(fd);
      }
    });
  }
  const std::string zero = (engine.dir() / "zero.py").string();
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  paths.push_back(zero);

  std::vector<std::future<std::optional<Response>>> answers;
  for (const auto& path : paths) {
    answers.push_back(std::async(std::launch::async, [&engine, path] {
      return request(engine.socket_path().string(), build_request("POST", "/v1/extract", kTokenJson, extract_body(path)),
                     false, 20000);
    }));
  }
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const auto r = answers[i].get();
    ASSERT_TRUE(r) << paths[i];
    EXPECT_EQ(r->status, 200) << paths[i];
    const auto answer = nlohmann::json::parse(r->body);
    EXPECT_EQ(answer["error"], "Source path is not a file: " + paths[i]);
  }
  std::ofstream(engine.dir() / "note.txt") << "still served";
  const auto normal = engine.send(
      build_request("POST", "/v1/extract", kTokenJson, extract_body((engine.dir() / "note.txt").string())));
  ASSERT_TRUE(normal);
  EXPECT_EQ(nlohmann::json::parse(normal->body)["text"], "still served");

  done = true;
  for (const auto& fifo : paths) {
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // releases a writer waiting to open
    if (fd >= 0) ::close(fd);
  }
  for (auto& writer : writers) writer.join();
  ::signal(SIGPIPE, previous);
}

// An engine with the common limit of 1024 descriptors, and 1100 clients that
// connect and send nothing: a new client still gets its answer.
TEST(EngineHardeningTest, IdleConnectionsPastTheDescriptorLimitLeaveHealthAnswering) {
  struct rlimit own {};
  ::getrlimit(RLIMIT_NOFILE, &own);
  if (own.rlim_cur < 1200) {
    own.rlim_cur = std::min<rlim_t>(own.rlim_max, 4096);
    ::setrlimit(RLIMIT_NOFILE, &own);
  }
  if (own.rlim_cur < 1200) GTEST_SKIP() << "this process may not open 1100 connections";

  EngineProcess engine;
  engine.set_descriptor_limit(1024);
  ASSERT_TRUE(engine.start(engine.default_env()));
  std::vector<int> idle;
  for (int i = 0; i < 1100; ++i) {
    const int fd = connect_unix(engine.socket_path().string());
    ASSERT_GE(fd, 0) << i;
    idle.push_back(fd);
  }
  const auto health = request(engine.socket_path().string(), build_request("GET", "/health"), false, 5000);
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  for (const int fd : idle) ::close(fd);
}

}  // namespace
}  // namespace hub_test
