// The PDF wrapper: loading, the encryption check and page text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "binary_parser/parser_internals.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hub::binary_parser::extract_pdf_bytes(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
