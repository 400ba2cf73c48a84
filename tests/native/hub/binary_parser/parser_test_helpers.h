#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "binary_parser/binary_parser.h"

namespace hub::binary_parser::testing {

inline std::string fixture(const std::string& name) {
  return std::string(KORVEL_FIXTURES_DIR) + "/documents/" + name;
}

// A case of the fixture tables: a file, a hint, and the expected text or error.
struct FixtureCase {
  const char* file;
  const char* hint;
  bool is_text;
  std::string expected;
};

inline std::string describe(const ExtractionOutcome& outcome) {
  return (outcome.is_text() ? "text: " : "error: ") + outcome.value();
}

inline void expect_outcome(const FixtureCase& c) {
  SCOPED_TRACE(std::string(c.file) + " as " + c.hint);
  const ExtractionOutcome outcome = extract_text(fixture(c.file), c.hint);
  EXPECT_EQ(describe(outcome), (c.is_text ? "text: " : "error: ") + c.expected);
}

struct ChildRun {
  std::string outcome;
  long max_rss_kib = 0;
};

// Runs the extraction in a child process so its peak memory can be measured
// on its own.
inline ChildRun extract_in_child(const std::string& path, const std::string& hint) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const ExtractionOutcome outcome = extract_text(path, hint);
    const std::string message = describe(outcome);
    (void)!write(fds[1], message.data(), message.size());
    _exit(0);
  }
  close(fds[1]);
  ChildRun run;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) run.outcome.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  run.max_rss_kib = usage.ru_maxrss;
  return run;
}

// A private folder removed at the end of the test.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvel-parser-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~ScratchDir() { std::filesystem::remove_all(path_); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace hub::binary_parser::testing
