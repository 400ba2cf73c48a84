/*
 * Routes a source file to the extractor for its format, chosen by the caller's hint alone: neither
 * the extension in the path nor the file's content is looked at here. The path is checked before
 * the hint, so a path that cannot be used gives its own error even when the format is unsupported
 * too.
 */
#include <sys/stat.h>

#include "binary_parser/binary_parser.h"
#include "binary_parser/text_rules.h"

namespace hub::binary_parser {

ExtractionOutcome extract_text(const std::string& path, std::string_view format_hint) {
  // The comparisons below are exact and in lower case, so the hint is trimmed and folded first.
  const std::string hint = ascii_lower(trim_white_space(format_hint));

  struct stat info {};
  // A NUL byte would silently cut the path short at the system call.
  if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &info) != 0) {
    return ExtractionOutcome::error("Source file does not exist: " + path);
  }
  // stat follows symbolic links, so a link to a regular file passes.
  if (!S_ISREG(info.st_mode)) {
    return ExtractionOutcome::error("Source path is not a file: " + path);
  }

  if (hint == "pdf") return extract_pdf(path);
  if (hint == "doc") return extract_compound_document(path, "/WordDocument");
  if (hint == "ppt") return extract_compound_document(path, "/PowerPoint Document");
  if (hint == "msg") return extract_msg(path);
  if (hint == "mobi" || hint == "azw" || hint == "azw3") return extract_mobi(path);
  if (hint == "docx") return extract_docx(path);
  if (hint == "pptx") return extract_pptx(path);
  if (hint == "xls" || hint == "xlsx") return extract_xlsx(path);
  if (hint == "epub") return extract_epub(path);
  if (hint == "zip") return extract_zip(path);
  return ExtractionOutcome::error("Unsupported format: " + hint);
}

}  // namespace hub::binary_parser
