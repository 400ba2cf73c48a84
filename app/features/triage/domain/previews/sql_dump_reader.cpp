#include <QFileInfo>
#include <QRegularExpression>

#include "core/utils/app_regex.h"
#include "core/utils/ordered_map.h"
#include "features/triage/domain/previews/database_schema_reading.h"
#include "features/triage/domain/previews/preview_file_extension.h"
#include "features/triage/domain/previews/preview_line_stream.h"
#include "features/triage/domain/previews/preview_parse_cancel.h"

namespace korvel::database_preview {
namespace {

// The pieces of a column list between commas that stand outside parentheses
// and quotes, so DECIMAL(10,2) stays one piece.
QStringList splitTopLevel(QStringView list) {
  QStringList pieces;
  qsizetype start = 0;
  int depth = 0;
  QChar quote;
  for (qsizetype i = 0; i < list.size(); ++i) {
    const QChar c = list[i];
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
    } else if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`')) {
      quote = c;
    } else if (c == QLatin1Char('(')) {
      ++depth;
    } else if (c == QLatin1Char(')')) {
      depth = qMax(0, depth - 1);
    } else if (c == QLatin1Char(',') && depth == 0) {
      pieces << list.mid(start, i - start).toString();
      start = i + 1;
    }
  }
  pieces << list.mid(start).toString();
  return pieces;
}

// The column names of a CREATE TABLE line whose list stands on the line itself.
QStringList columnsOf(const QString& line) {
  static const QRegularExpression constraint =
      appRegex(QStringLiteral("^(?:CONSTRAINT|CHECK|UNIQUE|PRIMARY\\s+KEY|FOREIGN\\s+KEY)\\b"),
               QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression blanks = appRegex(QStringLiteral("\\s+"));
  const qsizetype open = line.indexOf(QLatin1Char('('));
  const qsizetype close = line.lastIndexOf(QLatin1Char(')'));
  QStringList columns;
  if (open < 0 || close <= open) return columns;
  for (const QString& piece : splitTopLevel(QStringView(line).mid(open + 1, close - open - 1))) {
    const QString definition = piece.trimmed();
    if (constraint.match(definition).hasMatch()) continue;
    QString name = definition.split(blanks).first();
    name.remove(QLatin1Char('"'));
    if (!name.isEmpty() && !name.contains(QLatin1Char('('))) columns << name;
  }
  return columns;
}

class DumpScan {
 public:
  void line(const QString& raw) {
    static const QRegularExpression createTable =
        appRegex(QStringLiteral("CREATE TABLE\\s+(?:IF NOT EXISTS\\s+)?[\"']?(\\w+)[\"']?"));
    const QString text = raw.trimmed();
    if (text.startsWith(QLatin1String("CREATE TABLE"))) {
      const QRegularExpressionMatch match = createTable.match(text);
      if (match.hasMatch()) {
        record();  // the table before it ends here
        columns_ = columnsOf(text);
        inserts_ = 0;
        name_ = match.captured(1);
      }
    }
    if (text.startsWith(QLatin1String("INSERT INTO")) && !name_.isEmpty()) ++inserts_;
    if (text.isEmpty() || text.startsWith(QLatin1String("--"))) record();
  }

  // The current table's counts so far, in place of what was stored for it.
  void record() {
    if (name_.isEmpty() || (inserts_ < 1 && columns_.isEmpty())) return;
    tables_.set(name_, DatabaseTable{name_, inserts_, qint64(columns_.size()), columns_});
  }

  QList<DatabaseTable> tables() const {
    QList<DatabaseTable> tables;
    for (const auto& entry : tables_) tables << entry.second;
    return tables;
  }

 private:
  QString name_;
  QStringList columns_;
  qint64 inserts_ = 0;
  InsertionOrderedMap<QString, DatabaseTable> tables_;
};

}  // namespace

QString formatNumber(qint64 count) {
  if (count >= 1000000) return QString::number(double(count) / 1e6, 'f', 1) + QLatin1Char('M');
  if (count >= 1000) {
    const QString thousands = QString::number(double(count) / 1e3, 'f', 1);
    // 999 950 and above round to "1000.0"; a million reads better.
    if (thousands.toDouble() >= 1000.0) return QString::number(double(count) / 1e6, 'f', 1) + QLatin1Char('M');
    return thousands + QLatin1Char('K');
  }
  return QString::number(count);
}

DatabaseResult parseSqlDump(const QString& path, const PreviewParseCancel* cancel) {
  try {
    DumpScan scan;
    // Lines split at "\n" and "\r" alike; each is trimmed before it is looked at.
    const bool whole = readPreviewLines(
        path,
        [&](QStringView line) {
          scan.line(line.toString());
          return true;
        },
        cancel);
    if (!whole) return DatabaseResult::failure(QStringLiteral("Cancelled."));
    scan.record();  // the last table ends with the file
    DatabaseResult result;
    result.tables = scan.tables();
    if (result.tables.isEmpty()) return DatabaseResult::failure(QStringLiteral("No tables found in SQL dump."));
    return result;
  } catch (const std::exception& error) {
    return DatabaseResult::failure(QStringLiteral("Failed to parse SQL dump: ") + QString::fromUtf8(error.what()));
  }
}

DatabaseResult loadDatabase(const QString& path, const PreviewParseCancel* cancel) {
  if (!QFileInfo::exists(path)) return DatabaseResult::failure(QStringLiteral("File not found."));
  const QString extension = previewFileExtension(path);
  try {
    if (extension == QLatin1String("db") || extension == QLatin1String("sqlite") ||
        extension == QLatin1String("sqlite3"))
      return parseSqlite(path, cancel);
    if (extension == QLatin1String("sql")) return parseSqlDump(path, cancel);
    return DatabaseResult::failure(QStringLiteral("Unknown database format: ") + extension);
  } catch (const std::exception& error) {
    return DatabaseResult::failure(QStringLiteral("Failed to analyze database: ") + QString::fromUtf8(error.what()));
  }
}

}  // namespace korvel::database_preview
