#pragma once

// The data table preview's readers: delimited text (comma, tab or a guessed
// delimiter), JSON Lines and GeoJSON feature collections, each turned into
// at most 50 headers and 200 rows of cell texts with the source's full row
// count. The delimited and JSON Lines readers stream the file, so a file of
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

struct DataTableResult {
  QStringList headers;       // at most 50
  QList<QStringList> rows;   // at most 200, one cell per header
  std::optional<qint64> totalRows;
  bool isTruncated = false;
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

// One line's fields: double quotes open and close quoted stretches anywhere
// (two in a row inside quotes are one quote), the delimiter ends a field
// outside quotes, and every field is trimmed.
QStringList splitCsvLine(QStringView line, QChar delimiter);

// The text of a decoded JSON value: null → "", a list → "[3 items]", an
// object → "{1 keys}", a real always with a decimal point or an exponent.
QString jsonValueToString(const OrderedJson& value);

// The delimiter a first line suggests: tab, then "|", then ";" when strictly
// more frequent than the later ones, else ",".
QChar guessDelimiter(QStringView firstLine);

DataTableResult parseCsv(const QString& path, QChar delimiter, const PreviewParseCancel* cancel = nullptr);
DataTableResult parseCsvAuto(const QString& path, const PreviewParseCancel* cancel = nullptr);
DataTableResult parseJsonLines(const QString& path, const PreviewParseCancel* cancel = nullptr);
// Catches its own failures: "Failed to parse GeoJSON: " and the reason.
DataTableResult parseGeoJson(const QString& path, const PreviewParseCancel* cancel = nullptr);

// The whole load for a local path: "File not found.", the reader chosen by
// the extension (csv, tsv, jsonl, ndjson, geojson; anything else guesses its
// delimiter), and "Failed to parse data: " for a failure on the way.
DataTableResult loadDataTable(const QString& path, const PreviewParseCancel* cancel = nullptr);

}  // namespace data_table
}  // namespace korvel
