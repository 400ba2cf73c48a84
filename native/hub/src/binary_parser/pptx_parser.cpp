// PPTX slides in number order, one line of text per slide: runs joined as
// written, paragraphs and line breaks as spaces, tabs as TABs and character
// references expanded.

#include <limits>

#include "binary_parser/binary_parser.h"
#include "binary_parser/container_text.h"
#include "binary_parser/office_text.h"
#include "binary_parser/read_limits.h"
#include "binary_parser/xml_reader.h"
#include "binary_parser/zip_reader.h"

namespace hub::binary_parser {

ExtractionOutcome extract_pptx(const std::string& path) {
  auto archive = ZipArchive::open_file(path);
  if (!archive) return ExtractionOutcome::error(archive.error());
  std::string collected;
  // Slide numbers stop at the first gap; the bound only guards the counter.
  for (std::size_t n = 1; n <= archive->size(); ++n) {
    const std::string name = "ppt/slides/slide" + std::to_string(n) + ".xml";
    auto entry = archive->open(name);
    if (!entry) break;
    auto xml = archive->read_text(*entry, kMaxZipEntryBytes);
    if (!xml) return ExtractionOutcome::error(xml.error());
    // Slides are read whole: the size is looked at between them.
    constexpr std::size_t kWhole = std::numeric_limits<std::size_t>::max();
    if (const auto damage = collect_office_text(xml_as_utf8(std::move(*xml)), ' ', kWhole, collected))
      return ExtractionOutcome::error("Damaged pptx slide " + name + ": " + *damage);
    if (collected.size() >= kMaxNormalizedBytes) break;
    collected.push_back('\n');
  }
  return finish_collected(collected, "No text found in pptx");
}

}  // namespace hub::binary_parser
