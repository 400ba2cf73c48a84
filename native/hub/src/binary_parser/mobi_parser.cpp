/*
 * Extracts the text of a MOBI book with libmobi, from bytes already in memory. The record table is
 * checked before the library sees the data; then the book is loaded, its raw markup fetched into
 * one buffer, decoded by the book's declared encoding and normalized. A book whose text normalizes
 * to nothing yields its title, author and description instead.
 */
#include <mobi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "binary_parser/binary_parser.h"
#include "binary_parser/file_bytes.h"
#include "binary_parser/parser_internals.h"
#include "binary_parser/read_limits.h"
#include "binary_parser/text_rules.h"
#include "core/byte_order.h"

namespace hub::binary_parser {
namespace {

// Lets the unique_ptr release the book through the library on every return path.
struct MobiFree {
  void operator()(MOBIData* m) const { mobi_free(m); }
};

std::string mobi_error(MOBI_RET code) {
  switch (code) {
    case MOBI_DATA_CORRUPT: return "Damaged MOBI book";
    case MOBI_FILE_ENCRYPTED: return "Encrypted MOBI book is not supported";
    case MOBI_FILE_UNSUPPORTED: return "Unsupported MOBI book type";
    case MOBI_MALLOC_FAILED: return "Out of memory while reading the MOBI book";
    default: return "Could not read the MOBI book (error " + std::to_string(static_cast<int>(code)) + ")";
  }
}

// A metadata string from the library, or nothing; the library allocates it.
std::optional<std::string> take(char* value) {
  if (!value) return std::nullopt;
  // The text is copied out before the library's buffer is freed.
  std::string out = decode_utf8_lossy(value);
  std::free(value);
  return out;
}

// The library sizes each record as the distance to the next record's offset,
// so offsets that run backwards or past the end would make it allocate
// gigabytes. Checked here before the book is handed over.
bool record_table_is_sane(const std::string& data) {
  if (data.size() < 78) return false;
  // The record count is the last two bytes of the 78-byte header, high byte first: 0x01 0x02 means
  // 258 records.
  const std::size_t count = (static_cast<unsigned char>(data[76]) << 8) | static_cast<unsigned char>(data[77]);
  if (count == 0 || 78 + 8 * count > data.size()) return false;
  // Records cannot begin inside the table itself: with 3 entries of 8 bytes, the first offset must
  // be at least 78 + 24 = 102. Equal offsets are allowed and mean an empty record.
  std::uint64_t previous = 78 + 8 * count;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t offset = be32(data, 78 + 8 * i);
    if (offset < previous || offset > data.size()) return false;
    previous = offset;
  }
  return true;
}

}  // namespace

ExtractionOutcome extract_mobi_bytes(const std::string& data) {
  if (!record_table_is_sane(data)) return ExtractionOutcome::error(mobi_error(MOBI_DATA_CORRUPT));
  std::unique_ptr<MOBIData, MobiFree> book(mobi_init());
  if (!book) return ExtractionOutcome::error(mobi_error(MOBI_MALLOC_FAILED));
  // The library reads from a stream; hand it the bytes already read.
  std::string copy = data;
  // fmemopen works on the caller's buffer, so the copy has to outlive the stream, which is closed
  // right after loading.
  FILE* stream = copy.empty() ? nullptr : fmemopen(copy.data(), copy.size(), "rb");
  if (!stream) return ExtractionOutcome::error(mobi_error(MOBI_DATA_CORRUPT));
  const MOBI_RET loaded = mobi_load_file(book.get(), stream);
  std::fclose(stream);
  if (loaded != MOBI_SUCCESS) return ExtractionOutcome::error(mobi_error(loaded));
  if (mobi_is_encrypted(book.get())) return ExtractionOutcome::error(mobi_error(MOBI_FILE_ENCRYPTED));

  const std::size_t max_size = mobi_get_text_maxsize(book.get());
  // The limit is tested before the buffer is allocated, so a huge declared size costs no memory.
  if (max_size > kMaxBookTextBytes) return ExtractionOutcome::error(size_limit_message("Book text", kMaxBookTextBytes));
  std::string raw(max_size + 1, '\0');
  // Goes in as the room available and comes back as the length of the text; the extra byte in the
  // buffer leaves room for a terminator.
  std::size_t length = max_size;
  const MOBI_RET got = mobi_get_rawml(book.get(), raw.data(), &length);
  if (got != MOBI_SUCCESS) return ExtractionOutcome::error(mobi_error(got));
  raw.resize(std::min(length, max_size));

  // The header and its encoding field are pointers that may be null; the text is then decoded as
  // UTF-8.
  const bool cp1252 = book->mh && book->mh->text_encoding && *book->mh->text_encoding == MOBI_CP1252;
  const std::string content = cp1252 ? decode_cp1252(raw) : decode_utf8_lossy(raw);
  if (auto text = normalize_text(content)) return ExtractionOutcome::text(std::move(*text));

  // The label alone survives normalizing, so a book without any metadata still gives "Title:" and
  // not an error.
  std::string fallback = "Title: " + take(mobi_meta_get_title(book.get())).value_or("");
  if (auto author = take(mobi_meta_get_author(book.get())); author && !author->empty()) fallback += "\nAuthor: " + *author;
  if (auto description = take(mobi_meta_get_description(book.get())); description && !description->empty()) fallback += "\n" + *description;
  auto text = normalize_text(fallback);
  return ExtractionOutcome::text(text.value_or("Title:"));
}

ExtractionOutcome extract_mobi(const std::string& path) {
  auto data = read_file_bounded(path, kMaxInputFileBytes);
  if (!data) return ExtractionOutcome::error(data.error());
  return extract_mobi_bytes(*data);
}

}  // namespace hub::binary_parser
