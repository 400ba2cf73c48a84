// DOCX text runs found in the raw markup of word/document.xml, joined by spaces.

#include <algorithm>

#include "binary_parser/binary_parser.h"
#include "binary_parser/container_text.h"
#include "binary_parser/read_limits.h"
#include "binary_parser/regex.h"
#include "binary_parser/zip_reader.h"

namespace hub::binary_parser {

ExtractionOutcome extract_docx(const std::string& path) {
  auto archive = ZipArchive::open_file(path);
  if (!archive) return ExtractionOutcome::error(archive.error());
  auto entry = archive->open("word/document.xml");
  if (!entry) return ExtractionOutcome::error("Not a valid docx: missing word/document.xml");
  auto xml = archive->read_text(*entry, kMaxZipEntryBytes);
  if (!xml) return ExtractionOutcome::error(xml.error());
  const Regex run("<w:t[^>]*>(.*?)</w:t>");
  std::string collected;
  run.for_each_group1(*xml, [&](std::string_view text) {
    collected.append(text);
    if (collected.size() >= kMaxNormalizedBytes) return false;
    collected.push_back(' ');
    return true;
  });
  return finish_collected(collected, "No text found in docx");
}

}  // namespace hub::binary_parser
