// ZIP archives, EPUB books, DOCX documents and PPTX presentations: text found
// in the raw entries, without parsing their XML.

#include <algorithm>
#include <array>

#include "binary_parser/binary_parser.h"
#include "binary_parser/read_limits.h"
#include "binary_parser/regex.h"
#include "binary_parser/text_rules.h"
#include "binary_parser/zip_reader.h"

namespace hub::binary_parser {
namespace {

// Written in lower case and without the dot, to match what lower_extension returns.
constexpr std::array<std::string_view, 22> kTextLikeExtensions = {
    "txt", "md", "html", "htm", "json", "yaml", "yml", "csv", "tsv", "log", "sql",
    "dart", "py", "js", "ts", "swift", "kt", "java", "go", "rs", "eml", "xml"};
// Entries declaring more than this are skipped; the same number is the limit given to the read.
constexpr std::uint64_t kZipEntryDeclaredLimit = 200000;
constexpr std::size_t kZipEntryKeptBytes = 2000;

// Lower-cased extension; only ASCII can match the list, and the one non-ASCII
// letter whose lower case is ASCII is the Kelvin sign.
std::string lower_extension(std::string_view name) {
  // A name without a dot is used whole, so an entry called just "LOG" counts as a log file.
  const std::size_t dot = name.rfind('.');
  std::string ext(dot == std::string_view::npos ? name : name.substr(dot + 1));
  std::string out;
  for (std::size_t i = 0; i < ext.size(); ++i) {
    // The sign takes three bytes in UTF-8: i += 2 and the loop's own step pass over them together.
    // Near the end of the name compare sees fewer than three bytes and does not match.
    if (ext.compare(i, 3, "\xE2\x84\xAA") == 0) {
      out.push_back('k');
      i += 2;
    } else {
      const char c = ext[i];
      out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
  }
  return out;
}

bool is_text_like(std::string_view name) {
  const std::string ext = lower_extension(name);
  return std::find(kTextLikeExtensions.begin(), kTextLikeExtensions.end(), ext) != kTextLikeExtensions.end();
}

// Shared last step: when normalising leaves nothing, the caller's own message becomes the error.
ExtractionOutcome finish(const std::string& collected, const char* empty_message) {
  auto text = normalize_text(collected);
  if (!text) return ExtractionOutcome::error(empty_message);
  return ExtractionOutcome::text(std::move(*text));
}

}  // namespace

// Joins the start of each text-like entry under a heading with its name. Entries are opened before
// they are filtered, so one that fails to open ends the extraction even if it would have been
// skipped, while one that fails to read is just left out.
ExtractionOutcome extract_zip(const std::string& path) {
  auto archive = ZipArchive::open_file(path);
  if (!archive) return ExtractionOutcome::error(archive.error());
  std::string collected;
  for (std::size_t i = 0; i < archive->size(); ++i) {
    auto entry = archive->open(i);
    if (!entry) return ExtractionOutcome::error(entry.error());
    const ZipArchive::Entry& info = archive->entry(i);
    if (info.is_directory() || info.name.find("__MACOSX") != std::string::npos || !is_text_like(info.name) ||
        info.uncompressed_size > kZipEntryDeclaredLimit) {
      continue;
    }
    auto text = archive->read_text(*entry, kZipEntryDeclaredLimit);
    if (!text) continue;
    collected += "=== " + info.name + " ===\n";
    collected.append(cut_on_char_boundary(*text, kZipEntryKeptBytes));
    collected += "\n\n";
    // Stops unpacking further entries once there is as much raw text as the normalised result may
    // hold.
    if (collected.size() >= kMaxNormalizedBytes) break;
  }
  return finish(collected, "No readable text found in zip");
}

// Gathers the HTML entries by name and joins their text. Unlike in extract_zip, a chapter that
// cannot be read fails the whole book.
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
  // Puts chapters in byte order of their names, independent of their order in the archive:
  // ch02.html comes before ch10.html.
  std::sort(chapters.begin(), chapters.end());

  // (?s) lets the dot cross line ends, and the lazy .*? stops at the first closing tag; a greedy
  // match would swallow the text between two scripts.
  const Regex script("(?s)<script.*?>.*?</script>");
  const Regex style("(?s)<style.*?>.*?</style>");
  const Regex tag("<[^>]*>");
  std::string collected;
  for (const std::string& name : chapters) {
    auto entry = archive->open(name);
    if (!entry) return ExtractionOutcome::error(entry.error());
    auto text = archive->read_text(*entry, kMaxZipEntryBytes);
    if (!text) return ExtractionOutcome::error(text.error());
    // Scripts and styles must go before the tags, or their contents would remain as text. A tag
    // becomes a space so that words around it stay apart: "<p>a</p><p>b</p>" gives " a  b ".
    collected += tag.replace_all(style.replace_all(script.replace_all(*text, ""), ""), " ");
    if (collected.size() >= kMaxNormalizedBytes) break;
    collected.push_back('\n');
  }
  return finish(collected, "No text found in epub");
}

ExtractionOutcome extract_docx(const std::string& path) {
  auto archive = ZipArchive::open_file(path);
  if (!archive) return ExtractionOutcome::error(archive.error());
  auto entry = archive->open("word/document.xml");
  // Here a failed open means the file is not a usable document, so the message says so; a failed
  // read passes on the archive's own error.
  if (!entry) return ExtractionOutcome::error("Not a valid docx: missing word/document.xml");
  auto xml = archive->read_text(*entry, kMaxZipEntryBytes);
  if (!xml) return ExtractionOutcome::error(xml.error());
  const Regex run("<w:t[^>]*>(.*?)</w:t>");
  std::string collected;
  // Returning false ends the matching early, so a long document is not scanned past the cap.
  run.for_each_group1(*xml, [&](std::string_view text) {
    collected.append(text);
    if (collected.size() >= kMaxNormalizedBytes) return false;
    collected.push_back(' ');
    return true;
  });
  return finish(collected, "No text found in docx");
}

ExtractionOutcome extract_pptx(const std::string& path) {
  auto archive = ZipArchive::open_file(path);
  if (!archive) return ExtractionOutcome::error(archive.error());
  const Regex run("<a:t[^>]*>(.*?)</a:t>");
  std::string collected;
  // Slide numbers stop at the first gap; the bound only guards the counter.
  for (std::size_t n = 1; n <= archive->size(); ++n) {
    // Asking for slides by number keeps them in numeric order, slide2 before slide10, whatever
    // their order in the archive. The archive cannot hold more slides than entries, so size() is a
    // sufficient bound.
    auto entry = archive->open("ppt/slides/slide" + std::to_string(n) + ".xml");
    if (!entry) break;
    auto xml = archive->read_text(*entry, kMaxZipEntryBytes);
    if (!xml) return ExtractionOutcome::error(xml.error());
    // The callback does not stop early: a slide is collected whole and the cap is tested after it,
    // so the text may run past the cap by part of a slide.
    run.for_each_group1(*xml, [&](std::string_view text) {
      collected.append(text);
      collected.push_back(' ');
      return true;
    });
    if (collected.size() >= kMaxNormalizedBytes) break;
    collected.push_back('\n');
  }
  return finish(collected, "No text found in pptx");
}

}  // namespace hub::binary_parser
