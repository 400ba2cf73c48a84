// XLSB workbooks: BIFF12 records inside a ZIP package. Each record is a
// type and a size, both variable-length integers, then its payload; every
// field read from a payload is bounds-checked against it.

#include <cstring>
#include <unordered_map>

#include "binary_parser/spreadsheet_reader.h"
#include "binary_parser/text_rules.h"
#include "binary_parser/xml_helpers.h"

namespace hub::binary_parser {
namespace {

// The record types this reader knows, scoped so their names stay its own.
struct XlsbRecord {
  // Type numbers of the BIFF12 records. The cell records run without a gap from kCellBlank to
  // kFmlaError, and sheet() relies on this when it picks them out with a range test.
  enum : std::uint32_t {
    kRowHeader = 0,
    kCellBlank = 1,
    kCellRk = 2,
    kCellError = 3,
    kCellBool = 4,
    kCellReal = 5,
    kCellSt = 6,
    kCellIsst = 7,
    kFmlaString = 8,
    kFmlaNum = 9,
    kFmlaBool = 10,
    kFmlaError = 11,
    kSstItem = 19,
    kFmt = 44,
    kXf = 47,
    kWbProp = 153,
    kBundleSh = 156,
    kBeginSheetData = 145,
    kBeginCellXfs = 617,
    kEndCellXfs = 618,
  };
};

// Walks the records of one part. It holds a view, so the string with the part's bytes must outlive
// both the reader and the payloads it hands out.
class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}
  bool done() const { return pos_ >= data_.size(); }
  std::size_t pos() const { return pos_; }

  // Next record; false at the end or on a damaged header.
  bool next(std::uint32_t& type, std::string_view& payload) {
    // A type takes at most two bytes and a size at most four. The bytes 9C 01 give 0x1C + (1 << 7)
    // = 156, a sheet entry of the workbook part.
    if (!varint(type, 2) || type > 0x3FFF) return false;
    std::uint32_t size = 0;
    if (!varint(size, 4)) return false;
    // Compared with the bytes that are left, not by adding to the position, so the sum cannot
    // overflow. The position never passes the end, so the subtraction cannot wrap.
    if (size > data_.size() - pos_) return false;
    payload = data_.substr(pos_, size);
    pos_ += size;
    return true;
  }

 private:
  // Seven bits per byte, lowest group first; a clear high bit marks the last byte. For example AC
  // 02 is 44 + 2 * 128 = 300. After the permitted number of bytes the value ends whatever the high
  // bit says.
  bool varint(std::uint32_t& value, int max_bytes) {
    value = 0;
    for (int i = 0; i < max_bytes; ++i) {
      if (pos_ >= data_.size()) return false;
      const auto b = static_cast<unsigned char>(data_[pos_++]);
      value |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
      if (!(b & 0x80)) return true;
    }
    return true;
  }

  std::string_view data_;
  std::size_t pos_ = 0;
};

// On failure the output keeps its earlier value, here and in u32_at. Callers that ignore the
// result count on the value they set beforehand.
bool u16_at(std::string_view p, std::size_t off, std::uint32_t& out) {
  if (off + 2 > p.size()) return false;
  out = static_cast<unsigned char>(p[off]) | (static_cast<unsigned char>(p[off + 1]) << 8);
  return true;
}
bool u32_at(std::string_view p, std::size_t off, std::uint32_t& out) {
  std::uint32_t lo = 0, hi = 0;
  if (!u16_at(p, off, lo) || !u16_at(p, off + 2, hi)) return false;
  out = lo | (hi << 16);
  return true;
}
bool f64_at(std::string_view p, std::size_t off, double& out) {
  if (off + 8 > p.size()) return false;
  std::uint64_t bits = 0;
  // Goes from the highest byte down, so the first byte in the file ends up lowest, on a machine of
  // either byte order.
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(p[off + static_cast<std::size_t>(i)]);
  std::memcpy(&out, &bits, sizeof out);
  return true;
}
// XLWideString: a count of UTF-16 units, then the units.
bool wide_string_at(std::string_view p, std::size_t off, std::string& out, std::size_t* end = nullptr) {
  std::uint32_t units = 0;
  // The first test proves that four bytes are there, so the subtraction cannot wrap. Halving the
  // rest instead of doubling the count avoids overflow for huge counts.
  if (!u32_at(p, off, units) || units > (p.size() - off - 4) / 2) return false;
  out = decode_utf16le_lossy(p.substr(off + 4, static_cast<std::size_t>(units) * 2));
  // Tells the caller where the next field starts: a string of 3 units at offset 8 ends at 8 + 4 +
  // 6 = 18.
  if (end) *end = off + 4 + static_cast<std::size_t>(units) * 2;
  return true;
}

// load() gathers the sheet list, shared strings and formats; sheet() unpacks and walks a sheet's
// part each time it is called. The archive is therefore kept for the life of the workbook.
class XlsbWorkbook final : public Workbook {
 public:
  explicit XlsbWorkbook(ZipArchive archive) : archive_(std::move(archive)) {}

  Expected<bool> load() {
    auto workbook = read_part("xl/workbook.bin");
    if (!workbook) return Failure{workbook.error()};
    const auto targets = read_relationships(archive_, "xl/_rels/workbook.bin.rels");
    Reader reader(*workbook);
    std::uint32_t type = 0;
    std::string_view payload;
    while (reader.next(type, payload)) {
      if (type == XlsbRecord::kWbProp) {
        std::uint32_t flags = 0;
        // The lowest bit selects the 1904 date system. It is needed later, when number cells with
        // a date format are turned into text.
        if (u32_at(payload, 0, flags)) date1904_ = (flags & 1) != 0;
        continue;
      }
      if (type != XlsbRecord::kBundleSh) continue;
      std::string rel_id, name;
      std::size_t after_rel = 0;
      // Two four-byte fields come before the relationship id, and the sheet name follows it
      // directly, so the name can be found only after the id has been measured. An entry with
      // either string damaged is left out of both lists.
      if (!wide_string_at(payload, 8, rel_id, &after_rel) || !wide_string_at(payload, after_rel, name)) continue;
      names_.push_back(name);
      const auto it = targets.find(rel_id);
      // A sheet without a known target still gets an empty entry, so that indexes agree with
      // sheet_names(); sheet() then reports it as having no part.
      parts_.push_back(it == targets.end() ? std::string() : resolve_target("xl/", it->second));
    }
    load_shared_strings();
    load_styles();
    return true;
  }

  std::vector<std::string> sheet_names() const override { return names_; }

  Expected<SheetRange> sheet(std::size_t index) override {
    if (index >= parts_.size() || parts_[index].empty()) return Failure{"Sheet has no part"};
    auto data = read_part(parts_[index]);
    if (!data) return Failure{data.error()};
    Reader reader(*data);
    std::uint32_t type = 0;
    std::string_view payload;
    bool in_data = false;
    std::uint32_t row = 0;
    SheetBuilder builder;
    while (reader.next(type, payload)) {
      if (type == XlsbRecord::kBeginSheetData) in_data = true;
      if (type == XlsbRecord::kRowHeader) {
        // Cell records carry a column but no row, so each belongs to the row header last read.
        u32_at(payload, 0, row);
        continue;
      }
      if (type < XlsbRecord::kCellBlank || type > XlsbRecord::kFmlaError) continue;
      std::uint32_t column = 0, style = 0;
      if (!u32_at(payload, 0, column) || !u32_at(payload, 4, style)) continue;
      // The style index fills the low 24 bits and flags lie above it: 0x01000005 means style 5.
      style &= 0xFFFFFF;
      // The grid limits of the format. Cells outside them are dropped before they can stretch the
      // range.
      if (row >= 1048576 || column >= 16384) continue;
      if (type == XlsbRecord::kCellIsst) {
        std::uint32_t i = 0;
        if (u32_at(payload, 8, i) && i < shared_.size()) builder.add_text(row, column, shared_[i]);
        continue;
      }
      SheetCell cell;
      cell.row = row;
      cell.column = column;
      if (!read_value(type, payload, style, cell)) continue;
      builder.add(std::move(cell));
    }
    // The part was found and read, but it never opened a block of sheet data, so it is refused and
    // not returned as an empty sheet.
    if (!in_data) return Failure{"Not a worksheet"};
    return builder.finish();
  }

 private:
  Expected<std::string> read_part(const std::string& name) const {
    auto entry = archive_.open(name);
    if (!entry) return Failure{entry.error()};
    return archive_.read(*entry, kMaxZipEntryBytes);
  }

  // Values start at offset 8, after the column and the style. Formula records keep their cached
  // result in the same place, which is why they share cases with plain cells. False means that the
  // caller drops the cell, even if some of its fields are already set.
  bool read_value(std::uint32_t type, std::string_view p, std::uint32_t style, SheetCell& cell) const {
    switch (type) {
      case XlsbRecord::kCellBlank:
        return false;
      case XlsbRecord::kCellRk: {
        std::uint32_t rk = 0;
        if (!u32_at(p, 8, rk)) return false;
        set_rk_cell(cell, rk, formats_[style], date1904_);
        return true;
      }
      case XlsbRecord::kCellError:
      case XlsbRecord::kFmlaError:
        cell.kind = SheetCell::Kind::kNoText;
        return true;
      case XlsbRecord::kCellBool:
      case XlsbRecord::kFmlaBool:
        if (p.size() < 9) return false;
        cell.kind = SheetCell::Kind::kBoolean;
        cell.boolean = p[8] != 0;
        return true;
      case XlsbRecord::kCellReal:
      case XlsbRecord::kFmlaNum:
      {
        double value = 0;
        if (!f64_at(p, 8, value)) return false;
        set_number_cell(cell, value, formats_[style], date1904_);
        return true;
      }
      case XlsbRecord::kCellSt:
      case XlsbRecord::kFmlaString:
        cell.kind = SheetCell::Kind::kText;
        return wide_string_at(p, 8, cell.text);
      default:
        return false;
    }
  }

  void load_shared_strings() {
    auto data = read_part("xl/sharedStrings.bin");
    // A workbook may have no such part, so this is not an error. The table stays empty, and cells
    // that point into it are skipped in sheet().
    if (!data) return;
    Reader reader(*data);
    std::uint32_t type = 0;
    std::string_view payload;
    while (reader.next(type, payload)) {
      if (type != XlsbRecord::kSstItem) continue;
      std::string text;
      wide_string_at(payload, 1, text);  // after the rich-text flags byte
      // Added even when the string could not be read, since cells refer to strings by position and
      // a gap would shift all later ones.
      shared_.add(text);
    }
  }

  void load_styles() {
    auto data = read_part("xl/styles.bin");
    if (!data) return;
    Reader reader(*data);
    std::uint32_t type = 0;
    std::string_view payload;
    std::unordered_map<std::uint32_t, std::string> custom;
    // XF records also occur in the block for named styles. Cells index the cell block alone, so
    // counting the others would shift every format.
    bool in_cell_xfs = false;
    while (reader.next(type, payload)) {
      if (type == XlsbRecord::kFmt) {
        std::uint32_t id = 0;
        std::string code;
        if (u16_at(payload, 0, id) && wide_string_at(payload, 2, code)) custom[id] = code;
      } else if (type == XlsbRecord::kBeginCellXfs) {
        in_cell_xfs = true;
      } else if (type == XlsbRecord::kEndCellXfs) {
        in_cell_xfs = false;
      } else if (type == XlsbRecord::kXf && in_cell_xfs) {
        std::uint32_t id = 0;
        // A record too short for the id leaves it 0, the general format, and still takes its place
        // in the list.
        u16_at(payload, 2, id);
        const auto it = custom.find(id);
        formats_.add(id, it == custom.end() ? std::string_view() : std::string_view(it->second));
      }
    }
  }

  ZipArchive archive_;
  std::vector<std::string> names_;
  std::vector<std::string> parts_;
  StringTable shared_;
  CellFormats formats_;
  bool date1904_ = false;
};

// Takes the result of opening, good or failed, so that the path and the byte forms share one way
// of reporting errors.
Expected<std::unique_ptr<Workbook>> load_xlsb(Expected<ZipArchive> archive) {
  if (!archive) return Failure{archive.error()};
  auto workbook = std::make_unique<XlsbWorkbook>(std::move(*archive));
  auto loaded = workbook->load();
  if (!loaded) return Failure{loaded.error()};
  return std::unique_ptr<Workbook>(std::move(workbook));
}

}  // namespace

Expected<std::unique_ptr<Workbook>> open_xlsb(const std::string& path) { return load_xlsb(ZipArchive::open_file(path)); }

Expected<std::unique_ptr<Workbook>> open_xlsb_bytes(std::string data) { return load_xlsb(ZipArchive::open_bytes(std::move(data))); }

}  // namespace hub::binary_parser
