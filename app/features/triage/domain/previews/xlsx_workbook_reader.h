#pragma once

// A small reader of Office Open XML workbooks (xlsx, xlsm) for the
// spreadsheet preview. It follows the package's relationships to the
// workbook, its sheets in the workbook's order (relative and absolute
// targets), the shared strings (rich-text runs joined, phonetic runs left
// out) and the styles' number formats, and streams each sheet, keeping the
// cells of its first rows and columns as text and counting the rest:
//
// - a shared, inline or formula string is its text; a boolean "true" or
//   "false"; an error its code ("#DIV/0!"); a number its decimal text, an
//   integer without a point and a real always with one (3.0) — formulas give
//   their cached value;
// - a number in a date or time format (built-in formats 14 to 22 and 45 to
//   47, or a custom code with date or time parts) is a date as 2024-05-01, a
//   date and time as 2024-05-01 18:00 (with its seconds when it has some),
//   or a time as 08:30:00, in the 1900 or the 1904 date system; a number in
//   a percent format (built-in 9 and 10, or a custom code with "%") is a
//   hundred times the value with the format's decimals and "%" (12.5%).
//
// A sheet the workbook hides is read like the others and says so.
//
// A sheet's rows and columns count from A1 to the last cell holding a value;
// cells left out of the file are absent. Parts are inflated under the caps
// of a PackageInflateBudget. Failures throw (ZipReadError, PackageXmlError,
// XlsxReadError). Blocking: call from a worker thread.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace korvel {

class PreviewParseCancel;
class PackageInflateBudget;

namespace xlsx {

class XlsxReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using XlsxRow = QList<std::optional<QString>>;

struct XlsxSheet {
  QString name;
  bool hidden = false;     // the workbook hides it (state "hidden" or "veryHidden")
  qint64 rowCount = 0;     // up to the last row holding a value; 0 for a sheet without values
  int columnCount = 0;     // up to the last column holding a value, over all rows
  QList<XlsxRow> rows;     // the first kept rows, each of min(columnCount, kept columns) cells
};

struct XlsxKeep {
  int rows = 201;
  int columns = 50;
};

// The sheets in the workbook's order; none when cancelled.
QList<XlsxSheet> readXlsxWorkbook(const QByteArray& bytes, PackageInflateBudget& budget, XlsxKeep keep = {},
                                  const PreviewParseCancel* cancel = nullptr);

enum class NumberFormatKind { number, date, time, elapsedTime, dateTime, percent };

// What a number format shows: built-in ids 9 and 10 percents, 14–17 dates,
// 18–21 and 45, 47 times, 46 elapsed time, 22 date and time; a custom code
// by its date and time parts or its "%" (quoted text, escapes and colour or
// locale brackets aside).
NumberFormatKind numberFormatKind(int id, const std::optional<QString>& customCode);

// The decimals a percent format shows: the digit places after its point.
int percentDecimals(int id, const std::optional<QString>& customCode);

// The text of a number cell's stored value in a format of `kind`
// (`decimals` counts for a percent).
QString numberCellText(const QString& stored, NumberFormatKind kind, bool date1904, int decimals = 0);

// "A1" → {1, 1}; none for a malformed reference or one past the sheet's limits.
std::optional<std::pair<qint64, int>> parseCellReference(QStringView reference);

}  // namespace xlsx
}  // namespace korvel
