/*
 * Holds what the workbook formats share: choosing a reader for a path, turning stored numbers into
 * cells, and gathering a sheet's cells into a sorted range. Cells may reach SheetBuilder in any
 * order; it keeps them up to a byte budget while the range goes on growing, and finish sorts them,
 * drops duplicates and resets the builder for another sheet. Text is cut to the same per-cell size
 * on each way in.
 */
#include "binary_parser/spreadsheet_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "binary_parser/read_limits.h"
#include "binary_parser/text_rules.h"

namespace hub::binary_parser {

// A value the format can render becomes text here, so the cell no longer carries the number;
// otherwise the double is kept and written out later by format_real.
void set_number_cell(SheetCell& cell, double value, const NumberFormat& format, bool date1904) {
  if (std::optional<std::string> shown = formatted_number(value, format, date1904)) {
    cell.kind = SheetCell::Kind::kText;
    cell.text = std::move(*shown);
    return;
  }
  cell.kind = SheetCell::Kind::kReal;
  cell.real = value;
}

void set_rk_cell(SheetCell& cell, std::uint32_t rk, const NumberFormat& format, bool date1904) {
  // Bit 0: the value is a hundredth of what is stored; bit 1: a 30-bit
  // integer, else the high 30 bits of an IEEE double.
  const bool cents = rk & 1;
  if (rk & 2) {
    // The signed shift drops the two flag bits and keeps the sign. For example, 4939 is 1234 * 4 +
    // 3: both flags are set, v is 1234 and the value is 12.34.
    const std::int32_t v = static_cast<std::int32_t>(rk) >> 2;
    // A whole number under a plain number format stays an integer; under another kind of format it
    // must go through formatted_number as a double.
    if (cents || format.kind != NumberFormatKind::kNumber) {
      set_number_cell(cell, cents ? v / 100.0 : double(v), format, date1904);
    } else {
      cell.kind = SheetCell::Kind::kInteger;
      cell.integer = v;
    }
  } else {
    // The flag bits are cleared before the rest becomes the top of the double: 0x3FF00000 gives
    // 1.0, and 0x3FF00001 gives 0.01.
    const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFC) << 32;
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    set_number_cell(cell, cents ? d / 100.0 : d, format, date1904);
  }
}

// Defined by the format readers.
Expected<std::unique_ptr<Workbook>> open_xlsx(const std::string& path);
Expected<std::unique_ptr<Workbook>> open_xls(const std::string& path);
Expected<std::unique_ptr<Workbook>> open_xlsb(const std::string& path);
Expected<std::unique_ptr<Workbook>> open_ods(const std::string& path);

std::string format_real(double value) {
  // Handled first because the text for these has no exponent to split at.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[64];
  // Without a precision, to_chars writes the shortest digits that read back as the same double,
  // which fits the buffer easily.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view sci(buffer, static_cast<std::size_t>(result.ptr - buffer));
  // "-d.ddde+XX": split into sign, digits and exponent, then write it out plainly.
  std::size_t pos = 0;
  std::string out;
  if (sci[pos] == '-') out.push_back('-'), ++pos;
  const std::size_t e = sci.find('e');
  std::string digits;
  for (std::size_t i = pos; i < e; ++i) {
    if (sci[i] != '.') digits.push_back(sci[i]);
  }
  const int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // 1234.5 arrives as 1.2345e+03: digits 12345, point 4, so "1234.5". 0.00123 has digits 123 and
  // point -2, so two zeros follow "0.". 1e21 has point 22 and gets 21 zeros appended.
  const int point = exponent + 1;  // digits before the decimal point
  if (point <= 0) {
    out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

std::string_view cell_text_prefix(std::string_view text) { return cut_on_char_boundary(text, kMaxSheetTextBytes); }

// Strings lie end to end in one pool, and ends_ records where each stops. Adding "ab", "" and "c"
// gives ends 2, 2 and 3, so an empty string still takes up an index.
void StringTable::add(std::string_view text) {
  pool_.append(cell_text_prefix(text));
  ends_.push_back(pool_.size());
}

// The index must be below the number of strings added. The view points into the pool, so a later
// add may invalidate it.
std::string_view StringTable::operator[](std::size_t index) const {
  const std::size_t start = index == 0 ? 0 : ends_[index - 1];
  return std::string_view(pool_).substr(start, ends_[index] - start);
}

void SheetBuilder::widen(std::uint32_t row, std::uint32_t column) {
  // The first position sets all four bounds, so the range is not stretched to take in its initial
  // values.
  if (!any_) {
    range_.first_row = range_.last_row = row;
    range_.first_column = range_.last_column = column;
    any_ = true;
    return;
  }
  range_.first_row = std::min(range_.first_row, row);
  range_.last_row = std::max(range_.last_row, row);
  range_.first_column = std::min(range_.first_column, column);
  range_.last_column = std::max(range_.last_column, column);
}

// Two opposite corners are enough to widen the range; no cells are added.
void SheetBuilder::cover(std::uint32_t first_row, std::uint32_t last_row, std::uint32_t first_column,
                         std::uint32_t last_column) {
  widen(first_row, first_column);
  widen(last_row, last_column);
}

void SheetBuilder::add(SheetCell cell) {
  // Comes before the budget check, so cells that are not kept still count towards the sheet's
  // range.
  widen(cell.row, cell.column);
  if (full()) return;
  // What the cell adds to the collected text, never more than it really
  // does: its separator, and its text or at least the shortest form of its
  // value.
  std::size_t bytes = 1;
  switch (cell.kind) {
    case SheetCell::Kind::kText:
      if (cell.text.size() > kMaxSheetTextBytes) cell.text.resize(cell_text_prefix(cell.text).size());
      bytes += cell.text.size();
      break;
    case SheetCell::Kind::kInteger:
    case SheetCell::Kind::kReal: bytes += 1; break;
    case SheetCell::Kind::kBoolean: bytes += 4; break;
    case SheetCell::Kind::kNoText: break;
  }
  // Text "abc" counts 4, a number 2 and a boolean 5.
  kept_bytes_ += bytes;
  cells_.push_back(std::move(cell));
}

void SheetBuilder::add_text(std::uint32_t row, std::uint32_t column, std::string_view text) {
  // Leaves before the text is copied; the position still widens the range.
  if (full()) {
    widen(row, column);
    return;
  }
  SheetCell cell;
  cell.row = row;
  cell.column = column;
  cell.kind = SheetCell::Kind::kText;
  cell.text = cell_text_prefix(text);
  add(std::move(cell));
}

SheetRange SheetBuilder::finish() {
  // The sort must be stable: cells at the same position keep the order they were added in, and the
  // loop below relies on that to let the last one win.
  std::stable_sort(cells_.begin(), cells_.end(), [](const SheetCell& a, const SheetCell& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  });
  // A later cell at the same position replaces an earlier one.
  std::vector<SheetCell> unique;
  unique.reserve(cells_.size());
  for (SheetCell& cell : cells_) {
    if (!unique.empty() && unique.back().row == cell.row && unique.back().column == cell.column) {
      unique.back() = std::move(cell);
    } else {
      unique.push_back(std::move(cell));
    }
  }
  range_.cells = std::move(unique);
  // Moved out before the builder is replaced by a fresh one, which starts the next sheet with no
  // cells or range.
  SheetRange out = std::move(range_);
  *this = SheetBuilder();
  return out;
}

Expected<std::unique_ptr<Workbook>> open_workbook(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  std::string ext;
  // A dot in a folder name is not an extension: "/data.v2/book" leaves ext empty and goes on to
  // the trial loop.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  // A known extension, in upper or lower case, settles the reader: its error is returned as it is
  // and no other format is tried.
  if (ext == "xlsx" || ext == "xlsm" || ext == "xlam") return open_xlsx(path);
  if (ext == "xls" || ext == "xla") return open_xls(path);
  if (ext == "xlsb") return open_xlsb(path);
  if (ext == "ods") return open_ods(path);
  // For other names the first reader that opens the file wins, and the errors of those before it
  // are dropped.
  for (auto* open : {&open_xlsx, &open_xls, &open_xlsb, &open_ods}) {
    auto workbook = open(path);
    if (workbook) return workbook;
  }
  return Failure{"Not a spreadsheet workbook in a known format"};
}

}  // namespace hub::binary_parser
