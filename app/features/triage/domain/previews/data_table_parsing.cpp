/*
 * Turns delimited text, JSON Lines or GeoJSON into a bounded DataTableResult of headers and cell
 * texts. loadDataTable picks a parser by extension and turns the exceptions that leave it into
 * failure results. The delimited path feeds physical lines to a CsvRecordReader, which carries its
 * quote state from line to line; the parser takes the fields whenever a record ends, and finish()
 * has to follow the last line. Both JSON paths gather decoded objects and share fillFromObjects,
 * which derives the columns from them. Totals are counted apart from the kept data, so they can
 * exceed what is shown.
 */
#include "features/triage/domain/previews/data_table_parsing.h"

#include <QFileInfo>

#include "core/utils/number_text.h"
#include "features/triage/domain/previews/preview_file_extension.h"
#include "features/triage/domain/previews/preview_file_reading.h"
#include "features/triage/domain/previews/preview_line_stream.h"
#include "features/triage/domain/previews/preview_parse_cancel.h"
#include "features/triage/domain/previews/strict_utf8_line_reader.h"
#include "features/triage/domain/previews/table_cell_text.h"

namespace korvel::data_table {
namespace {

const QString kEmpty = QStringLiteral("File is empty.");

// The first 50 fields, each cut, then exactly `width` of them when a width is given.
QStringList cells(QStringList fields, qsizetype width = -1) {
  // Cutting the list first spares the cell truncation for fields that are dropped anyway.
  if (fields.size() > kMaxColumns) fields.resize(kMaxColumns);
  for (QString& field : fields) field = table_cells::truncateCell(field);
  if (width >= 0) fields.resize(width);  // pads with empty texts or cuts
  return fields;
}

// The header row and the rows of decoded objects: the union of their keys in
// order of first appearance, the first 50 as columns.
void fillFromObjects(DataTableResult& result, const QList<OrderedJson>& objects) {
  // A vector with a linear search keeps the order of first appearance, which a sorted set would
  // lose.
  std::vector<std::string> keys;
  for (const OrderedJson& object : objects) {
    for (auto it = object.begin(); it != object.end(); ++it) {
      if (std::find(keys.begin(), keys.end(), it.key()) == keys.end()) keys.push_back(it.key());
    }
  }
  // Taken before the cut below, so 70 distinct keys give totalColumns 70 and 50 headers.
  result.totalColumns = qsizetype(keys.size());
  if (keys.size() > size_t(kMaxColumns)) keys.resize(kMaxColumns);
  for (const std::string& key : keys) result.headers << table_cells::truncateCell(QString::fromStdString(key));
  for (const OrderedJson& object : objects) {
    QStringList row;
    row.reserve(qsizetype(keys.size()));
    for (const std::string& key : keys) {
      const auto member = object.find(key);
      // A key the object lacks gives an empty cell, the same text as a JSON null, so every row has
      // one cell per header.
      row << (member == object.end() ? QString() : table_cells::truncateCell(jsonValueToString(*member)));
    }
    result.rows << row;
  }
}

// nlohmann's message without its "[json.exception.…] " tag.
QString jsonErrorText(const std::exception& error) {
  QString text = QString::fromUtf8(error.what());
  if (text.startsWith(QLatin1Char('['))) {
    // The tag ends at the first "] ", and the two characters are skipped with it; text without
    // such a tag comes back whole.
    const qsizetype end = text.indexOf(QLatin1String("] "));
    if (end > 0) text = text.mid(end + 2);
  }
  return text;
}

// Not an nlohmann exception, so parseGeoJson handles it in its second catch and shows the message
// as written here.
class GeoJsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Unlike the line-based readers this one holds the whole file and its parsed document in memory.
// Cancellation is checked only once, between reading and decoding. Malformed input leaves by
// exception, so it is called through parseGeoJson, which catches.
DataTableResult readGeoJson(const QString& path, const PreviewParseCancel* cancel) {
  const QByteArray bytes = readPreviewFileBytes(path);
  if (cancelled(cancel)) return DataTableResult::failure(kParseCancelled);
  if (!decodeStrictUtf8(bytes)) {
    // Where the first malformed byte sits, as the line reader reports it.
    StrictUtf8LineReader reader;
    const auto ignore = [](QStringView) { return true; };
    // finish() runs only when feed() did not stop, for a fault that shows only once the input has
    // ended.
    if (reader.feed(bytes, ignore)) reader.finish(ignore);
    throw PreviewTextError(malformedUtf8Message(reader.errorOffset()).toStdString());
  }
  const OrderedJson document = OrderedJson::parse(bytes.constBegin(), bytes.constEnd());
  if (!document.is_object()) return DataTableResult::failure(QStringLiteral("Invalid GeoJSON structure."));
  const auto features = document.find("features");
  if (features == document.end() || !features->is_array() || features->empty())
    return DataTableResult::failure(QStringLiteral("No features found in GeoJSON."));

  QList<OrderedJson> rows;
  for (const OrderedJson& feature : *features) {
    // The cap is on rows built, not features visited: elements skipped as non-objects do not use
    // up any of the 200.
    if (rows.size() >= kMaxRows) break;
    if (!feature.is_object()) continue;
    OrderedJson row = OrderedJson::object();
    // Set before anything else so that geometry_type is the first column and exists even for a
    // feature without geometry. A property of the same name replaces the value but keeps the
    // column's place.
    row["geometry_type"] = "";
    const auto geometry = feature.find("geometry");
    if (geometry != feature.end() && !geometry->is_null()) {
      if (!geometry->is_object()) throw GeoJsonError("A feature's geometry is not an object.");
      const auto type = geometry->find("type");
      if (type != geometry->end()) row["geometry_type"] = *type;
    }
    const auto properties = feature.find("properties");
    if (properties != feature.end() && properties->is_object()) {
      for (auto it = properties->begin(); it != properties->end(); ++it) row[it.key()] = it.value();
    }
    rows << std::move(row);
  }
  if (rows.isEmpty()) return DataTableResult::failure(QStringLiteral("No valid features in GeoJSON."));

  DataTableResult result;
  fillFromObjects(result, rows);
  // Counts every element of the features array, also those skipped above for not being objects.
  result.totalRows = qint64(features->size());
  result.isTruncated = features->size() > size_t(kMaxRows);
  result.formatLabel = QStringLiteral("GeoJSON");
  return result;
}

}  // namespace

// Counts the field even past the 50 kept ones, which is how parseCsv learns a record's true width.
// The text is trimmed only here, after the cap on its length, and cleared in every case so that
// the next field starts empty.
void CsvRecordReader::endField() {
  ++fieldCount_;
  if (keeping_ && fields_.size() < kMaxColumns) fields_ << field_.trimmed();
  field_.clear();
}

// The previous record's fields are cleared only when a new record begins, so fields() and
// fieldCount() stay readable between a true return and the next call. After a false return the
// record, its current field and the quote state carry over into the next line.
bool CsvRecordReader::feedLine(QStringView line) {
  if (!open_) {
    fields_.clear();
    fieldCount_ = 0;
    open_ = true;
  }
  const qsizetype size = line.size();
  // Past the kept records only quotes matter: a line without any ends its record as it began.
  if (!keeping_ && !inQuotes_ && !line.contains(QLatin1Char('"'))) {
    open_ = false;
    return true;
  }
  const auto add = [this](QChar c) {
    // Characters past the cap are dropped, but the loop goes on tracking quotes and delimiters, so
    // an overlong field does not shift the ones after it.
    if (keeping_ && field_.size() < kMaxFieldCharacters) field_ += c;
  };
  for (qsizetype i = 0; i < size; ++i) {
    const QChar c = line[i];
    if (inQuotes_) {
      if (c == QLatin1Char('"')) {
        // A doubled quote adds one quote and skips its twin: "a""b" reads as a"b. A quote may also
        // open in mid-field, so ab"c,d"e is the single field abc,de.
        if (i + 1 < size && line[i + 1] == QLatin1Char('"')) {
          add(c);
          ++i;
        } else {
          inQuotes_ = false;
        }
      } else {
        add(c);
      }
    } else if (c == QLatin1Char('"')) {
      inQuotes_ = true;
    } else if (c == delimiter_) {
      if (keeping_) endField();
    } else {
      add(c);
    }
  }
  if (inQuotes_) {
    add(QLatin1Char('\n'));  // the line break belongs to the quoted field
    return false;
  }
  // The last field has no delimiter after it and is ended here. An empty line therefore is a
  // record of one empty field, not nothing.
  if (keeping_) endField();
  open_ = false;
  return true;
}

bool CsvRecordReader::finish() {
  if (!open_) return false;
  // The line feed added for the break that never came back into quotes goes.
  if (field_.endsWith(QLatin1Char('\n'))) field_.chop(1);
  // Without this reset the next record would begin inside quotes.
  inQuotes_ = false;
  if (keeping_) endField();
  open_ = false;
  return true;
}

QStringList splitCsvLine(QStringView line, QChar delimiter) {
  CsvRecordReader reader(delimiter);
  if (!reader.feedLine(line)) reader.finish();
  return reader.fields();
}

QString jsonValueToString(const OrderedJson& value) {
  switch (value.type()) {
    case OrderedJson::value_t::null:
    case OrderedJson::value_t::discarded:
      return QString();
    case OrderedJson::value_t::string:
      return QString::fromStdString(value.get_ref<const std::string&>());
    case OrderedJson::value_t::boolean:
      return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case OrderedJson::value_t::number_integer:
      return QString::number(value.get<qint64>());
    case OrderedJson::value_t::number_unsigned:
      return QString::number(value.get<quint64>());
    case OrderedJson::value_t::number_float:
      return shortestDoubleText(value.get<double>());
    case OrderedJson::value_t::array:
      return QStringLiteral("[%1 items]").arg(value.size());
    case OrderedJson::value_t::object:
      return QStringLiteral("{%1 keys}").arg(value.size());
    case OrderedJson::value_t::binary:
      // Parsing JSON text does not yield binary values; one that arrives anyway falls through to
      // dump() below.
      break;
  }
  return QString::fromStdString(value.dump());
}

QChar guessDelimiter(QStringView firstLine) {
  qsizetype commas = 0, tabs = 0, pipes = 0, semicolons = 0;
  bool inQuotes = false;
  for (const QChar c : firstLine) {
    if (c == QLatin1Char('"')) inQuotes = !inQuotes;  // a doubled quote closes and opens again
    if (inQuotes) continue;
    commas += c == QLatin1Char(',');
    tabs += c == QLatin1Char('\t');
    pipes += c == QLatin1Char('|');
    semicolons += c == QLatin1Char(';');
  }
  // Each test leaves out the delimiters already ruled out. With 3 tabs, 3 pipes and 1 comma the
  // tab fails on the tie, then the pipe wins against comma and semicolon alone; 2 tabs and 2
  // commas end at the comma.
  if (tabs > commas && tabs > pipes && tabs > semicolons) return QLatin1Char('\t');
  if (pipes > commas && pipes > semicolons) return QLatin1Char('|');
  if (semicolons > commas) return QLatin1Char(';');
  return QLatin1Char(',');
}

DataTableResult parseCsv(const QString& path, QChar delimiter, const PreviewParseCancel* cancel) {
  constexpr qsizetype kKeptRecords = kMaxRows + 1;  // the header record and 200 rows
  struct Record {
    QStringList fields;
    qsizetype count = 0;
  };
  QList<Record> kept;
  qint64 count = 0;
  bool truncated = false;
  // Held in an optional so that the restart callback can replace it with a fresh one.
  std::optional<CsvRecordReader> reader(std::in_place, delimiter);
  const auto take = [&] {
    ++count;
    if (kept.size() < kKeptRecords) {
      kept << Record{reader->fields(), reader->fieldCount()};
      // Keeping stops only after the last wanted record has been copied. From then on the reader's
      // fields and field count are no longer filled, and only the record count is used.
      if (kept.size() == kKeptRecords) reader->setKeeping(false);
    } else {
      // Reached from the 202nd record on: 202 records give 200 rows, totalRows 201 and a truncated
      // result, while 201 records are shown whole.
      truncated = true;
    }
  };
  const PreviewTextLines read = readPreviewTextLines(
      path,
      [&](QStringView line) {
        if (reader->feedLine(line)) take();
        return true;
      },
      [&] {
        // Everything gathered so far goes, or a second pass over the lines would count records
        // twice. The new reader also forgets an open quote and is keeping fields again.
        kept.clear();
        count = 0;
        truncated = false;
        reader.emplace(delimiter);
      },
      cancel);
  if (!read.whole) return DataTableResult::failure(kParseCancelled);
  // True only if the text ended inside quotes; that last record was never taken in the line
  // callback, so it is taken now.
  const bool unclosed = reader->finish();
  if (unclosed) take();
  if (kept.isEmpty()) return DataTableResult::failure(kEmpty);

  DataTableResult result;
  // Widths are the full field counts of kept records, before the cap. A header of 3 fields with
  // rows of 2 and 5 gives widest 5, two empty headers, the short row padded to 5 cells, and
  // widerRows 1.
  qsizetype widest = kept.first().count;
  for (qsizetype i = 1; i < kept.size(); ++i) {
    widest = std::max(widest, kept[i].count);
    if (kept[i].count > kept.first().count) ++result.widerRows;
  }
  // Rows longer than the header widen the table under unnamed columns.
  const qsizetype width = std::min<qsizetype>(widest, kMaxColumns);
  result.headers = cells(kept.first().fields, width);
  for (qsizetype i = 1; i < kept.size(); ++i) result.rows << cells(kept[i].fields, width);
  result.totalColumns = widest;
  // The header record is not a row, so a file with nothing but a header has 0 rows and is no
  // failure.
  result.totalRows = count - 1;
  result.isTruncated = truncated;
  result.unclosedQuote = unclosed;
  result.formatLabel = delimiter == QLatin1Char('\t') ? QStringLiteral("TAB") : QString(delimiter);
  result.encoding = read.encoding;
  return result;
}

DataTableResult parseCsvAuto(const QString& path, const PreviewParseCancel* cancel) {
  std::optional<QString> first;
  readPreviewTextLines(
      path,
      [&](QStringView line) {
        // Copied because the view does not own its characters; returning false then stops the
        // reading after one line. A header with a quoted line break is judged by its first
        // physical line only.
        first = line.toString();
        return false;
      },
      [&] { first.reset(); }, cancel, 64 * 1024);
  // The callback ends the reading early itself, so cancellation is asked for directly instead of
  // being read from the result.
  if (cancelled(cancel)) return DataTableResult::failure(kParseCancelled);
  if (!first) return DataTableResult::failure(kEmpty);
  return parseCsv(path, guessDelimiter(*first), cancel);
}

DataTableResult parseJsonLines(const QString& path, const PreviewParseCancel* cancel) {
  QList<OrderedJson> objects;
  qint64 count = 0;
  bool truncated = false;
  const bool whole = readPreviewLines(
      path,
      [&](QStringView line) {
        const QStringView text = line.trimmed();
        if (text.isEmpty()) return true;
        // Blank lines are not counted, but lines that turn out malformed or not an object are,
        // although they give no row.
        ++count;
        // Once 200 objects are held, further lines are counted without being parsed, so any
        // non-blank line after them marks the result truncated.
        if (objects.size() >= kMaxRows) {
          truncated = true;
          return true;
        }
        const QByteArray utf8 = text.toUtf8();
        // With exceptions off, a malformed line yields a discarded value, which is not an object,
        // so one bad line is skipped rather than ending the load.
        OrderedJson value = OrderedJson::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
        if (value.is_object()) objects << std::move(value);
        return true;
      },
      cancel);
  if (!whole) return DataTableResult::failure(kParseCancelled);
  if (objects.isEmpty()) return DataTableResult::failure(QStringLiteral("No valid JSON objects found."));

  DataTableResult result;
  fillFromObjects(result, objects);
  result.totalRows = count;
  result.isTruncated = truncated;
  result.formatLabel = QStringLiteral("JSONL");
  return result;
}

DataTableResult parseGeoJson(const QString& path, const PreviewParseCancel* cancel) {
  try {
    // nlohmann's exceptions also derive from std::exception, so their handler has to come first
    // for the tag to be stripped.
    return readGeoJson(path, cancel);
  } catch (const nlohmann::json::exception& error) {
    return DataTableResult::failure(QStringLiteral("Failed to parse GeoJSON: ") + jsonErrorText(error));
  } catch (const std::exception& error) {
    return DataTableResult::failure(QStringLiteral("Failed to parse GeoJSON: ") + QString::fromUtf8(error.what()));
  }
}

DataTableResult loadDataTable(const QString& path, const PreviewParseCancel* cancel) {
  const QString extension = previewFileExtension(path);
  if (!QFileInfo::exists(path)) return DataTableResult::failure(QStringLiteral("File not found."));
  try {
    if (extension == QLatin1String("tsv")) return parseCsv(path, QLatin1Char('\t'), cancel);
    if (extension == QLatin1String("jsonl") || extension == QLatin1String("ndjson")) return parseJsonLines(path, cancel);
    // parseGeoJson turns its own exceptions into results, so its messages do not get the prefix
    // added below as well.
    if (extension == QLatin1String("geojson")) return parseGeoJson(path, cancel);
    return parseCsvAuto(path, cancel);
  } catch (const std::exception& error) {
    return DataTableResult::failure(QStringLiteral("Failed to parse data: ") + QString::fromUtf8(error.what()));
  }
}

}  // namespace korvel::data_table
