#pragma once

#include <cstdint>
#include <string>

#include "binary_parser/expected.h"

namespace hub::binary_parser {

// Reads a whole file, failing with the system's description when it cannot be
// opened or read, and with a clear message when it holds more than max_bytes.
Expected<std::string> read_file_bounded(const std::string& path, std::uint64_t max_bytes);

// "File is larger than the N MiB limit" style message shared by the readers.
std::string size_limit_message(const char* what, std::uint64_t max_bytes);

}  // namespace hub::binary_parser
