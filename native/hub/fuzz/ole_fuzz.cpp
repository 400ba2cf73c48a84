// Compound-file reader, through the Word and PowerPoint stream extraction.
#include <cstddef>
#include <cstdint>
#include <string>

#include "binary_parser/parser_internals.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  hub::binary_parser::extract_compound_document_bytes(bytes, "/WordDocument");
  hub::binary_parser::extract_compound_document_bytes(bytes, "/PowerPoint Document");
  return 0;
}
