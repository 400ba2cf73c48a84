#pragma once

// Reader of spreadsheet workbooks: XLSX (also XLSM and XLAM), XLS, XLSB and
// ODS. Gives the sheet names in workbook order and each sheet's used range as
// typed cells. Cells are stored sparsely, and a sheet keeps cell text only up
// to a byte budget, so repeated, shared or far-flung cells cannot blow up
// memory.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "binary_parser/expected.h"
#include "binary_parser/number_format.h"
#include "binary_parser/read_limits.h"

namespace hub::binary_parser {

struct SheetCell {
  enum class Kind { kInteger, kReal, kText, kBoolean, kNoText };
  std::uint32_t row = 0;
  std::uint32_t column = 0;
  Kind kind = Kind::kNoText;
  std::int64_t integer = 0;
  double real = 0;
  bool boolean = false;
  std::string text;
};

// Fills `cell` with a number as its format shows it: a date, time or
// percentage as its text (number_format.h), any other number as a real.
void set_number_cell(SheetCell& cell, double value, const NumberFormat& format, bool date1904);

// Fills `cell` from an RK number (the packed number of XLS and XLSB cells):
// as set_number_cell, but a whole number in a plain format is an integer.
void set_rk_cell(SheetCell& cell, std::uint32_t rk, const NumberFormat& format, bool date1904);

struct SheetRange {
  std::vector<SheetCell> cells;  // sorted by row, then column
  std::uint32_t first_row = 0, last_row = 0, first_column = 0, last_column = 0;
  bool empty() const { return cells.empty(); }
};

class Workbook {
 public:
  virtual ~Workbook() = default;
  virtual std::vector<std::string> sheet_names() const = 0;
  // The used range of one sheet; fails when the sheet cannot be read.
  virtual Expected<SheetRange> sheet(std::size_t index) = 0;
};

// Opens a workbook, choosing the format by the path's extension; any other
// extension tries XLSX, XLS, XLSB and ODS in turn.
Expected<std::unique_ptr<Workbook>> open_workbook(const std::string& path);

// The readers on files already in memory, for fuzzing.
Expected<std::unique_ptr<Workbook>> open_xlsx_bytes(std::string data);
Expected<std::unique_ptr<Workbook>> open_ods_bytes(std::string data);
Expected<std::unique_ptr<Workbook>> open_xlsb_bytes(std::string data);
Expected<std::unique_ptr<Workbook>> open_xls_bytes(std::string data);

class ExtractionOutcome;
// The tab-separated text of every sheet, normalised, as the extraction gives it.
ExtractionOutcome workbook_text(Workbook& workbook);

// Shortest decimal form that reads back to the same value, without exponent.
std::string format_real(double value);

// The shared strings of a workbook in one block of text: a table of many
// short strings costs a few bytes each, and each string is kept only up to
// the size one cell's text can use.
class StringTable {
 public:
  void add(std::string_view text);
  std::size_t size() const { return ends_.size(); }
  std::string_view operator[](std::size_t index) const;

 private:
  std::string pool_;
  std::vector<std::size_t> ends_;
};

// `text` cut to the size one cell keeps, on a character boundary.
std::string_view cell_text_prefix(std::string_view text);

// Collects cells while parsing a sheet and produces its range. Cells are kept
// until their text (with one separator byte each) passes the sheet's budget;
// after that, cells only widen the range.
class SheetBuilder {
 public:
  void add(SheetCell cell);
  // A text cell whose text is copied only when it is kept.
  void add_text(std::uint32_t row, std::uint32_t column, std::string_view text);
  // Widens the range to cover rows [first_row, last_row] and columns
  // [first_column, last_column] without keeping any cell.
  void cover(std::uint32_t first_row, std::uint32_t last_row, std::uint32_t first_column, std::uint32_t last_column);
  SheetRange finish();
  // True once no further cell is kept.
  bool full() const { return kept_bytes_ > kMaxSheetTextBytes; }

 private:
  void widen(std::uint32_t row, std::uint32_t column);

  std::vector<SheetCell> cells_;
  std::size_t kept_bytes_ = 0;
  bool any_ = false;
  SheetRange range_;
};

// The formats of a workbook's cell styles, by style index; a style the
// workbook does not define shows plain numbers.
class CellFormats {
 public:
  void add(std::uint32_t format_id, std::string_view custom_code) {
    formats_.push_back(number_format_of(format_id, custom_code));
  }
  NumberFormat operator[](std::size_t style) const { return style < formats_.size() ? formats_[style] : NumberFormat(); }

 private:
  std::vector<NumberFormat> formats_;
};

}  // namespace hub::binary_parser
