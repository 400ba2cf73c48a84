// XLS (BIFF8) record reader on the compound-file reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "binary_parser/spreadsheet_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto workbook = hub::binary_parser::open_xls_bytes(std::string(reinterpret_cast<const char*>(data), size));
  if (!workbook) return 0;
  const std::size_t sheets = (*workbook)->sheet_names().size();
  // No more than 16 sheets are read, which bounds the work for an input that declares a great many
  // of them.
  for (std::size_t i = 0; i < sheets && i < 16; ++i) (*workbook)->sheet(i);
  return 0;
}
