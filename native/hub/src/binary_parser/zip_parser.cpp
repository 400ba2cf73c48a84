// Text-like entries of a ZIP archive, each under an "=== name ===" heading.

#include <algorithm>
#include <array>

#include "binary_parser/binary_parser.h"
#include "binary_parser/container_text.h"
#include "binary_parser/read_limits.h"
#include "binary_parser/text_rules.h"
#include "binary_parser/zip_reader.h"

namespace hub::binary_parser {
namespace {

constexpr std::array<std::string_view, 22> kTextLikeExtensions = {
    "txt", "md", "html", "htm", "json", "yaml", "yml", "csv", "tsv", "log", "sql",
    "dart", "py", "js", "ts", "swift", "kt", "java", "go", "rs", "eml", "xml"};
// Entries that declare more than this are passed over, while smaller ones are decompressed whole
// and then cut to kZipEntryKeptBytes.
constexpr std::uint64_t kZipEntryDeclaredLimit = 200000;
constexpr std::size_t kZipEntryKeptBytes = 2000;

// Lower-cased extension; only ASCII can match the list, and the one non-ASCII
// letter whose lower case is ASCII is the Kelvin sign.
std::string lower_extension(std::string_view name) {
  // A name without a dot is compared whole, so an entry named "json" counts as text-like while
  // "README" does not.
  const std::size_t dot = name.rfind('.');
  std::string ext(dot == std::string_view::npos ? name : name.substr(dot + 1));
  std::string out;
  for (std::size_t i = 0; i < ext.size(); ++i) {
    if (ext.compare(i, 3, "\xE2\x84\xAA") == 0) {
      out.push_back('k');
      // The sign takes three bytes; together with the loop's own step this moves past all of them.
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

}  // namespace

ExtractionOutcome extract_zip(const std::string& path) {
  auto archive = ZipArchive::open_file(path);
  if (!archive) return ExtractionOutcome::error(archive.error());
  std::string collected;
  bool rest_unread = false;
  for (std::size_t i = 0; i < archive->size(); ++i) {
    // Opened before the filter below, so an encrypted or unsupported entry of any type ends the
    // extraction with its error. A failed read further down skips only that entry.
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
    // Checked after an entry is added, so the text can pass the limit by part of one entry.
    // rest_unread is set when entries follow, whether or not they would have been text-like.
    if (collected.size() >= kMaxNormalizedBytes) {
      rest_unread = i + 1 < archive->size();
      break;
    }
  }
  return finish_collected(collected, "No readable text found in zip", rest_unread);
}

}  // namespace hub::binary_parser
