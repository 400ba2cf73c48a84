#pragma once

// Small wrapper over PCRE2 for the parsers' fixed patterns: UTF-8 aware,
// leftmost-first, with a match limit so no input can make a pattern spin.

#include <functional>
#include <string>
#include <string_view>

namespace hub::binary_parser {

class Regex {
 public:
  explicit Regex(std::string_view pattern);
  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  // Calls visit with the text of group 1 of each non-overlapping match, in
  // order; stops when visit returns false. A match-limit hit ends the search.
  void for_each_group1(std::string_view subject, const std::function<bool(std::string_view)>& visit) const;

  // The subject with every match replaced by replacement (taken literally).
  std::string replace_all(std::string_view subject, std::string_view replacement) const;

 private:
  template <class OnMatch>
  void scan(std::string_view subject, OnMatch on_match) const;

  void* code_ = nullptr;
  void* match_context_ = nullptr;
};

}  // namespace hub::binary_parser
