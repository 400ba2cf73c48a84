#pragma once

// Reader of spreadsheet workbooks: XLSX (also XLSM and XLAM), XLS, XLSB and
// ODS. Gives the sheet names in workbook order and each sheet's used range as
// typed cells. Cells are stored sparsely; a sheet keeps at most a fixed number
// of cells, so repeated or far-flung cells cannot blow up memory.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "binary_parser/expected.h"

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

// Fills `cell` from an RK number (the packed number of XLS and XLSB cells):
// a date-styled cell gives no text, a whole number an integer, else a real.
void set_rk_cell(SheetCell& cell, std::uint32_t rk, bool date_styled);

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

// The XLSB and XLS readers on files already in memory, for fuzzing.
Expected<std::unique_ptr<Workbook>> open_xlsb_bytes(std::string data);
Expected<std::unique_ptr<Workbook>> open_xls_bytes(std::string data);

// Shortest decimal form that reads back to the same value, without exponent.
std::string format_real(double value);

// Collects cells while parsing a sheet and produces its range.
class SheetBuilder {
 public:
  void add(SheetCell cell);
  SheetRange finish();
  // True once no further cell is kept.
  bool full() const;

 private:
  std::vector<SheetCell> cells_;
  bool any_ = false;
  SheetRange range_;
};

// Whether a number format (built-in id or custom code) shows dates or times.
bool is_date_format(std::uint32_t format_id, const std::string& custom_code);

}  // namespace hub::binary_parser
