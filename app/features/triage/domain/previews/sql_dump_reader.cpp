#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include "core/utils/app_regex.h"
#include "features/triage/domain/previews/database_schema_reading.h"
#include "features/triage/domain/previews/preview_file_extension.h"
#include "features/triage/domain/previews/preview_file_reading.h"
#include "features/triage/domain/previews/preview_line_stream.h"
#include "features/triage/domain/previews/preview_parse_cancel.h"

namespace korvel::database_preview {
namespace {

bool isQuote(QChar c) {
  return c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`') || c == QLatin1Char('[');
}

QChar closingOf(QChar open) { return open == QLatin1Char('[') ? QLatin1Char(']') : open; }

// One identifier at `at` (blanks before it skipped): "a ""b""", `a b`, [a b],
// 'a b' or a bare word; a qualified name ("main"."t", public.t) gives its
// last part. `at` moves past it. Empty when there is none.
QString readIdentifier(QStringView text, qsizetype& at) {
  QString name;
  while (true) {
    while (at < text.size() && text[at].isSpace()) ++at;
    if (at >= text.size()) return name;
    name.clear();
    const QChar first = text[at];
    if (isQuote(first)) {
      const QChar close = closingOf(first);
      ++at;
      while (at < text.size()) {
        if (text[at] == close) {
          // A doubled closing quote stands for itself (not inside brackets).
          if (close != QLatin1Char(']') && at + 1 < text.size() && text[at + 1] == close) {
            name += close;
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        name += text[at++];
      }
    } else {
      const qsizetype from = at;
      while (at < text.size()) {
        const QChar c = text[at];
        if (c.isSpace() || c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char(',') ||
            c == QLatin1Char(';') || c == QLatin1Char('.') || isQuote(c))
          break;
        ++at;
      }
      name = text.mid(from, at - from).toString();
    }
    qsizetype next = at;
    while (next < text.size() && text[next].isSpace()) ++next;
    if (name.isEmpty() || next >= text.size() || text[next] != QLatin1Char('.')) return name;
    at = next + 1;  // a schema's name: the table's follows the dot
  }
}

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
    } else if (isQuote(c)) {
      quote = closingOf(c);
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

// The text between the first "(" at or after `from` and the ")" that closes
// it, quotes minded; empty when the list never opens.
QStringView parenthesised(QStringView text, qsizetype from) {
  const qsizetype open = text.indexOf(QLatin1Char('('), from);
  if (open < 0) return {};
  int depth = 0;
  QChar quote;
  for (qsizetype i = open; i < text.size(); ++i) {
    const QChar c = text[i];
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
    } else if (isQuote(c)) {
      quote = closingOf(c);
    } else if (c == QLatin1Char('(')) {
      ++depth;
    } else if (c == QLatin1Char(')') && --depth == 0) {
      return text.mid(open + 1, i - open - 1);
    }
  }
  return text.mid(open + 1);
}

// The column names of a CREATE TABLE statement's list, from `from` on.
QStringList columnsOf(QStringView statement, qsizetype from) {
  static const QRegularExpression constraint =
      appRegex(QStringLiteral("^(?:CONSTRAINT|CHECK|UNIQUE|PRIMARY\\s+KEY|FOREIGN\\s+KEY|KEY|INDEX|FULLTEXT|SPATIAL)\\b"),
               QRegularExpression::CaseInsensitiveOption);
  QStringList columns;
  while (from < statement.size() && statement[from].isSpace()) ++from;
  // CREATE TABLE ... AS SELECT has no list of its own.
  if (from >= statement.size() || statement[from] != QLatin1Char('(')) return columns;
  for (const QString& piece : splitTopLevel(parenthesised(statement, from))) {
    const QString definition = piece.trimmed();
    if (definition.isEmpty() || constraint.match(definition).hasMatch()) continue;
    qsizetype at = 0;
    const QString name = readIdentifier(definition, at);
    if (!name.isEmpty() && !name.contains(QLatin1Char('('))) columns << name;
  }
  return columns;
}

bool startsWithWords(QStringView text, QLatin1StringView words) {
  return text.startsWith(words, Qt::CaseInsensitive) &&
         (text.size() == words.size() || !text[words.size()].isLetterOrNumber());
}

// A trigger's body ends at a line that ends with the word END and a ";".
bool endsTrigger(QStringView text) {
  if (!text.endsWith(QLatin1StringView("END;"), Qt::CaseInsensitive)) return false;
  return text.size() == 4 || !text[text.size() - 5].isLetterOrNumber();
}

// Scans a dump statement by statement. A table is named by its CREATE TABLE
// statement (its columns read from the whole list, over as many lines as it
// takes); its rows are those of the INSERT statements that name it, each
// parenthesised row of a VALUES list counted, and the data lines of a COPY
// into it. Lines inside a string, a trigger's body or any other statement
// are never taken for the start of one.
class DumpScan {
 public:
  void line(QStringView raw) {
    if (copyTarget_ >= 0) {
      if (raw == QLatin1StringView("\\.")) copyTarget_ = -1;
      else ++tables_[copyTarget_].rowCount;
      return;
    }
    if (inTrigger_) {
      if (endsTrigger(raw.trimmed())) inTrigger_ = false;
      return;
    }
    if (kind_ == Statement::none) begin(raw.trimmed());
    if (kind_ != Statement::none) scan(raw);
  }

  void finish() { end(); }

  QList<DatabaseTable> tables() const {
    QList<DatabaseTable> shown;
    for (const DatabaseTable& table : tables_)
      if (table.rowCount > 0 || !table.columns.isEmpty()) shown << table;
    return shown;
  }

 private:
  enum class Statement { none, create, insert, other };
  static constexpr qsizetype kCreateTextLimit = 1 << 20;

  void begin(QStringView text) {
    if (text.isEmpty() || text.startsWith(u"--")) return;
    quote_ = QChar();
    depth_ = 0;
    afterValues_ = false;
    word_.clear();
    // MySQL's dumps escape quotes with a backslash inside strings.
    if (text.startsWith(u"/*!")) backslashEscapes_ = true;
    if (startsWithWords(text, QLatin1StringView("CREATE TABLE"))) {
      if (text.contains(QLatin1Char('`'))) backslashEscapes_ = true;
      kind_ = Statement::create;
      createText_.clear();
      return;
    }
    for (const char* head : {"INSERT INTO", "INSERT OR REPLACE INTO", "INSERT OR IGNORE INTO", "REPLACE INTO"}) {
      if (!startsWithWords(text, QLatin1StringView(head))) continue;
      qsizetype at = qstrlen(head);
      insertTarget_ = tableNamed(readIdentifier(text, at));
      insertRows_ = 0;
      kind_ = Statement::insert;
      return;
    }
    if (startsWithWords(text, QLatin1StringView("COPY"))) {
      qsizetype at = 4;
      const qsizetype target = tableNamed(readIdentifier(text, at));
      if (target >= 0 && text.contains(QLatin1StringView("FROM stdin"), Qt::CaseInsensitive)) {
        copyTarget_ = target;
        return;
      }
    }
    for (const char* head : {"CREATE TRIGGER", "CREATE TEMP TRIGGER", "CREATE TEMPORARY TRIGGER"}) {
      if (!startsWithWords(text, QLatin1StringView(head))) continue;
      inTrigger_ = !endsTrigger(text);
      return;
    }
    kind_ = Statement::other;
  }

  // Follows quotes and parentheses to the statement's end.
  void scan(QStringView raw) {
    qsizetype kept = raw.size();  // what a CREATE TABLE keeps of the line
    QStringView rest;
    bool ended = false;
    for (qsizetype i = 0; i < raw.size(); ++i) {
      const QChar c = raw[i];
      if (!quote_.isNull()) {
        if (backslashEscapes_ && c == QLatin1Char('\\') && quote_ != QLatin1Char(']') && quote_ != QLatin1Char('`')) {
          ++i;
        } else if (c == quote_) {
          if (quote_ != QLatin1Char(']') && i + 1 < raw.size() && raw[i + 1] == quote_) ++i;
          else quote_ = QChar();
        }
        continue;
      }
      if (c.isLetter()) {
        word_ += c;
        continue;
      }
      noteWord();
      if (c == QLatin1Char('-') && i + 1 < raw.size() && raw[i + 1] == QLatin1Char('-')) {
        kept = i;  // the rest of the line is a comment
        break;
      }
      if (isQuote(c)) {
        quote_ = closingOf(c);
      } else if (c == QLatin1Char('(')) {
        if (depth_ == 0 && afterValues_) ++insertRows_;
        ++depth_;
      } else if (c == QLatin1Char(')')) {
        depth_ = qMax(0, depth_ - 1);
      } else if (c == QLatin1Char(';') && depth_ == 0) {
        kept = i + 1;
        rest = raw.mid(i + 1);
        ended = true;
        break;
      }
    }
    noteWord();
    if (kind_ == Statement::create && createText_.size() < kCreateTextLimit) {
      if (!createText_.isEmpty()) createText_ += QLatin1Char('\n');
      createText_ += raw.left(kept);
    }
    if (!ended) return;
    end();
    // What follows the ";" on the same line starts afresh.
    if (!rest.trimmed().isEmpty()) line(rest);
  }

  void noteWord() {
    if (word_.isEmpty()) return;
    if (depth_ == 0 && word_.compare(QLatin1StringView("VALUES"), Qt::CaseInsensitive) == 0) afterValues_ = true;
    word_.clear();
  }

  void end() {
    if (kind_ == Statement::create) endCreate();
    if (kind_ == Statement::insert && insertTarget_ >= 0)
      tables_[insertTarget_].rowCount += qMax<qint64>(1, insertRows_);
    kind_ = Statement::none;
    insertTarget_ = -1;
    createText_.clear();
  }

  void endCreate() {
    const QStringView text = QStringView(createText_).trimmed();
    static const QRegularExpression head = appRegex(
        QStringLiteral("^CREATE\\s+TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = head.match(text);
    if (!match.hasMatch()) return;
    qsizetype at = match.capturedEnd();
    const QString name = readIdentifier(text, at);
    if (name.isEmpty()) return;
    const QStringList columns = columnsOf(text, at);
    DatabaseTable table{name, 0, qint64(columns.size()), columns};
    const QString key = name.toLower();
    if (const auto found = index_.constFind(key); found != index_.constEnd()) {
      tables_[*found] = table;  // created again: it starts afresh in its place
    } else {
      index_.insert(key, tables_.size());
      tables_ << table;
    }
  }

  // SQL names are the same table whatever their case.
  qsizetype tableNamed(const QString& name) const { return index_.value(name.toLower(), -1); }

  QList<DatabaseTable> tables_;
  QHash<QString, qsizetype> index_;
  Statement kind_ = Statement::none;
  QString createText_;
  QChar quote_;
  int depth_ = 0;
  bool afterValues_ = false;
  QString word_;
  bool backslashEscapes_ = false;
  bool inTrigger_ = false;
  qsizetype insertTarget_ = -1;
  qint64 insertRows_ = 0;
  qsizetype copyTarget_ = -1;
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
    const PreviewTextLines read = readPreviewTextLines(
        path,
        [&](QStringView line) {
          scan.line(line);
          return true;
        },
        [&] { scan = DumpScan(); }, cancel);
    const bool whole = read.whole;
    if (!whole) return DatabaseResult::failure(QStringLiteral("Cancelled."));
    scan.finish();  // a statement cut off by the end of the file
    DatabaseResult result;
    result.tables = scan.tables();
    result.encoding = read.encoding;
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
    // A SQLite file says so in its first bytes, whatever its name.
    if (extension == QLatin1String("db") || extension == QLatin1String("sqlite") ||
        extension == QLatin1String("sqlite3") || PreviewFile(path).read(16) == QByteArrayView("SQLite format 3\0", 16))
      return parseSqlite(path, cancel);
    if (extension == QLatin1String("sql")) return parseSqlDump(path, cancel);
    if (!QFileInfo(path).fileName().contains(QLatin1Char('.')))
      return DatabaseResult::failure(QStringLiteral("Unknown database format: the file is no SQLite database and its "
                                                    "name has no extension."));
    return DatabaseResult::failure(QStringLiteral("Unknown database format: ") + extension);
  } catch (const std::exception& error) {
    return DatabaseResult::failure(QStringLiteral("Failed to analyze database: ") + QString::fromUtf8(error.what()));
  }
}

}  // namespace korvel::database_preview
