#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <climits>
#include <memory>
#include <mutex>

#include "binary_parser/binary_parser.h"
#include "binary_parser/file_bytes.h"
#include "binary_parser/parser_internals.h"
#include "binary_parser/read_limits.h"
#include "binary_parser/text_rules.h"

namespace hub::binary_parser {
namespace {

void quiet_poppler() {
  // The library reports every syntax problem on standard error; the engine's
  // output must stay clean, and a damaged document still yields what it can.
  static std::once_flag once;
  std::call_once(once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

// Bytes that a chunk of whole lines adds to normalised text of `before` bytes.
std::size_t normalized_line_bytes(std::string_view chunk, std::size_t before) {
  std::size_t added = 0;
  std::size_t pos = 0;
  while (pos < chunk.size()) {
    std::size_t end = chunk.find('\n', pos);
    if (end == std::string_view::npos) end = chunk.size();
    const std::size_t length = trim_white_space(chunk.substr(pos, end - pos)).size();
    if (length > 0) added += length + (before + added > 0 ? 1 : 0);
    pos = end + 1;
  }
  return added;
}

}  // namespace

ExtractionOutcome extract_pdf_bytes(const std::string& data) {
  quiet_poppler();
  if (data.size() > static_cast<std::size_t>(INT_MAX)) return ExtractionOutcome::error(size_limit_message("File", kMaxInputFileBytes));
  std::unique_ptr<poppler::document> document(
      poppler::document::load_from_raw_data(data.data(), static_cast<int>(data.size())));
  if (!document) return ExtractionOutcome::error("Could not load the PDF document");
  // A document that opens with an empty password is still encrypted.
  if (document->is_encrypted() || document->is_locked()) {
    return ExtractionOutcome::error("Encrypted PDF is not supported by the current bridge");
  }
  const int pages = document->pages();
  if (pages <= 0) return ExtractionOutcome::error("PDF has no readable pages");

  std::string text;
  std::size_t kept = 0;  // length of the normalised text so far
  bool rest_unread = false;
  for (int i = 0; i < pages; ++i) {
    std::unique_ptr<poppler::page> page(document->create_page(i));
    if (!page) return ExtractionOutcome::error("Could not read page " + std::to_string(i + 1) + " of the PDF document");
    // Content order: the order in which the page draws its text.
    const poppler::byte_array utf8 = page->text(poppler::rectf(), poppler::page::raw_order_layout).to_utf8();
    const std::size_t start = text.size();
    text.append(utf8.begin(), utf8.end());
    if (!text.empty() && text.back() != '\n') text.push_back('\n');
    // Each page ends a line, so later pages can only add after the cap once
    // the normalised text is past it: stop reading pages there, which keeps
    // a document of countless pages from growing the text without bound.
    kept += normalized_line_bytes(std::string_view(text).substr(start), kept);
    if (kept > kMaxNormalizedBytes) {
      rest_unread = i + 1 < pages;
      break;
    }
  }
  auto normalized = normalize_text(text, rest_unread);
  if (!normalized) return ExtractionOutcome::error("No extractable text found in PDF");
  return ExtractionOutcome::text(std::move(*normalized));
}

ExtractionOutcome extract_pdf(const std::string& path) {
  auto data = read_file_bounded(path, kMaxInputFileBytes);
  if (!data) return ExtractionOutcome::error(data.error());
  return extract_pdf_bytes(*data);
}

}  // namespace hub::binary_parser
