#include <string>

#include "binary_parser/binary_parser.h"
#include "binary_parser/read_limits.h"
#include "binary_parser/text_rules.h"

namespace hub::binary_parser {

std::optional<std::string> normalize_text(std::string_view text) {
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
    joined.resize(cut_on_char_boundary(joined, kMaxNormalizedBytes).size());
  }
  return joined;
}

}  // namespace hub::binary_parser
