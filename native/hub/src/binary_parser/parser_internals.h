#pragma once

// Entry points that work on bytes already in memory: the path-taking parsers
// call them after a bounded read, and the fuzz targets call them directly.

#include <string>
#include <string_view>

#include "binary_parser/binary_parser.h"

namespace hub::binary_parser {

ExtractionOutcome extract_pdf_bytes(const std::string& data);
ExtractionOutcome extract_mobi_bytes(const std::string& data);
ExtractionOutcome extract_compound_document_bytes(std::string data, std::string_view stream_path);
ExtractionOutcome extract_msg_bytes(std::string data);

}  // namespace hub::binary_parser
