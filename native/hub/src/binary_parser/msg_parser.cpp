// Outlook messages: the Unicode body, or the 8-bit body when the first is
// missing or blank. Subject, sender and attachments are not read.

#include "binary_parser/binary_parser.h"
#include "binary_parser/compound_file.h"
#include "binary_parser/parser_internals.h"
#include "binary_parser/text_rules.h"

namespace hub::binary_parser {
namespace {

ExtractionOutcome msg_text(const Expected<CompoundFile>& file) {
  if (!file) return ExtractionOutcome::error(file.error());
  if (const auto unicode = file->find_stream("/__substg1.0_1000001F")) {
    auto bytes = file->read_stream(*unicode);
    if (!bytes) return ExtractionOutcome::error(bytes.error());
    if (auto text = normalize_text(decode_utf16le_lossy(*bytes))) return ExtractionOutcome::text(std::move(*text));
  }
  if (const auto ansi = file->find_stream("/__substg1.0_1000001E")) {
    auto bytes = file->read_stream(*ansi);
    if (!bytes) return ExtractionOutcome::error(bytes.error());
    if (auto text = normalize_text(decode_utf8_lossy(*bytes))) return ExtractionOutcome::text(std::move(*text));
  }
  return ExtractionOutcome::error("No readable Outlook body stream found");
}

}  // namespace

ExtractionOutcome extract_msg(const std::string& path) { return msg_text(CompoundFile::open(path)); }

ExtractionOutcome extract_msg_bytes(std::string data) { return msg_text(CompoundFile::parse(std::move(data))); }

}  // namespace hub::binary_parser
