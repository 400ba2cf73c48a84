#pragma once

// The spreadsheet preview's readers: Office Open XML workbooks (xlsx, xlsm)
// through our workbook reader and OpenDocument spreadsheets (ods) from their
// content.xml, each sheet as at most 50 headers and 200 rows of cell texts
// with the full row count. Workbook parts are inflated as streams under a
// per-part and a per-file cap. Blocking: call from a worker thread.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <limits>
#include <optional>

#include "features/triage/domain/previews/table_cell_text.h"
#include "features/triage/domain/previews/zip_xml_stream.h"

namespace korvel {

class PreviewParseCancel;

namespace spreadsheet {

inline constexpr int kMaxRows = 200;
inline constexpr int kMaxColumns = 50;

// How much of each sheet is kept: the pane's grid shows 200 rows of 50
// columns, each cell cut to 120 characters, under columns titled "Col 1" …
// where the first row leaves one empty; the stored text keeps what the file
// holds, up to a number of characters over all sheets.
struct SheetKeep {
  qint64 rows = kMaxRows;
  int columns = kMaxColumns;
  int cellCharacters = table_cells::kMaxCellLength;
  bool titleEmptyHeaders = true;
  qint64 characters = std::numeric_limits<qint64>::max();  // kept over all sheets, then no more rows
};

struct SheetData {
  QString name;
  QStringList headers;       // the first row's cells, at most 50
  QList<QStringList> rows;   // the next rows, at most 200 of at most 50 cells, padded to the header count
  qint64 totalRows = 0;      // rows after the first in the source, up to the last holding a value
  bool isTruncated = false;  // more rows than were kept
  bool hidden = false;       // the workbook hides the sheet (XLSX)
  bool operator==(const SheetData&) const = default;
};

// The sheets that have rows, in the workbook's order. Throw on a file the
// readers refuse (not a ZIP archive, malformed XML or UTF-8, past a cap).
QList<SheetData> parseXlsx(const QByteArray& bytes, const PreviewParseCancel* cancel = nullptr,
                           PackageInflateBudget budget = PackageInflateBudget());
QList<SheetData> parseOds(const QByteArray& bytes, const PreviewParseCancel* cancel = nullptr,
                          PackageInflateBudget budget = PackageInflateBudget(), SheetKeep keep = {});

// A load's outcome: the sheets, or a message. No error and no sheet is the
// "No sheets found in spreadsheet." case.
struct SpreadsheetLoad {
  QList<SheetData> sheets;
  std::optional<QString> error;
  bool operator==(const SpreadsheetLoad&) const = default;
};

// The whole load for a local path: "File not found.", the reader chosen by
// the extension, or by `format` for a file whose bytes are another format
// than its name says, the messages for xls and for other extensions, and
// "Failed to load spreadsheet: " for a failure on the way.
SpreadsheetLoad loadSpreadsheet(const QString& path, const PreviewParseCancel* cancel = nullptr,
                                const QString& format = QString());

}  // namespace spreadsheet
}  // namespace korvel
