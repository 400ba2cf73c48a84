#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace hub {

// A compiled regular expression with Unicode-aware \w, \s and \b,
// leftmost-first matching and a match limit (a pattern that hits the limit
// counts as not matching there, so no input can make it spin).
class UnicodePattern {
 public:
  explicit UnicodePattern(std::string_view pattern);
  ~UnicodePattern();
  UnicodePattern(const UnicodePattern&) = delete;
  UnicodePattern& operator=(const UnicodePattern&) = delete;

  // The capture groups of one match; index 0 is the whole match.
  using Groups = std::vector<std::optional<std::string_view>>;

  // Whether the pattern matches anywhere in the subject.
  bool search(std::string_view subject) const;
  // The number of non-overlapping matches, left to right.
  std::size_t count(std::string_view subject) const;
  // Visits non-overlapping matches in order until `visit` returns false.
  void for_each(std::string_view subject, const std::function<bool(const Groups&)>& visit) const;

 private:
  void* code_ = nullptr;
  void* match_context_ = nullptr;
};

}  // namespace hub
