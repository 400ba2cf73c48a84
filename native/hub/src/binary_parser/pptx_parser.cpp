// PPTX slides in number order, one line of text runs per slide.

#include <algorithm>

#include "binary_parser/binary_parser.h"
#include "binary_parser/container_text.h"
#include "binary_parser/read_limits.h"
#include "binary_parser/regex.h"
#include "binary_parser/zip_reader.h"

namespace hub::binary_parser {

ExtractionOutcome extract_pptx(const std::string& path) {
  auto archive = ZipArchive::open_file(path);
  if (!archive) return ExtractionOutcome::error(archive.error());
  const Regex run("<a:t[^>]*>(.*?)</a:t>");
  std::string collected;
  // Slide numbers stop at the first gap; the bound only guards the counter.
  for (std::size_t n = 1; n <= archive->size(); ++n) {
    auto entry = archive->open("ppt/slides/slide" + std::to_string(n) + ".xml");
    if (!entry) break;
    auto xml = archive->read_text(*entry, kMaxZipEntryBytes);
    if (!xml) return ExtractionOutcome::error(xml.error());
    run.for_each_group1(*xml, [&](std::string_view text) {
      collected.append(text);
      collected.push_back(' ');
      return true;
    });
    if (collected.size() >= kMaxNormalizedBytes) break;
    collected.push_back('\n');
  }
  return finish_collected(collected, "No text found in pptx");
}

}  // namespace hub::binary_parser
