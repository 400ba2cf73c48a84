/*
 * Walks the matches of one pattern over a subject using PCRE2. The constructor compiles the
 * pattern and keeps the code and a match context behind void pointers, which the destructor frees.
 * for_each holds the only matching loop, and search and count are thin visitors over it: one stops
 * at the first match, the other runs to the end. Each call makes its own match data, so calls
 * share only the compiled pattern and the context.
 */
#include "text/unicode_pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace hub {
namespace {

constexpr uint32_t kMatchLimit = 1000000;

}  // namespace

UnicodePattern::UnicodePattern(std::string_view pattern) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  auto* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                             PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_DOLLAR_ENDONLY, &error,
                             &offset, nullptr);
  // Throwing here leaks nothing: the context does not exist yet and PCRE2 returned no code.
  if (!code) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error, message, sizeof message);
    throw std::invalid_argument("pattern does not compile: " + std::string(reinterpret_cast<char*>(message)));
  }
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // falls back to the interpreter when JIT is unavailable
  auto* context = pcre2_match_context_create(nullptr);
  pcre2_set_match_limit(context, kMatchLimit);
  code_ = code;
  match_context_ = context;
}

UnicodePattern::~UnicodePattern() {
  pcre2_match_context_free(static_cast<pcre2_match_context*>(match_context_));
  pcre2_code_free(static_cast<pcre2_code*>(code_));
}

void UnicodePattern::for_each(std::string_view subject, const std::function<bool(const Groups&)>& visit) const {
  auto* code = static_cast<pcre2_code*>(code_);
  std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
      pcre2_match_data_create_from_pattern(code, nullptr), pcre2_match_data_free);
  const auto* bytes = reinterpret_cast<PCRE2_SPTR>(subject.data());
  std::size_t start = 0;
  while (start <= subject.size()) {
    const int rc = pcre2_match(code, bytes, subject.size(), start, 0, data.get(),
                               static_cast<pcre2_match_context*>(match_context_));
    if (rc <= 0) return;  // no match, or a limit was hit
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    // rc is one more than the highest group that took part, so trailing unmatched groups are
    // absent from the vector, while unmatched groups before it are nullopt. Visitors must check
    // the size before indexing.
    Groups groups(static_cast<std::size_t>(rc));
    for (int i = 0; i < rc; ++i) {
      if (ovector[2 * i] != PCRE2_UNSET) {
        groups[static_cast<std::size_t>(i)] = subject.substr(ovector[2 * i], ovector[2 * i + 1] - ovector[2 * i]);
      }
    }
    if (!visit(groups)) return;
    std::size_t next = ovector[1];
    if (next == ovector[0]) {
      // After an empty match, step over one whole character.
      if (next >= subject.size()) return;
      // Stepping by one byte could land inside a character. At "é" (C3 A9) next goes from 0 to 1,
      // then past A9 to 2.
      ++next;
      while (next < subject.size() && (static_cast<unsigned char>(subject[next]) & 0xC0) == 0x80) ++next;
    }
    start = next;
  }
}

bool UnicodePattern::search(std::string_view subject) const {
  bool found = false;
  for_each(subject, [&](const Groups&) {
    found = true;
    return false;
  });
  return found;
}

std::size_t UnicodePattern::count(std::string_view subject) const {
  std::size_t n = 0;
  for_each(subject, [&](const Groups&) {
    ++n;
    return true;
  });
  return n;
}

}  // namespace hub
