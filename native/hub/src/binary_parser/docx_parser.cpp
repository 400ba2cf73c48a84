// DOCX text from word/document.xml: one line per paragraph, runs joined as
// written, tabs as TABs and character references expanded.

#include "binary_parser/binary_parser.h"
#include "binary_parser/container_text.h"
#include "binary_parser/office_text.h"
#include "binary_parser/read_limits.h"
#include "binary_parser/xml_reader.h"
#include "binary_parser/zip_reader.h"

namespace hub::binary_parser {

ExtractionOutcome extract_docx(const std::string& path) {
  auto archive = ZipArchive::open_file(path);
  if (!archive) return ExtractionOutcome::error(archive.error());
  auto entry = archive->open("word/document.xml");
  if (!entry) return ExtractionOutcome::error("Not a valid docx: missing word/document.xml");
  auto xml = archive->read_text(*entry, kMaxZipEntryBytes);
  if (!xml) return ExtractionOutcome::error(xml.error());
  std::string collected;
  if (const auto damage = collect_office_text(xml_as_utf8(std::move(*xml)), '\n', kMaxNormalizedBytes, collected))
    return ExtractionOutcome::error("Damaged docx part word/document.xml: " + *damage);
  return finish_collected(collected, "No text found in docx");
}

}  // namespace hub::binary_parser
