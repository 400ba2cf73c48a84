#pragma once

// The data table preview's readers: delimited text (a tab for .tsv, else a
// guessed delimiter), JSON Lines and GeoJSON feature collections, each turned
// into at most 50 headers and 200 rows of cell texts with the source's full
// row and column counts. Delimited text is read in records as RFC 4180 has
// them: a quoted field may hold delimiters, doubled quotes and line breaks.
// A row with more fields than the header widens the table under unnamed
// columns, and the result counts such rows, so no field goes unmentioned. The delimited and JSON Lines readers stream the file, so a file of
// any size is counted in flat memory. Outcomes that carry no data are results
// with a message; a file that cannot be read, or malformed UTF-8 in a
// JSON Lines file, throws (the loader turns it into "Failed to parse data: ").
// Delimited text is decoded by its byte order mark, as UTF-8, or else as
// Windows-1252, and says which.
// Blocking: call from a worker thread.

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

#include "core/utils/json.h"
#include "features/triage/domain/previews/preview_text_decoding.h"

namespace korvel {

class PreviewParseCancel;

namespace data_table {

inline constexpr int kMaxRows = 200;
inline constexpr int kMaxColumns = 50;
// A field is kept this far before it is trimmed and cut for its cell.
inline constexpr int kMaxFieldCharacters = 4096;

struct DataTableResult {
  QStringList headers;       // at most 50; empty texts for columns the header row does not name
  QList<QStringList> rows;   // at most 200, one cell per header
  std::optional<qint64> totalRows;
  bool isTruncated = false;
  qsizetype totalColumns = 0;  // the columns of the shown rows before the cap at 50
  qsizetype widerRows = 0;     // shown rows with more fields than the header row
  bool unclosedQuote = false;  // a quoted field never closed: its record runs to the file's end
  std::optional<QString> formatLabel;  // ",", "|", ";", "TAB", "JSONL", "GeoJSON"
  std::optional<PreviewTextEncoding> encoding;  // how delimited text was decoded
  std::optional<QString> error;

  static DataTableResult failure(QString message) {
    DataTableResult result;
    result.error = std::move(message);
    return result;
  }
  bool operator==(const DataTableResult&) const = default;
};

// Reads delimited records from physical lines: double quotes open and close
// quoted stretches anywhere (two in a row inside quotes are one quote), the
// delimiter ends a field outside quotes, a line that ends inside quotes goes
// on into the next one (joined by a line feed), and every field is trimmed.
// Keeps at most 50 fields of a record and 4096 characters of a field, but
// counts them all.
class CsvRecordReader {
 public:
  explicit CsvRecordReader(QChar delimiter) : delimiter_(delimiter) {}
  // One physical line; true when it ends a record, whose fields are then in fields().
  bool feedLine(QStringView line);
  // Ends the record the last line left open (a quoted field never closed);
  // false when none was open.
  bool finish();
  const QStringList& fields() const { return fields_; }
  // Every field of the last record, also those past the kept ones.
  qsizetype fieldCount() const { return fieldCount_; }
  // Reading on without keeping fields: only where records end is followed.
  void setKeeping(bool keeping) { keeping_ = keeping; }

 private:
  void endField();

  QChar delimiter_;
  bool keeping_ = true;
  bool inQuotes_ = false;
  bool open_ = false;  // a record has begun and not ended
  QStringList fields_;
  QString field_;
  qsizetype fieldCount_ = 0;
};

// One line's fields, as CsvRecordReader reads them; a quote left open ends
// with the line.
QStringList splitCsvLine(QStringView line, QChar delimiter);

// The text of a decoded JSON value: null → "", a list → "[3 items]", an
// object → "{1 keys}", a real always with a decimal point or an exponent.
QString jsonValueToString(const OrderedJson& value);

// The delimiter a first line suggests, counting only outside quotes: tab,
// then "|", then ";" when strictly more frequent than the later ones, else ",".
QChar guessDelimiter(QStringView firstLine);

DataTableResult parseCsv(const QString& path, QChar delimiter, const PreviewParseCancel* cancel = nullptr);
DataTableResult parseCsvAuto(const QString& path, const PreviewParseCancel* cancel = nullptr);
DataTableResult parseJsonLines(const QString& path, const PreviewParseCancel* cancel = nullptr);
// Catches its own failures: "Failed to parse GeoJSON: " and the reason.
DataTableResult parseGeoJson(const QString& path, const PreviewParseCancel* cancel = nullptr);

// The whole load for a local path: "File not found.", the reader chosen by
// the extension (tsv, jsonl, ndjson, geojson; csv and anything else guess
// their delimiter, as exports in many locales separate with ";"), and
// "Failed to parse data: " for a failure on the way.
DataTableResult loadDataTable(const QString& path, const PreviewParseCancel* cancel = nullptr);

}  // namespace data_table
}  // namespace korvel
