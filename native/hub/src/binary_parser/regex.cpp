/*
 * Compiles a pattern once and runs it over subjects as often as needed. Both public searches go
 * through scan, which finds successive matches and hands their byte offsets to a callback; one
 * turns them into views of group 1, the other into a rewritten copy. Subjects must already be
 * valid UTF-8, because matching skips that check.
 */
#include "binary_parser/regex.h"

// Must come before the include: it selects the 8-bit functions behind the unsuffixed PCRE2 names.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <stdexcept>

namespace hub::binary_parser {
namespace {

constexpr std::uint32_t kParserMatchLimit = 10'000'000;

}  // namespace

Regex::Regex(std::string_view pattern) {
  pcre2_compile_context* compile_context = pcre2_compile_context_create(nullptr);
  // "." stops only at LF, as the patterns expect.
  pcre2_set_newline(compile_context, PCRE2_NEWLINE_LF);
  int error = 0;
  PCRE2_SIZE offset = 0;
  code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_UTF | PCRE2_UCP,
                        &error, &offset, compile_context);
  pcre2_compile_context_free(compile_context);
  // A throwing constructor runs no destructor, so the compile context is freed before this point.
  if (!code_) throw std::invalid_argument("bad pattern: " + std::string(pattern));
  // The result can be ignored: without JIT code, pcre2_match falls back to the interpreter.
  pcre2_jit_compile(static_cast<pcre2_code*>(code_), PCRE2_JIT_COMPLETE);
  auto* match_context = pcre2_match_context_create(nullptr);
  pcre2_set_match_limit(match_context, kParserMatchLimit);
  match_context_ = match_context;
}

Regex::~Regex() {
  pcre2_match_context_free(static_cast<pcre2_match_context*>(match_context_));
  pcre2_code_free(static_cast<pcre2_code*>(code_));
}

template <class OnMatch>
void Regex::scan(std::string_view subject, OnMatch on_match) const {
  auto* code = static_cast<pcre2_code*>(code_);
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
  std::size_t start = 0;
  // The end itself is a valid start, since a pattern may match empty there.
  while (start <= subject.size()) {
    // The subject was checked as UTF-8 by the caller.
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start,
                               PCRE2_NO_UTF_CHECK, data, static_cast<pcre2_match_context*>(match_context_));
    // No match and a match error both end the scan; replace_all then copies the remainder
    // unchanged.
    if (rc < 0) break;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    if (!on_match(ovector, rc)) break;
    std::size_t next = ovector[1];
    // Without this step an empty match would repeat forever. One at offset 3, before a two-byte
    // character, continues at 5.
    if (ovector[1] == ovector[0]) {
      // After an empty match step over one whole character.
      next = ovector[1] + 1;
      while (next < subject.size() && (static_cast<unsigned char>(subject[next]) & 0xC0) == 0x80) ++next;
    }
    start = next;
  }
  pcre2_match_data_free(data);
}

void Regex::for_each_group1(std::string_view subject, const std::function<bool(std::string_view)>& visit) const {
  scan(subject, [&](const PCRE2_SIZE* ovector, int count) {
    // With (a)|b matching "b" the count is 1; with (a)|(b) it is 3 and group 1 is unset. Both
    // visit an empty view.
    if (count < 2 || ovector[2] == PCRE2_UNSET) return visit(std::string_view());
    return visit(subject.substr(ovector[2], ovector[3] - ovector[2]));
  });
}

std::string Regex::replace_all(std::string_view subject, std::string_view replacement) const {
  std::string out;
  std::size_t copied = 0;
  scan(subject, [&](const PCRE2_SIZE* ovector, int) {
    out.append(subject.substr(copied, ovector[0] - copied));
    out.append(replacement);
    copied = ovector[1];
    return true;
  });
  out.append(subject.substr(copied));
  return out;
}

}  // namespace hub::binary_parser
