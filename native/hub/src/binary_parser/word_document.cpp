#include "binary_parser/word_document.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "binary_parser/read_limits.h"
#include "binary_parser/text_rules.h"

namespace hub::binary_parser {
namespace {

constexpr std::uint16_t kWordIdent = 0xA5EC;
// Word 97 and every later version write a FIB of this number or more.
constexpr std::uint16_t kFirstWord97Fib = 0x00C1;
// fcPlcfBteChpx and fcClx are the 13th and 34th pairs of the FIB's offsets and lengths.
constexpr std::size_t kChpxBinTablePair = 12;
constexpr std::size_t kClxPair = 33;
// Character properties: text a tracked change deleted, and hidden text.
constexpr std::uint16_t kSprmDeleted = 0x0800;
constexpr std::uint16_t kSprmHidden = 0x083C;
constexpr std::size_t kFkpSize = 512;
constexpr const char* kNotWord = "Not a Word document: the WordDocument stream has no Word header";

std::optional<std::uint16_t> word_u16(std::string_view bytes, std::size_t at) {
  if (at + 2 > bytes.size()) return std::nullopt;
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::optional<std::uint32_t> word_u32(std::string_view bytes, std::size_t at) {
  if (at + 4 > bytes.size()) return std::nullopt;
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

struct Piece {
  std::uint32_t cp_start = 0, cp_end = 0;
  std::uint32_t offset = 0;  // byte offset in the WordDocument stream
  bool compressed = false;   // 8-bit Windows-1252, else UTF-16 LE
};

struct Fib {
  bool encrypted = false;
  bool table_one = false;  // the table stream is 1Table, else 0Table
  std::uint32_t clx_offset = 0, clx_size = 0;
  std::uint32_t chpx_offset = 0, chpx_size = 0;  // the bin table of character properties
  // Characters of the stories, in the order they follow one another.
  std::array<std::uint32_t, 7> story_lengths{};
};

std::optional<Fib> read_fib(std::string_view doc, std::string& error) {
  const auto ident = word_u16(doc, 0);
  const auto version = word_u16(doc, 2);
  const auto flags = word_u16(doc, 0x0A);
  if (!ident || *ident != kWordIdent || !version || !flags) {
    error = kNotWord;
    return std::nullopt;
  }
  if (*version < kFirstWord97Fib) {
    error = "Word documents older than Word 97 are not read";
    return std::nullopt;
  }
  Fib fib;
  fib.encrypted = (*flags & 0x0100) != 0;
  fib.table_one = (*flags & 0x0200) != 0;
  // The FIB's three variable parts: 16-bit words, 32-bit longs (the story
  // lengths), then pairs of offsets and lengths.
  std::size_t at = 32;
  const auto words = word_u16(doc, at);
  if (!words) return error = kNotWord, std::nullopt;
  at += 2 + std::size_t(*words) * 2;
  const auto longs = word_u16(doc, at);
  if (!longs || *longs < 11) return error = kNotWord, std::nullopt;
  const std::size_t longs_at = at + 2;
  // ccpText, ccpFtn, ccpHdd, (reserved), ccpAtn, ccpEdn, ccpTxbx, ccpHdrTxbx.
  constexpr std::array<std::size_t, 7> kStoryLongs{3, 4, 5, 7, 8, 9, 10};
  for (std::size_t i = 0; i < kStoryLongs.size(); ++i) {
    const auto length = word_u32(doc, longs_at + kStoryLongs[i] * 4);
    if (!length) return error = kNotWord, std::nullopt;
    fib.story_lengths[i] = *length;
  }
  at = longs_at + std::size_t(*longs) * 4;
  const auto pairs = word_u16(doc, at);
  if (!pairs || *pairs <= kClxPair) return error = kNotWord, std::nullopt;
  const auto clx_offset = word_u32(doc, at + 2 + kClxPair * 8);
  const auto clx_size = word_u32(doc, at + 2 + kClxPair * 8 + 4);
  if (!clx_offset || !clx_size) return error = kNotWord, std::nullopt;
  fib.clx_offset = *clx_offset;
  fib.clx_size = *clx_size;
  fib.chpx_offset = word_u32(doc, at + 2 + kChpxBinTablePair * 8).value_or(0);
  fib.chpx_size = word_u32(doc, at + 2 + kChpxBinTablePair * 8 + 4).value_or(0);
  return fib;
}

// Byte ranges of the WordDocument stream whose characters are not the
// document's text: deleted under tracked changes, or hidden.
class UnseenText {
 public:
  void add(std::uint32_t start, std::uint32_t end) {
    if (start < end) ranges_.emplace_back(start, end);
  }
  void finish() { std::sort(ranges_.begin(), ranges_.end()); }

  // Runs do not overlap: the one that starts last at or before `at` decides.
  bool contains(std::uint64_t at) const {
    const auto after = std::upper_bound(ranges_.begin(), ranges_.end(), at,
                                        [](std::uint64_t value, const auto& range) { return value < range.first; });
    return after != ranges_.begin() && at < std::prev(after)->second;
  }

 private:
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges_;
};

// Whether a property list (grpprl) deletes or hides its text. A toggle's
// operand is 1 (on) or 0x81 (the style's opposite: on, for a style that
// shows its text).
bool hides_text(std::string_view grpprl) {
  std::size_t at = 0;
  while (at + 2 <= grpprl.size()) {
    const std::uint16_t sprm = *word_u16(grpprl, at);
    at += 2;
    std::size_t operand = 0;
    switch (sprm >> 13) {
      case 0: case 1: operand = 1; break;
      case 2: case 4: case 5: operand = 2; break;
      case 3: operand = 4; break;
      case 7: operand = 3; break;
      default:  // a length byte, then that many
        if (at >= grpprl.size()) return false;
        operand = 1 + static_cast<unsigned char>(grpprl[at]);
        break;
    }
    if (at + operand > grpprl.size()) return false;
    if (sprm == kSprmDeleted || sprm == kSprmHidden) {
      const auto value = static_cast<unsigned char>(grpprl[at]);
      if (value == 0x01 || value == 0x81) return true;
    }
    at += operand;
  }
  return false;
}

// The character runs of the document whose properties delete or hide them,
// from the pages (FKPs) the bin table lists. A damaged table or page leaves
// its runs shown rather than fail the document.
UnseenText read_unseen_text(std::string_view doc, std::string_view table, const Fib& fib) {
  UnseenText unseen;
  if (fib.chpx_size < 4 || fib.chpx_offset > table.size() || fib.chpx_size > table.size() - fib.chpx_offset) return unseen;
  const std::string_view plc = table.substr(fib.chpx_offset, fib.chpx_size);
  const std::size_t pages = (plc.size() - 4) / 8;
  for (std::size_t i = 0; i < pages; ++i) {
    const std::uint64_t page = std::uint64_t(*word_u32(plc, (pages + 1) * 4 + i * 4) & 0x3FFFFF) * kFkpSize;
    if (page + kFkpSize > doc.size()) continue;
    const std::string_view fkp = doc.substr(page, kFkpSize);
    const std::size_t runs = static_cast<unsigned char>(fkp[kFkpSize - 1]);
    if (runs == 0 || (runs + 1) * 4 + runs > kFkpSize - 1) continue;
    for (std::size_t r = 0; r < runs; ++r) {
      const std::size_t offset = std::size_t(static_cast<unsigned char>(fkp[(runs + 1) * 4 + r])) * 2;
      if (offset == 0 || offset >= kFkpSize - 1) continue;
      const std::size_t size = static_cast<unsigned char>(fkp[offset]);
      if (hides_text(fkp.substr(offset + 1, std::min(size, kFkpSize - 1 - (offset + 1)))))
        unseen.add(*word_u32(fkp, r * 4), *word_u32(fkp, (r + 1) * 4));
    }
  }
  unseen.finish();
  return unseen;
}

// The piece table of the Clx: property runs (0x01) first, then the pieces (0x02).
std::optional<std::vector<Piece>> read_pieces(std::string_view table, const Fib& fib, std::string& error) {
  error = "Damaged Word document: its piece table cannot be read";
  if (fib.clx_offset > table.size() || fib.clx_size > table.size() - fib.clx_offset) return std::nullopt;
  const std::string_view clx = table.substr(fib.clx_offset, fib.clx_size);
  std::size_t at = 0;
  while (at < clx.size() && clx[at] == 0x01) {
    const auto size = word_u16(clx, at + 1);
    if (!size) return std::nullopt;
    at += 3 + *size;
  }
  if (at >= clx.size() || clx[at] != 0x02) return std::nullopt;
  const auto size = word_u32(clx, at + 1);
  at += 5;
  if (!size || *size > clx.size() - at || *size < 4 || (*size - 4) % 12 != 0) return std::nullopt;
  const std::string_view plc = clx.substr(at, *size);
  const std::size_t count = (*size - 4) / 12;
  std::vector<Piece> pieces;
  pieces.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t start = *word_u32(plc, i * 4);
    const std::uint32_t end = *word_u32(plc, (i + 1) * 4);
    const std::uint32_t fc = *word_u32(plc, (count + 1) * 4 + i * 8 + 2);
    if (end < start) return std::nullopt;
    Piece piece;
    piece.cp_start = start;
    piece.cp_end = end;
    piece.compressed = (fc & 0x40000000u) != 0;
    piece.offset = piece.compressed ? (fc & 0x3FFFFFFFu) / 2 : fc & 0x3FFFFFFFu;
    pieces.push_back(piece);
  }
  error.clear();
  return pieces;
}

// Turns the document's characters into text: breaks into line ends, cells
// into TABs, fields into their results.
class StoryWriter {
 public:
  explicit StoryWriter(std::size_t limit) : limit_(limit) {}

  void character(char32_t c) {
    switch (c) {
      case 0x13:  // a field begins: its code follows
        fields_.push_back(false);
        return;
      case 0x14:  // the field's result follows
        if (!fields_.empty()) fields_.back() = true;
        return;
      case 0x15:  // the field ends
        if (!fields_.empty()) fields_.pop_back();
        return;
      default: break;
    }
    for (const bool showing : fields_)
      if (!showing) return;
    switch (c) {
      case 0x0D:  // paragraph end
      case 0x0B:  // line break
      case 0x0C:  // page or section break
        put('\n');
        return;
      case 0x07:  // a table cell ends; a second in a row ends the row
        if (last_ == 0x07) {
          put('\n');
          last_ = 0;
        } else {
          put('\t');
          last_ = 0x07;
        }
        return;
      case 0x09: put('\t'); return;
      case 0x1E: put('-'); return;  // non-breaking hyphen
      default: break;
    }
    // Pictures, drawn objects, note and comment marks, optional hyphens.
    if (c < 0x20) return;
    last_ = c;
    append_utf8(text_, c);
  }

  // A story ends: what follows starts on a line of its own.
  void end_story() {
    fields_.clear();
    put('\n');
  }

  bool full() const { return text_.size() >= limit_; }
  std::string& text() { return text_; }

 private:
  void put(char c) {
    text_.push_back(c);
    if (c != '\t') last_ = 0;
  }

  std::string text_;
  std::vector<bool> fields_;  // open fields: showing their result, or still in their code
  char32_t last_ = 0;
  std::size_t limit_;
};

// Feeds the characters cp_start to cp_end of the document to `writer`,
// leaving out those `unseen` holds but for the marks that give the text its
// shape (paragraphs, cells, fields).
bool write_range(std::string_view doc, const std::vector<Piece>& pieces, std::uint32_t cp_start,
                 std::uint32_t cp_end, const UnseenText& unseen, StoryWriter& writer) {
  const auto feed = [&](char32_t c, std::uint64_t at) {
    if (unseen.contains(at) && c != 0x0D && c != 0x07 && c != 0x13 && c != 0x14 && c != 0x15) return;
    writer.character(c);
  };
  for (const Piece& piece : pieces) {
    if (writer.full()) return true;
    const std::uint32_t from = std::max(piece.cp_start, cp_start);
    const std::uint32_t to = std::min(piece.cp_end, cp_end);
    if (from >= to) continue;
    const std::uint64_t width = piece.compressed ? 1 : 2;
    const std::uint64_t begin = piece.offset + std::uint64_t(from - piece.cp_start) * width;
    const std::uint64_t end = begin + std::uint64_t(to - from) * width;
    if (end > doc.size()) return false;
    const std::string_view bytes = doc.substr(begin, end - begin);
    if (piece.compressed) {
      const std::string text = decode_cp1252(bytes);
      // Decoded to UTF-8; control characters stay single bytes. Each byte of
      // the stream is one character.
      std::size_t i = 0;
      std::uint64_t at = begin;
      while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
          c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        feed(c, at++);
        i += length;
      }
    } else {
      for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const std::uint64_t at = begin + i;
        char32_t c = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
          const char32_t low = static_cast<unsigned char>(bytes[i + 2]) | static_cast<unsigned char>(bytes[i + 3]) << 8;
          if (low >= 0xDC00 && low <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
          } else {
            c = 0xFFFD;
          }
        } else if (c >= 0xD800 && c <= 0xDFFF) {
          c = 0xFFFD;
        }
        feed(c, at);
      }
    }
  }
  return true;
}

}  // namespace

ExtractionOutcome word_document_text(const CompoundFile& file) {
  const auto doc_entry = file.find_stream("/WordDocument");
  if (!doc_entry) return ExtractionOutcome::error("No readable compound stream found");
  auto doc = file.read_stream(*doc_entry);
  if (!doc) return ExtractionOutcome::error(doc.error());
  std::string error;
  const std::optional<Fib> fib = read_fib(*doc, error);
  if (!fib) return ExtractionOutcome::error(error);
  if (fib->encrypted) return ExtractionOutcome::error("The Word document is password-protected");
  const auto table_entry = file.find_stream(fib->table_one ? "/1Table" : "/0Table");
  if (!table_entry) return ExtractionOutcome::error("Damaged Word document: its table stream is missing");
  auto table = file.read_stream(*table_entry);
  if (!table) return ExtractionOutcome::error(table.error());
  const std::optional<std::vector<Piece>> pieces = read_pieces(*table, *fib, error);
  if (!pieces) return ExtractionOutcome::error(error);
  const UnseenText unseen = read_unseen_text(*doc, *table, *fib);

  // Some room past the cap, so that normalising (which drops blank lines and
  // blanks) still fills it.
  StoryWriter writer(2 * kMaxNormalizedBytes);
  std::uint64_t cp = 0;
  for (const std::uint32_t length : fib->story_lengths) {
    const std::uint64_t end = cp + length;
    if (end > UINT32_MAX) break;
    if (length > 0) {
      if (!write_range(*doc, *pieces, std::uint32_t(cp), std::uint32_t(end), unseen, writer))
        return ExtractionOutcome::error("Damaged Word document: a piece of its text lies outside the file");
      writer.end_story();
    }
    cp = end;
    if (writer.full()) break;
  }
  auto text = normalize_text(writer.text(), writer.full());
  if (!text) return ExtractionOutcome::error("No text found in the Word document");
  return ExtractionOutcome::text(std::move(*text));
}

}  // namespace hub::binary_parser
