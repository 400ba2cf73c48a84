#pragma once

// Shared by the container parsers: the last step that normalises what they
// collected.

#include <string>

#include "binary_parser/binary_parser.h"

namespace hub::binary_parser {

inline ExtractionOutcome finish_collected(const std::string& collected, const char* empty_message,
                                          bool rest_unread = false) {
  auto text = normalize_text(collected, rest_unread);
  if (!text) return ExtractionOutcome::error(empty_message);
  return ExtractionOutcome::text(std::move(*text));
}

}  // namespace hub::binary_parser
