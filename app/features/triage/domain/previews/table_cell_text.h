#pragma once

// The cell texts of the table and spreadsheet previews.

#include <QString>

namespace korvel::table_cells {

inline constexpr int kMaxCellLength = 120;

// A text longer than 120 UTF-16 code units becomes its first 120 followed by
// "…"; shorter texts stay as they are.
inline QString truncateCell(const QString& text) {
  if (text.size() <= kMaxCellLength) return text;
  return text.left(kMaxCellLength) + QChar(0x2026);
}

}  // namespace korvel::table_cells
