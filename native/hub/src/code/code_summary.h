#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

struct TSTreeCursor;

namespace hub {

// Counts by key ("class", "function"); an absent key reads as 0.
using CountMap = std::map<std::string, std::size_t>;

// How much work one syntax tree may take before the summary is given up.
// The parser reports its progress every hundred or so of its operations
// ("steps"); the budget counts those reports, so the same text gets the same
// answer on an idle machine and a busy one. Source files take 0.01 to 0.07
// steps a byte (a 50,000-character module about 500, 40,000 nested brackets
// 2,800); the budget allows a few times that. The clock only guards against a
// parse whose steps are slow beyond reason (error recovery on hostile input).
struct CodeParseBudget {
  std::uint64_t base_steps = 5000;
  std::uint64_t bytes_per_step = 8;  // one more step for every so many bytes
  std::chrono::milliseconds wall_clock_guard{std::chrono::seconds(15)};

  std::uint64_t steps_for(std::size_t bytes) const {
    return base_steps + (bytes_per_step == 0 ? 0 : bytes / bytes_per_step);
  }
};

// A one-sentence summary of a source file's classes, functions and imports
// for the extensions dart, py, rs, js and ts; nothing when no syntax tree
// could be built within the parse budget.
std::optional<std::string> summarize_code(std::string_view extension, std::string_view text,
                                          const CodeParseBudget& budget = {});

// Adds the class and function nodes of the subtree at the cursor and of its
// following siblings to `counts`, in pre-order; leaves the cursor on the last
// sibling of the node it started at.
void walk_tree(TSTreeCursor* cursor, CountMap& counts);

// Up to 24 imported names, each cut before its first ".", "/" or ":", as a
// byte-ordered set.
std::set<std::string> extract_imports(std::string_view key, std::string_view text);

}  // namespace hub
