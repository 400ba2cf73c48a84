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
  if (fields.size() > kMaxColumns) fields.resize(kMaxColumns);
  for (QString& field : fields) field = table_cells::truncateCell(field);
  if (width >= 0) fields.resize(width);  // pads with empty texts or cuts
  return fields;
}

// The header row and the rows of decoded objects: the union of their keys in
// order of first appearance, the first 50 as columns.
void fillFromObjects(DataTableResult& result, const QList<OrderedJson>& objects) {
  std::vector<std::string> keys;
  for (const OrderedJson& object : objects) {
    for (auto it = object.begin(); it != object.end(); ++it) {
      if (std::find(keys.begin(), keys.end(), it.key()) == keys.end()) keys.push_back(it.key());
    }
  }
  if (keys.size() > size_t(kMaxColumns)) keys.resize(kMaxColumns);
  for (const std::string& key : keys) result.headers << table_cells::truncateCell(QString::fromStdString(key));
  for (const OrderedJson& object : objects) {
    QStringList row;
    row.reserve(qsizetype(keys.size()));
    for (const std::string& key : keys) {
      const auto member = object.find(key);
      row << (member == object.end() ? QString() : table_cells::truncateCell(jsonValueToString(*member)));
    }
    result.rows << row;
  }
}

// nlohmann's message without its "[json.exception.…] " tag.
QString jsonErrorText(const std::exception& error) {
  QString text = QString::fromUtf8(error.what());
  if (text.startsWith(QLatin1Char('['))) {
    const qsizetype end = text.indexOf(QLatin1String("] "));
    if (end > 0) text = text.mid(end + 2);
  }
  return text;
}

class GeoJsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

DataTableResult readGeoJson(const QString& path, const PreviewParseCancel* cancel) {
  const QByteArray bytes = readPreviewFileBytes(path);
  if (cancelled(cancel)) return DataTableResult::failure(kParseCancelled);
  if (!decodeStrictUtf8(bytes)) {
    // Where the first malformed byte sits, as the line reader reports it.
    StrictUtf8LineReader reader;
    const auto ignore = [](QStringView) { return true; };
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
    if (rows.size() >= kMaxRows) break;
    if (!feature.is_object()) continue;
    OrderedJson row = OrderedJson::object();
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
  result.totalRows = qint64(features->size());
  result.isTruncated = features->size() > size_t(kMaxRows);
  result.formatLabel = QStringLiteral("GeoJSON");
  return result;
}

}  // namespace

QStringList splitCsvLine(QStringView line, QChar delimiter) {
  QStringList fields;
  QString field;
  bool inQuotes = false;
  const qsizetype size = line.size();
  for (qsizetype i = 0; i < size; ++i) {
    const QChar c = line[i];
    if (inQuotes) {
      if (c == QLatin1Char('"')) {
        if (i + 1 < size && line[i + 1] == QLatin1Char('"')) {
          field += c;
          ++i;
        } else {
          inQuotes = false;
        }
      } else {
        field += c;
      }
    } else if (c == QLatin1Char('"')) {
      inQuotes = true;
    } else if (c == delimiter) {
      fields << field.trimmed();
      field.clear();
    } else {
      field += c;
    }
  }
  fields << field.trimmed();
  return fields;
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
      break;
  }
  return QString::fromStdString(value.dump());
}

QChar guessDelimiter(QStringView firstLine) {
  const qsizetype commas = firstLine.count(QLatin1Char(','));
  const qsizetype tabs = firstLine.count(QLatin1Char('\t'));
  const qsizetype pipes = firstLine.count(QLatin1Char('|'));
  const qsizetype semicolons = firstLine.count(QLatin1Char(';'));
  if (tabs > commas && tabs > pipes && tabs > semicolons) return QLatin1Char('\t');
  if (pipes > commas && pipes > semicolons) return QLatin1Char('|');
  if (semicolons > commas) return QLatin1Char(';');
  return QLatin1Char(',');
}

DataTableResult parseCsv(const QString& path, QChar delimiter, const PreviewParseCancel* cancel) {
  constexpr qsizetype kKeptLines = kMaxRows + 1;  // the header line and 200 rows
  QStringList kept;
  qint64 count = 0;
  bool truncated = false;
  const PreviewTextLines read = readPreviewTextLines(
      path,
      [&](QStringView line) {
        ++count;
        if (kept.size() < kKeptLines) {
          kept << line.toString();
        } else {
          truncated = true;
        }
        return true;
      },
      [&] {
        kept.clear();
        count = 0;
        truncated = false;
      },
      cancel);
  if (!read.whole) return DataTableResult::failure(kParseCancelled);
  if (kept.isEmpty()) return DataTableResult::failure(kEmpty);

  DataTableResult result;
  result.headers = cells(splitCsvLine(kept.first(), delimiter));
  for (qsizetype i = 1; i < kept.size(); ++i)
    result.rows << cells(splitCsvLine(kept[i], delimiter), result.headers.size());
  result.totalRows = count - 1;
  result.isTruncated = truncated;
  result.formatLabel = delimiter == QLatin1Char('\t') ? QStringLiteral("TAB") : QString(delimiter);
  result.encoding = read.encoding;
  return result;
}

DataTableResult parseCsvAuto(const QString& path, const PreviewParseCancel* cancel) {
  std::optional<QString> first;
  readPreviewTextLines(
      path,
      [&](QStringView line) {
        first = line.toString();
        return false;
      },
      [&] { first.reset(); }, cancel, 64 * 1024);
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
        ++count;
        if (objects.size() >= kMaxRows) {
          truncated = true;
          return true;
        }
        const QByteArray utf8 = text.toUtf8();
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
    if (extension == QLatin1String("csv")) return parseCsv(path, QLatin1Char(','), cancel);
    if (extension == QLatin1String("tsv")) return parseCsv(path, QLatin1Char('\t'), cancel);
    if (extension == QLatin1String("jsonl") || extension == QLatin1String("ndjson")) return parseJsonLines(path, cancel);
    if (extension == QLatin1String("geojson")) return parseGeoJson(path, cancel);
    return parseCsvAuto(path, cancel);
  } catch (const std::exception& error) {
    return DataTableResult::failure(QStringLiteral("Failed to parse data: ") + QString::fromUtf8(error.what()));
  }
}

}  // namespace korvel::data_table
