// Word documents by their piece table (word_document.h); PowerPoint
// documents as the printable ASCII runs of their stream.

#include "binary_parser/binary_parser.h"
#include "binary_parser/compound_file.h"
#include "binary_parser/parser_internals.h"
#include "binary_parser/text_rules.h"
#include "binary_parser/word_document.h"

namespace hub::binary_parser {
namespace {

// Reported both when the path names no stream and when a stream was read but normalising left no
// text.
constexpr const char* kNoStreamText = "No readable compound stream found";

// Tabs, line ends and spaces continue a run, so one run can span several lines; other control
// bytes and those from 0x7F up end it.
bool extends_run(unsigned char b) { return (b >= 0x21 && b <= 0x7E) || b == 0x09 || b == 0x0A || b == 0x0D || b == 0x20; }

// Printable ASCII runs of at least three characters, one per line.
std::string printable_runs(std::string_view bytes) {
  std::string out;
  std::size_t run_start = 0;
  // Trims before measuring, so white space does not count towards the three characters: " ab " is
  // dropped, while "ab", a zero byte and "Hello" yield just "Hello".
  const auto close_run = [&](std::size_t end) {
    const std::string_view run = trim_white_space(bytes.substr(run_start, end - run_start));
    if (run.size() >= 3) {
      if (!out.empty()) out.push_back('\n');
      out.append(run);
    }
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (!extends_run(static_cast<unsigned char>(bytes[i]))) {
      close_run(i);
      // Two breaking bytes in a row leave an empty run here, which the length test drops.
      run_start = i + 1;
    }
  }
  // The last run has no breaking byte after it, so it has to be closed by hand.
  close_run(bytes.size());
  return out;
}

// Takes the result of open or parse unchecked, so both entry points report a failed container in
// the same way.
ExtractionOutcome compound_document_text(const Expected<CompoundFile>& file, std::string_view stream_path) {
  if (!file) return ExtractionOutcome::error(file.error());
  if (stream_path == "/WordDocument") return word_document_text(*file);
  const auto stream = file->find_stream(stream_path);
  if (!stream) return ExtractionOutcome::error(kNoStreamText);
  auto bytes = file->read_stream(*stream);
  if (!bytes) return ExtractionOutcome::error(bytes.error());
  auto text = normalize_text(printable_runs(*bytes));
  if (!text) return ExtractionOutcome::error(kNoStreamText);
  return ExtractionOutcome::text(std::move(*text));
}

}  // namespace

ExtractionOutcome extract_compound_document(const std::string& path, std::string_view stream_path) {
  return compound_document_text(CompoundFile::open(path), stream_path);
}

ExtractionOutcome extract_compound_document_bytes(std::string data, std::string_view stream_path) {
  return compound_document_text(CompoundFile::parse(std::move(data)), stream_path);
}

}  // namespace hub::binary_parser
