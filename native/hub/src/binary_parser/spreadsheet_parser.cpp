/*
 * Turns an opened workbook into plain text, sheet by sheet: a TAB after each position and a line
 * feed after each row, with empty positions written too. The sheets' cells are merged into that
 * grid by a single cursor, and the collected text is normalised at the end.
 */
#include "binary_parser/binary_parser.h"
#include "binary_parser/read_limits.h"
#include "binary_parser/spreadsheet_reader.h"

namespace hub::binary_parser {
namespace {

void append_cell(std::string& out, const SheetCell& cell) {
  switch (cell.kind) {
    case SheetCell::Kind::kInteger: out += std::to_string(cell.integer); break;
    case SheetCell::Kind::kReal: out += format_real(cell.real); break;
    case SheetCell::Kind::kText: out += cell.text; break;
    case SheetCell::Kind::kBoolean: out += cell.boolean ? "true" : "false"; break;
    case SheetCell::Kind::kNoText: break;
  }
}

}  // namespace

ExtractionOutcome extract_xlsx(const std::string& path) {
  auto workbook = open_workbook(path);
  if (!workbook) return ExtractionOutcome::error(workbook.error());
  return workbook_text(**workbook);
}

ExtractionOutcome workbook_text(Workbook& workbook) {
  std::string collected;
  const std::vector<std::string> names = workbook.sheet_names();
  bool full = false;
  for (std::size_t s = 0; s < names.size() && !full; ++s) {
    auto range = workbook.sheet(s);
    // A sheet that cannot be read is passed over like an empty one, so the others still give their
    // text.
    if (!range || range->empty()) continue;
    std::size_t next = 0;
    // The 64-bit counters can step past the largest 32-bit row or column, where a 32-bit one would
    // wrap and never end the loop.
    for (std::uint64_t row = range->first_row; row <= range->last_row && !full; ++row) {
      for (std::uint64_t column = range->first_column; column <= range->last_column; ++column) {
        const auto& cells = range->cells;
        // Relies on cells sorted by row, then column, without duplicates, as SheetBuilder::finish
        // leaves them. A row over columns 0 to 2 with only "x" in column 1 becomes TAB, x, TAB,
        // TAB.
        if (next < cells.size() && cells[next].row == row && cells[next].column == column) {
          append_cell(collected, cells[next++]);
        }
        collected.push_back('\t');
      }
      collected.push_back('\n');
      // Cells beyond the kept ones are never reached: each position adds a byte.
      full = collected.size() > 2 * kMaxNormalizedBytes;
    }
  }
  auto text = normalize_text(collected, full);
  if (!text) return ExtractionOutcome::error("No text found in spreadsheet");
  return ExtractionOutcome::text(std::move(*text));
}

}  // namespace hub::binary_parser
