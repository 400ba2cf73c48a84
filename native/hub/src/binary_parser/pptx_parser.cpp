// PPTX slides in the order of the presentation's slide list, one line of
// text per slide: runs joined as written, paragraphs and line breaks as
// spaces, tabs as TABs and character references expanded; the slide's
// speaker notes on the line after it, without the notes page's fields (its
// slide number and date).

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "binary_parser/binary_parser.h"
#include "binary_parser/container_text.h"
#include "binary_parser/office_text.h"
#include "binary_parser/read_limits.h"
#include "binary_parser/xml_helpers.h"
#include "binary_parser/xml_reader.h"
#include "binary_parser/zip_reader.h"

namespace hub::binary_parser {
namespace {

constexpr std::string_view kSlidePrefix = "ppt/slides/slide";
constexpr std::string_view kSlideSuffix = ".xml";

// The slide parts that ppt/presentation.xml lists, in its order; empty when
// it is missing, damaged or lists none that the archive holds.
std::vector<std::string> listed_slides(const ZipArchive& archive) {
  std::vector<std::string> slides;
  auto xml = read_xml_part(archive, "ppt/presentation.xml");
  if (!xml) return slides;
  const auto targets = read_relationships(archive, "ppt/_rels/presentation.xml.rels");
  std::unordered_set<std::string> seen;
  XmlReader reader(*xml);
  for (auto token = reader.next(); token != XmlReader::Token::kDone; token = reader.next()) {
    if (token == XmlReader::Token::kError) return {};
    if (token != XmlReader::Token::kStart || !reader.is("sldId")) continue;
    const auto target = targets.find(reader.prefixed_attribute("id"));
    if (target == targets.end()) continue;
    std::string part = resolve_target("ppt/", target->second);
    if (archive.find(part) && seen.insert(part).second) slides.push_back(std::move(part));
  }
  return slides;
}

// Every part named ppt/slides/slide<n>.xml, by n: the order when the slide
// list cannot be read. A gap in the numbers leaves out no slide.
std::vector<std::string> numbered_slides(const ZipArchive& archive) {
  std::vector<std::pair<std::size_t, std::string>> numbered;
  for (std::size_t i = 0; i < archive.size(); ++i) {
    const std::string& name = archive.entry(i).name;
    if (!name.starts_with(kSlidePrefix) || !name.ends_with(kSlideSuffix)) continue;
    const std::string_view digits =
        std::string_view(name).substr(kSlidePrefix.size(), name.size() - kSlidePrefix.size() - kSlideSuffix.size());
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    numbered.emplace_back(std::stoul(std::string(digits)), name);
  }
  std::sort(numbered.begin(), numbered.end());
  std::vector<std::string> slides;
  for (auto& [number, name] : numbered) slides.push_back(std::move(name));
  return slides;
}

// The notes page of a slide part, by the slide's relationships; empty when it has none.
std::string notes_part(const ZipArchive& archive, const std::string& slide) {
  const std::size_t slash = slide.rfind('/');
  const std::string folder = slide.substr(0, slash + 1);
  auto rels = read_xml_part(archive, folder + "_rels/" + slide.substr(slash + 1) + ".rels");
  if (!rels) return {};
  XmlReader reader(*rels);
  for (auto token = reader.next(); token != XmlReader::Token::kDone; token = reader.next()) {
    if (token == XmlReader::Token::kError) return {};
    if (token == XmlReader::Token::kStart && reader.is("Relationship") && reader.attribute("Type").ends_with("/notesSlide"))
      return resolve_target(folder, reader.attribute("Target"));
  }
  return {};
}

}  // namespace

ExtractionOutcome extract_pptx(const std::string& path) {
  auto archive = ZipArchive::open_file(path);
  if (!archive) return ExtractionOutcome::error(archive.error());
  std::vector<std::string> slides = listed_slides(*archive);
  if (slides.empty()) slides = numbered_slides(*archive);
  std::string collected;
  bool rest_unread = false;
  for (const std::string& name : slides) {
    auto entry = archive->open(name);
    if (!entry) return ExtractionOutcome::error(entry.error());
    auto xml = archive->read_text(*entry, kMaxZipEntryBytes);
    if (!xml) return ExtractionOutcome::error(xml.error());
    // Slides are read whole: the size is looked at between them.
    constexpr std::size_t kWhole = std::numeric_limits<std::size_t>::max();
    if (const auto damage = collect_office_text(xml_as_utf8(std::move(*xml)), ' ', kWhole, collected))
      return ExtractionOutcome::error("Damaged pptx slide " + name + ": " + *damage);
    // Notes that cannot be read leave the slide's own text as it is.
    if (const std::string notes = notes_part(*archive, name); !notes.empty()) {
      if (auto page = read_xml_part(*archive, notes)) {
        std::string text;
        if (!collect_office_text(*page, ' ', kWhole, text, false)) collected += '\n' + text;
      }
    }
    if (collected.size() >= kMaxNormalizedBytes) {
      rest_unread = &name != &slides.back();
      break;
    }
    collected.push_back('\n');
  }
  return finish_collected(collected, "No text found in pptx", rest_unread);
}

}  // namespace hub::binary_parser
