// MOBI books through the library wrapper.
#include <cstddef>
#include <cstdint>
#include <string>

#include "binary_parser/parser_internals.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hub::binary_parser::extract_mobi_bytes(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
