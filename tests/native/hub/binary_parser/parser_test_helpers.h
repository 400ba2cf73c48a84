#pragma once

#include <gtest/gtest.h>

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
