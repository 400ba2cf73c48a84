#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

struct TSTreeCursor;

namespace hub {

// Counts by key ("class", "function"); an absent key reads as 0.
using CountMap = std::map<std::string, std::size_t>;

// How long one syntax tree may take to build before the summary is given up.
inline constexpr std::chrono::microseconds kCodeParseBudget{std::chrono::seconds(1)};

// A one-sentence summary of a source file's classes, functions and imports
// for the extensions dart, py, rs, js and ts; nothing when no syntax tree
// could be built within the parse budget.
std::optional<std::string> summarize_code(std::string_view extension, std::string_view text,
                                          std::chrono::microseconds parse_budget = kCodeParseBudget);

// Adds the class and function nodes of the subtree at the cursor and of its
// following siblings to `counts`, in pre-order; leaves the cursor on the last
// sibling of the node it started at.
void walk_tree(TSTreeCursor* cursor, CountMap& counts);

// Up to 24 imported names, each cut before its first ".", "/" or ":", as a
// byte-ordered set.
std::set<std::string> extract_imports(std::string_view key, std::string_view text);

}  // namespace hub
