// EPUB chapters in the reading order of the package document's spine (the
// navigation document, a table of contents, left out), or, without a
// readable spine, every HTML part in name order with the numbers in names
// compared as numbers. Each chapter's head, scripts and styles are taken out
// of the raw markup, its tags turned into line ends, spaces or nothing, and
// the character references of the text expanded.

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "binary_parser/binary_parser.h"
#include "binary_parser/container_text.h"
#include "binary_parser/html_text.h"
#include "binary_parser/read_limits.h"
#include "binary_parser/regex.h"
#include "binary_parser/xml_helpers.h"
#include "binary_parser/xml_reader.h"
#include "binary_parser/zip_reader.h"

namespace hub::binary_parser {
namespace {

bool is_html_name(std::string_view name) {
  return name.ends_with(".html") || name.ends_with(".xhtml") || name.ends_with(".htm");
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A manifest reference as a part name: its fragment dropped, its percent
// escapes decoded.
std::string href_part(std::string_view href) {
  href = href.substr(0, href.find('#'));
  std::string out;
  for (std::size_t i = 0; i < href.size(); ++i) {
    if (href[i] == '%' && i + 2 < href.size() && hex_digit(href[i + 1]) >= 0 && hex_digit(href[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_digit(href[i + 1]) * 16 + hex_digit(href[i + 2])));
      i += 2;
    } else {
      out.push_back(href[i]);
    }
  }
  return out;
}

// The package document's name, from the container's first rootfile.
std::string package_document(const ZipArchive& archive) {
  auto xml = read_xml_part(archive, "META-INF/container.xml");
  if (!xml) return {};
  XmlReader reader(*xml);
  for (auto token = reader.next(); token != XmlReader::Token::kDone; token = reader.next()) {
    if (token == XmlReader::Token::kError) return {};
    if (token == XmlReader::Token::kStart && reader.is("rootfile")) return reader.attribute("full-path");
  }
  return {};
}

// The parts of the spine in its order, each once; empty without a readable one.
std::vector<std::string> spine_chapters(const ZipArchive& archive) {
  const std::string package = package_document(archive);
  if (package.empty()) return {};
  auto xml = read_xml_part(archive, package);
  if (!xml) return {};
  const std::string folder = package.substr(0, package.rfind('/') + 1);
  struct Item {
    std::string part;
    bool navigation = false;
  };
  std::unordered_map<std::string, Item> manifest;
  std::vector<std::string> spine;
  XmlReader reader(*xml);
  for (auto token = reader.next(); token != XmlReader::Token::kDone; token = reader.next()) {
    if (token == XmlReader::Token::kError) return {};
    if (token != XmlReader::Token::kStart) continue;
    if (reader.is("item")) {
      const std::string properties = " " + reader.attribute("properties") + " ";
      manifest[reader.attribute("id")] = {resolve_target(folder, href_part(reader.attribute("href"))),
                                          properties.find(" nav ") != std::string::npos};
    } else if (reader.is("itemref")) {
      spine.push_back(reader.attribute("idref"));
    }
  }
  std::vector<std::string> chapters;
  std::unordered_set<std::string> seen;
  for (const std::string& id : spine) {
    const auto item = manifest.find(id);
    if (item == manifest.end() || item->second.navigation) continue;
    if (archive.find(item->second.part) && seen.insert(item->second.part).second) chapters.push_back(item->second.part);
  }
  return chapters;
}

// "ch2" before "ch10": runs of digits compare by their value.
bool natural_less(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && digit(a[ei])) ++ei;
      while (ej < b.size() && digit(b[ej])) ++ej;
      std::string_view na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
      while (na.size() > 1 && na.front() == '0') na.remove_prefix(1);
      while (nb.size() > 1 && nb.front() == '0') nb.remove_prefix(1);
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
      i = ei;
      j = ej;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  return a.size() - i < b.size() - j;
}

std::vector<std::string> named_chapters(const ZipArchive& archive) {
  std::vector<std::string> chapters;
  for (std::size_t i = 0; i < archive.size(); ++i) {
    const std::string& name = archive.entry(i).name;
    if (is_html_name(name)) chapters.push_back(name);
  }
  std::sort(chapters.begin(), chapters.end(), [](const std::string& a, const std::string& b) {
    return natural_less(a, b) || (!natural_less(b, a) && a < b);
  });
  return chapters;
}

}  // namespace

ExtractionOutcome extract_epub(const std::string& path) {
  auto archive = ZipArchive::open_file(path);
  if (!archive) return ExtractionOutcome::error(archive.error());
  std::vector<std::string> chapters = spine_chapters(*archive);
  if (chapters.empty()) chapters = named_chapters(*archive);

  // The head holds the chapter's title again, and its scripts and styles.
  const Regex head("(?si)<head[\\s>].*?</head\\s*>");
  const Regex script("(?si)<script.*?>.*?</script>");
  const Regex style("(?si)<style.*?>.*?</style>");
  std::string collected;
  bool rest_unread = false;
  for (const std::string& name : chapters) {
    auto entry = archive->open(name);
    if (!entry) return ExtractionOutcome::error(entry.error());
    auto text = archive->read_text(*entry, kMaxZipEntryBytes);
    if (!text) return ExtractionOutcome::error(text.error());
    const std::string markup = style.replace_all(script.replace_all(head.replace_all(*text, ""), ""), "");
    // References are expanded once the tags are gone, so "&lt;b&gt;" stays text.
    collected += expand_html_references(strip_html_tags(markup));
    if (collected.size() >= kMaxNormalizedBytes) {
      rest_unread = &name != &chapters.back();
      break;
    }
    collected.push_back('\n');
  }
  return finish_collected(collected, "No text found in epub", rest_unread);
}

}  // namespace hub::binary_parser
