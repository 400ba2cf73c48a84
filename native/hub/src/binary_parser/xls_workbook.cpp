// Legacy XLS workbooks (BIFF8) read from the "Workbook" stream of the compound
// file: sheet list, shared strings, number formats, and the cells of each
// sheet, including the cached results of formula cells.

#include <cstring>
#include <unordered_map>

#include "binary_parser/compound_file.h"
#include "binary_parser/spreadsheet_reader.h"
#include "binary_parser/text_rules.h"

namespace hub::binary_parser {
namespace {

// Record types of the BIFF8 stream. load() acts on those of the workbook globals and sheet() on
// those that hold cells. A type without a case falls to the default branch of either loop and is
// passed over, so a new kind of cell needs its value here and a case there.
enum : std::uint16_t {
  kFormula = 0x0006,
  kEof = 0x000A,
  kDateMode = 0x0022,
  kFilePass = 0x002F,
  kContinue = 0x003C,
  kBoundSheet = 0x0085,
  kMulRk = 0x00BD,
  kXf = 0x00E0,
  kSst = 0x00FC,
  kLabelSst = 0x00FD,
  kNumber = 0x0203,
  kLabel = 0x0204,
  kBoolErr = 0x0205,
  kString = 0x0207,
  kRk = 0x027E,
  kFormat = 0x041E,
  kBof = 0x0809,
};

// Little-endian, put together byte by byte so that neither alignment nor the machine's byte order
// matters. A field that would run past the end of the payload reads as 0, so a caller that must
// tell a missing field from a real zero checks the size first.
std::uint16_t u16(std::string_view p, std::size_t at) {
  return at + 2 <= p.size() ? static_cast<std::uint16_t>(static_cast<unsigned char>(p[at]) | (static_cast<unsigned char>(p[at + 1]) << 8)) : 0;
}
std::uint32_t u32(std::string_view p, std::size_t at) {
  return at + 4 <= p.size() ? static_cast<std::uint32_t>(u16(p, at)) | (static_cast<std::uint32_t>(u16(p, at + 2)) << 16) : 0;
}
// Joins the two halves as an integer and copies the bits, since a cast would convert the number
// instead of reinterpreting it.
double f64(std::string_view p, std::size_t at) {
  std::uint64_t bits = static_cast<std::uint64_t>(u32(p, at)) | (static_cast<std::uint64_t>(u32(p, at + 4)) << 32);
  double d = 0;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// The payload is a view into the stream it was read from, so it holds good while that string lives
// unchanged.
struct Record {
  std::uint16_t type = 0;
  std::string_view data;
};

// Walks the records of the stream from an offset; stops on a damaged header.
class Records {
 public:
  Records(std::string_view stream, std::size_t offset) : stream_(stream), pos_(offset) {}
  bool next(Record& record) {
    if (pos_ + 4 > stream_.size()) return false;
    record.type = u16(stream_, pos_);
    const std::size_t size = u16(stream_, pos_ + 2);
    // A payload that claims to reach past the stream ends the walk. The position has not moved, so
    // further calls fail as well, and the caller sees the same false as at a regular end.
    if (pos_ + 4 + size > stream_.size()) return false;
    record.data = stream_.substr(pos_ + 4, size);
    pos_ += 4 + size;
    return true;
  }
  // The next record without consuming it.
  bool peek(Record& record) {
    // Lets a caller gather the CONTINUE records that belong to the record before them without
    // swallowing the one that comes after.
    const std::size_t saved = pos_;
    const bool ok = next(record);
    pos_ = saved;
    return ok;
  }

 private:
  std::string_view stream_;
  std::size_t pos_;
};

// Reads strings that may run on into CONTINUE records: each continuation of
// character data starts with a fresh flags byte.
class Segments {
 public:
  void add(std::string_view data) { parts_.push_back(data); }
  // Still false just after the last byte was taken, because the step to the next part is made by
  // the following read. A loop that tests it must also stop when string() fails.
  bool at_end() const { return part_ >= parts_.size(); }

  bool byte(std::uint8_t& out) {
    // Steps over used-up and empty parts first, so a field of several bytes may be split between
    // two records.
    skip_empty();
    if (at_end()) return false;
    out = static_cast<std::uint8_t>(parts_[part_][pos_++]);
    return true;
  }
  bool u16v(std::uint32_t& out) {
    std::uint8_t a = 0, b = 0;
    if (!byte(a) || !byte(b)) return false;
    out = a | (b << 8);
    return true;
  }
  bool u32v(std::uint32_t& out) {
    std::uint32_t a = 0, b = 0;
    if (!u16v(a) || !u16v(b)) return false;
    out = a | (b << 16);
    return true;
  }
  // Crosses from one part to the next without expecting a flags byte there, which is right for
  // formatting runs and extension data but not for characters.
  bool skip(std::uint64_t n) {
    while (n > 0) {
      skip_empty();
      if (at_end()) return false;
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, parts_[part_].size() - pos_));
      pos_ += take;
      n -= take;
    }
    return true;
  }
  // XLUnicodeRichExtendedString (rich = true) or XLUnicodeString.
  bool string(std::string& out, bool rich) {
    std::uint32_t count = 0;
    std::uint8_t flags = 0;
    if (!u16v(count) || !byte(flags)) return false;
    std::uint32_t runs = 0, ext = 0;
    // Both counts stand before the characters, while the data they measure comes after them. They
    // have to be read here, the run count first, or the characters would start at the wrong byte.
    if (rich && (flags & 0x08) && !u16v(runs)) return false;
    if (rich && (flags & 0x04) && !u32v(ext)) return false;
    std::string units;
    bool wide = flags & 0x01;
    for (std::uint32_t i = 0; i < count; ++i) {
      // Tested here and not left to byte(), which would take the new flags byte for a character.
      // For example, of 10 characters the first 6 fill a record in 8-bit form and the next record
      // opens with flags 1: the last 4 are then read as two bytes each.
      if (pos_ >= current_size()) {
        // Character data continues in the next record with its own flags.
        ++part_, pos_ = 0;
        std::uint8_t f = 0;
        if (!byte(f)) return false;
        wide = f & 0x01;
      }
      std::uint8_t lo = 0, hi = 0;
      if (!byte(lo)) return false;
      // In 8-bit form the high byte stays 0, so both forms end up as UTF-16 units and one string
      // may mix them.
      if (wide && !byte(hi)) return false;
      units.push_back(static_cast<char>(lo));
      units.push_back(static_cast<char>(hi));
    }
    out = decode_utf16le_lossy(units);
    // Moves past the trailing data so that the next string starts at the right place: 2 runs and
    // 10 extension bytes make 2 * 4 + 10 = 18 bytes. Without this each later shared string would
    // be misread.
    return skip(static_cast<std::uint64_t>(runs) * 4 + ext);
  }

 private:
  std::size_t current_size() const { return part_ < parts_.size() ? parts_[part_].size() : 0; }
  void skip_empty() {
    while (part_ < parts_.size() && pos_ >= parts_[part_].size()) ++part_, pos_ = 0;
  }
  std::vector<std::string_view> parts_;
  std::size_t part_ = 0, pos_ = 0;
};

// Used for sheet names, whose count is a single byte. When the record is too short for the count,
// the characters that are there are kept.
std::string short_string(std::string_view p, std::size_t at) {
  // ShortXLUnicodeString: count byte, flags byte, characters.
  if (at + 2 > p.size()) return {};
  const std::size_t count = static_cast<unsigned char>(p[at]);
  const bool wide = p[at + 1] & 0x01;
  // The count is in characters, not bytes: 5 characters take 10 bytes in wide form and 5 in 8-bit
  // form.
  const std::size_t bytes = wide ? count * 2 : count;
  const std::string_view chars = p.substr(std::min(p.size(), at + 2), bytes);
  if (wide) return decode_utf16le_lossy(chars);
  std::string units;
  for (const char c : chars) units.push_back(c), units.push_back('\0');
  return decode_utf16le_lossy(units);
}

// load() reads the globals once: the sheet list, shared strings and cell formats. sheet() then
// walks one sheet's records on demand and looks its cells up in those tables, so load() has to
// succeed first. The class owns the whole stream, because the records are views into it.
class XlsWorkbook final : public Workbook {
 public:
  Expected<bool> load(const CompoundFile& file) {
    auto index = file.find_stream("/Workbook");
    if (!index) return Failure{"Not an XLS workbook: no Workbook stream"};
    auto stream = file.read_stream(*index);
    if (!stream) return Failure{stream.error()};
    // Stored in the member before any record is read: the views made below and in later sheet()
    // calls point into this string.
    stream_ = std::move(*stream);

    Records records(stream_, 0);
    Record r;
    // The stream must open with a BOF record whose first field is the BIFF8 version number, since
    // the layouts used below hold for that version.
    if (!records.next(r) || r.type != kBof || u16(r.data, 0) != 0x0600) return Failure{"Unsupported XLS version (only BIFF8 is read)"};
    std::unordered_map<std::uint16_t, std::string> formats;
    while (records.next(r) && r.type != kEof) {
      switch (r.type) {
        case kFilePass:
          return Failure{"Encrypted XLS workbooks are not supported"};
        case kDateMode:
          date1904_ = u16(r.data, 0) == 1;
          break;
        case kBoundSheet:
          // The first four bytes give the stream position of the sheet's own BOF, the sixth byte
          // the kind of sheet. Sheets that are not worksheets are listed too, which keeps this
          // list in step with the names.
          sheets_.push_back({u32(r.data, 0), static_cast<std::uint8_t>(r.data.size() > 5 ? r.data[5] : 0)});
          names_.push_back(short_string(r.data, 6));
          break;
        case kFormat: {
          Segments s;
          // The start is clamped because substr throws when it lies beyond the end, as it would
          // for a payload shorter than the id.
          s.add(r.data.substr(std::min<std::size_t>(2, r.data.size())));
          std::string code;
          s.string(code, false);
          formats[u16(r.data, 0)] = code;
          break;
        }
        case kXf: {
          const std::uint16_t id = u16(r.data, 2);
          const auto it = formats.find(id);
          // One entry is added for each XF record, in file order, because cells name their format
          // by that position. An id without a FORMAT record read so far is passed with an empty
          // code.
          formats_.add(id, it == formats.end() ? std::string_view() : std::string_view(it->second));
          break;
        }
        case kSst: {
          Segments s;
          s.add(r.data.substr(std::min<std::size_t>(8, r.data.size())));
          // A separate record for the look-ahead leaves r on the SST record, whose count is still
          // read below.
          Record c;
          while (records.peek(c) && c.type == kContinue) records.next(c), s.add(c.data);
          const std::uint32_t unique = u32(r.data, 4);
          // The count comes from the file, so the loop also ends when the data runs out. A string
          // that cannot be read ends the table, and those before it keep their indexes.
          for (std::uint32_t i = 0; i < unique && !s.at_end(); ++i) {
            std::string text;
            if (!s.string(text, true)) break;
            shared_.add(text);
          }
          break;
        }
        default:
          break;
      }
    }
    return true;
  }

  std::vector<std::string> sheet_names() const override { return names_; }

  Expected<SheetRange> sheet(std::size_t index) override {
    // Chart, macro and module sheets appear among the names but have no cells to read, so asking
    // for one is a failure.
    if (index >= sheets_.size() || sheets_[index].kind != 0) return Failure{"Not a worksheet"};
    Records records(stream_, sheets_[index].offset);
    Record r;
    if (!records.next(r) || r.type != kBof || u16(r.data, 2) != 0x0010) return Failure{"Not a worksheet"};
    SheetBuilder builder;
    while (records.next(r) && r.type != kEof) {
      if (r.type == kBof) return Failure{"Damaged worksheet"};
      // The cell records handled below start with row, column and format index, two bytes each,
      // which puts their values at offset 6. For other records these numbers mean nothing and the
      // default case drops them.
      const std::uint32_t row = u16(r.data, 0), column = u16(r.data, 2);
      const std::uint16_t xf = u16(r.data, 4);
      SheetCell cell;
      cell.row = row;
      cell.column = column;
      switch (r.type) {
        case kNumber:
          if (r.data.size() < 14) continue;
          set_number(cell, f64(r.data, 6), xf);
          break;
        case kRk: {
          if (r.data.size() < 10) continue;
          set_rk(cell, u32(r.data, 6), xf);
          break;
        }
        case kMulRk: {
          // Several RK cells in one row: (xf, rk) pairs after the first column.
          if (r.data.size() < 12) continue;
          // The record ends with the last column's number, two bytes that are no pair, hence the +
          // 2. With 18 bytes, pairs are read at 4 and 10, and at 16 the test 24 <= 18 fails, so
          // there are two cells. BIFF8 sheets have 256 columns.
          for (std::size_t at = 4, col = column; at + 6 + 2 <= r.data.size() && col < 256; at += 6, ++col) {
            SheetCell each;
            each.row = row;
            each.column = static_cast<std::uint32_t>(col);
            set_rk(each, u32(r.data, at + 2), u16(r.data, at));
            builder.add(std::move(each));
          }
          continue;
        }
        case kLabelSst: {
          const std::uint32_t i = u32(r.data, 6);
          // The size test matters even though u32 is bounds-checked: a short record would read as
          // index 0 and show the first shared string.
          if (r.data.size() < 10 || i >= shared_.size()) continue;
          builder.add_text(row, column, shared_[i]);
          continue;
        }
        case kLabel: {
          Segments s;
          s.add(r.data.substr(std::min<std::size_t>(6, r.data.size())));
          if (!s.string(cell.text, false)) continue;
          cell.kind = SheetCell::Kind::kText;
          break;
        }
        case kBoolErr:
          if (r.data.size() < 8) continue;
          // The last byte tells an error code from a boolean; the byte before it holds either one.
          if (r.data[7]) {
            cell.kind = SheetCell::Kind::kNoText;  // an error value
          } else {
            cell.kind = SheetCell::Kind::kBoolean;
            cell.boolean = r.data[6] != 0;
          }
          break;
        case kFormula:
          if (r.data.size() < 14) continue;
          if (!formula_result(records, r.data, xf, cell)) continue;
          break;
        default:
          continue;
      }
      builder.add(std::move(cell));
    }
    return builder.finish();
  }

 private:
  struct SheetInfo {
    std::uint32_t offset;
    std::uint8_t kind;  // 0 worksheet, 1 macro sheet, 2 chart, 6 VB module
  };

  void set_number(SheetCell& cell, double value, std::uint16_t xf) const {
    set_number_cell(cell, value, formats_[xf], date1904_);
  }

  void set_rk(SheetCell& cell, std::uint32_t rk, std::uint16_t xf) const { set_rk_cell(cell, rk, formats_[xf], date1904_); }

  // The cached result of a formula: a number, or a typed value marked by
  // 0xFFFF in its last two bytes (a string result follows in a STRING record).
  bool formula_result(Records& records, std::string_view data, std::uint16_t xf, SheetCell& cell) const {
    // These two bytes hold the sign and exponent of a stored double. With all bits set they can
    // only belong to a NaN, so the mark does not collide with an ordinary number.
    if (u16(data, 12) != 0xFFFF) {
      set_number(cell, f64(data, 6), xf);
      return true;
    }
    switch (static_cast<unsigned char>(data[6])) {
      case 0: {
        Record next;
        while (records.peek(next) && next.type != kString && next.type != kEof && next.type != kFormula &&
               next.type != kNumber && next.type != kLabelSst) {
          records.next(next);
        }
        // The record is consumed once it is known to be the string. Anything else that ended the
        // search stays in place for sheet() to read as its next record.
        if (!records.peek(next) || next.type != kString) return false;
        records.next(next);
        Segments s;
        s.add(next.data);
        Record c;
        while (records.peek(c) && c.type == kContinue) records.next(c), s.add(c.data);
        if (!s.string(cell.text, false)) return false;
        cell.kind = SheetCell::Kind::kText;
        return true;
      }
      case 1:
        cell.kind = SheetCell::Kind::kBoolean;
        cell.boolean = data[8] != 0;
        return true;
      case 2:
        cell.kind = SheetCell::Kind::kNoText;
        return true;
      default:
        return false;  // an empty string result
    }
  }

  std::string stream_;
  std::vector<SheetInfo> sheets_;
  std::vector<std::string> names_;
  StringTable shared_;
  CellFormats formats_;
  bool date1904_ = false;
};

}  // namespace

// The compound file is needed only while loading, as the workbook keeps the stream it read.
// Failures to open and to load reach the caller with their own messages.
Expected<std::unique_ptr<Workbook>> open_xls(const std::string& path) {
  auto file = CompoundFile::open(path);
  if (!file) return Failure{file.error()};
  auto workbook = std::make_unique<XlsWorkbook>();
  auto loaded = workbook->load(*file);
  if (!loaded) return Failure{loaded.error()};
  return std::unique_ptr<Workbook>(std::move(workbook));
}

Expected<std::unique_ptr<Workbook>> open_xls_bytes(std::string data) {
  auto file = CompoundFile::parse(std::move(data));
  if (!file) return Failure{file.error()};
  auto workbook = std::make_unique<XlsWorkbook>();
  auto loaded = workbook->load(*file);
  if (!loaded) return Failure{loaded.error()};
  return std::unique_ptr<Workbook>(std::move(workbook));
}

}  // namespace hub::binary_parser
