#pragma once

// Document text extraction: one entry point that checks a path, picks a parser
// by the format hint and returns normalised text or an error message. The
// module keeps no state between calls; every call opens its file anew.

#include <optional>
#include <string>
#include <string_view>

namespace hub::binary_parser {

// Either a normalised text or an error message, both UTF-8.
class ExtractionOutcome {
 public:
  static ExtractionOutcome text(std::string value) { return ExtractionOutcome(true, std::move(value)); }
  static ExtractionOutcome error(std::string message) { return ExtractionOutcome(false, std::move(message)); }

  bool is_text() const { return ok_; }
  bool is_error() const { return !ok_; }
  // The text of a text outcome, or the message of an error outcome.
  const std::string& value() const { return value_; }

 private:
  ExtractionOutcome(bool ok, std::string value) : ok_(ok), value_(std::move(value)) {}
  bool ok_;
  std::string value_;
};

// The one operation the rest of the engine calls.
ExtractionOutcome extract_text(const std::string& path, std::string_view format_hint);

// Trims every line, drops empty lines, joins with LF and caps the result at
// 50000 bytes, after a whole word where one ends near the cap. A text that
// was cut, or whose parser left more of the file unread (`rest_unread`),
// ends with kTextCutNotice on a line of its own. Nothing when no line has
// content.
std::optional<std::string> normalize_text(std::string_view text, bool rest_unread = false);

// Single-file formats.
ExtractionOutcome extract_pdf(const std::string& path);
ExtractionOutcome extract_compound_document(const std::string& path, std::string_view stream_path);
ExtractionOutcome extract_msg(const std::string& path);
ExtractionOutcome extract_mobi(const std::string& path);

// Container formats.
ExtractionOutcome extract_zip(const std::string& path);
ExtractionOutcome extract_epub(const std::string& path);
ExtractionOutcome extract_docx(const std::string& path);
ExtractionOutcome extract_pptx(const std::string& path);
ExtractionOutcome extract_xlsx(const std::string& path);

}  // namespace hub::binary_parser
