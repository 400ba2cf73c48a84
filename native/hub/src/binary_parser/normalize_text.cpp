#include <string>

#include "binary_parser/binary_parser.h"
#include "binary_parser/read_limits.h"
#include "binary_parser/text_rules.h"

namespace hub::binary_parser {

namespace {

// How far back from the cap a cut looks for white space to end on.
constexpr std::size_t kWordReach = 200;

}  // namespace

std::optional<std::string> normalize_text(std::string_view text, bool rest_unread) {
  std::string joined;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // A CR just before the LF belongs to the line break.
    if (!last && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim_white_space(line);
    if (!line.empty()) {
      if (!joined.empty()) joined.push_back('\n');
      joined.append(line);
      // Nothing past the cap can come back, so stop collecting early.
      if (joined.size() > kMaxNormalizedBytes) break;
    }
    if (last) break;
    start = end + 1;
  }
  if (joined.empty()) return std::nullopt;
  if (joined.size() > kMaxNormalizedBytes) {
    std::size_t end = cut_on_char_boundary(joined, kMaxNormalizedBytes).size();
    // After a whole word where one ends close to the cap.
    for (std::size_t i = end; i + kWordReach > end && i > 0; --i) {
      if (joined[i] == ' ' || joined[i] == '\t' || joined[i] == '\n') {
        end = i;
        break;
      }
    }
    joined.resize(end);
    while (!joined.empty() && (joined.back() == ' ' || joined.back() == '\t' || joined.back() == '\n')) joined.pop_back();
    rest_unread = true;
  }
  if (rest_unread) {
    joined.push_back('\n');
    joined.append(kTextCutNotice);
  }
  return joined;
}

}  // namespace hub::binary_parser
