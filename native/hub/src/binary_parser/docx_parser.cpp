// DOCX text: the body of word/document.xml, one line per paragraph, runs
// joined as written, tabs as TABs and character references expanded; then,
// as a Word 97 document's stories follow one another, the footnotes, the
// headers and footers, the comments and the endnotes. Hidden runs and what
// tracked changes deleted are left out.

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

constexpr const char* kBody = "word/document.xml";

// The parts of the other stories, in the order they follow the body: by the
// body's relationships, by their usual names when it has none.
std::vector<std::string> story_parts(const ZipArchive& archive) {
  std::vector<std::string> footnotes, headers, comments, endnotes;
  auto rels = read_xml_part(archive, "word/_rels/document.xml.rels");
  if (rels) {
    XmlReader reader(*rels);
    for (auto token = reader.next(); token != XmlReader::Token::kDone; token = reader.next()) {
      if (token == XmlReader::Token::kError) break;
      if (token != XmlReader::Token::kStart || !reader.is("Relationship")) continue;
      const std::string type = reader.attribute("Type");
      const std::string part = resolve_target("word/", reader.attribute("Target"));
      const auto kind = [&](std::string_view name) {
        return type.size() > name.size() && type.ends_with(name) && type[type.size() - name.size() - 1] == '/';
      };
      if (kind("footnotes")) footnotes.push_back(part);
      if (kind("header") || kind("footer")) headers.push_back(part);
      if (kind("comments")) comments.push_back(part);
      if (kind("endnotes")) endnotes.push_back(part);
    }
  } else {
    footnotes = {"word/footnotes.xml"};
    comments = {"word/comments.xml"};
    endnotes = {"word/endnotes.xml"};
  }
  std::vector<std::string> parts = footnotes;
  for (auto* group : {&headers, &comments, &endnotes}) parts.insert(parts.end(), group->begin(), group->end());
  return parts;
}

}  // namespace

ExtractionOutcome extract_docx(const std::string& path) {
  auto archive = ZipArchive::open_file(path);
  if (!archive) return ExtractionOutcome::error(archive.error());
  auto entry = archive->open(kBody);
  if (!entry) return ExtractionOutcome::error("Not a valid docx: missing word/document.xml");
  auto xml = archive->read_text(*entry, kMaxZipEntryBytes);
  if (!xml) return ExtractionOutcome::error(xml.error());
  std::string collected;
  // Twice the cap: what normalising drops still leaves the cap filled.
  constexpr std::size_t kCollected = 2 * kMaxNormalizedBytes;
  if (const auto damage = collect_office_text(xml_as_utf8(std::move(*xml)), '\n', kCollected, collected))
    return ExtractionOutcome::error("Damaged docx part word/document.xml: " + *damage);
  // A story part that is missing or damaged adds nothing: the body was read.
  for (const std::string& part : story_parts(*archive)) {
    if (collected.size() >= kCollected) break;
    auto story = read_xml_part(*archive, part);
    if (!story) continue;
    std::string text;
    if (collect_office_text(*story, '\n', kCollected - collected.size(), text)) continue;
    collected += text;
  }
  return finish_collected(collected, "No text found in docx", collected.size() >= kCollected);
}

}  // namespace hub::binary_parser
