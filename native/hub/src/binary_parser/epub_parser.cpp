// EPUB chapters in name order, with scripts and styles taken out of the raw
// markup, its tags turned into line ends, spaces or nothing, and the character
// references of the text expanded.

#include <algorithm>

#include "binary_parser/binary_parser.h"
#include "binary_parser/container_text.h"
#include "binary_parser/html_text.h"
#include "binary_parser/read_limits.h"
#include "binary_parser/regex.h"
#include "binary_parser/zip_reader.h"

namespace hub::binary_parser {

ExtractionOutcome extract_epub(const std::string& path) {
  auto archive = ZipArchive::open_file(path);
  if (!archive) return ExtractionOutcome::error(archive.error());
  std::vector<std::string> chapters;
  for (std::size_t i = 0; i < archive->size(); ++i) {
    const std::string& name = archive->entry(i).name;
    const auto ends_with = [&](std::string_view suffix) {
      return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    if (ends_with(".html") || ends_with(".xhtml") || ends_with(".htm")) chapters.push_back(name);
  }
  std::sort(chapters.begin(), chapters.end());

  const Regex script("(?s)<script.*?>.*?</script>");
  const Regex style("(?s)<style.*?>.*?</style>");
  std::string collected;
  for (const std::string& name : chapters) {
    auto entry = archive->open(name);
    if (!entry) return ExtractionOutcome::error(entry.error());
    auto text = archive->read_text(*entry, kMaxZipEntryBytes);
    if (!text) return ExtractionOutcome::error(text.error());
    // References are expanded once the tags are gone, so "&lt;b&gt;" stays text.
    collected += expand_html_references(strip_html_tags(style.replace_all(script.replace_all(*text, ""), "")));
    if (collected.size() >= kMaxNormalizedBytes) break;
    collected.push_back('\n');
  }
  return finish_collected(collected, "No text found in epub");
}

}  // namespace hub::binary_parser
