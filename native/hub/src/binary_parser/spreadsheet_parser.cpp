#include "binary_parser/binary_parser.h"

namespace hub::binary_parser {

ExtractionOutcome extract_xlsx(const std::string&) {
  return ExtractionOutcome::error("Spreadsheet reading is not available in this build");
}

}  // namespace hub::binary_parser
