#pragma once

// The database preview's readers: the tables of a SQLite file (names, column
// names and row counts, never row contents) and the tables a SQL dump
// creates (column names and INSERT lines counted from the text). Outcomes
// are results; a failure carries its message. Blocking: call from a worker
// thread.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "features/triage/domain/previews/preview_text_decoding.h"

namespace korvel {

class PreviewParseCancel;

namespace database_preview {

struct DatabaseTable {
  QString name;
  qint64 rowCount = 0;
  qint64 columnCount = 0;  // the number of `columns`
  QStringList columns;
  bool operator==(const DatabaseTable&) const = default;
};

// A table the file lists but whose statements failed, with SQLite's reason.
struct UnreadableTable {
  QString name;
  QString reason;
  bool operator==(const UnreadableTable&) const = default;
};

struct DatabaseResult {
  QList<DatabaseTable> tables;
  QList<UnreadableTable> unreadable;  // SQLite files only, in name order
  std::optional<QString> error;
  std::optional<PreviewTextEncoding> encoding;  // SQL dumps only: of the file's text

  static DatabaseResult failure(QString message) {
    DatabaseResult result;
    result.error = std::move(message);
    return result;
  }
  bool operator==(const DatabaseResult&) const = default;
};

// "Could not read 2 tables: a (reason), b (reason)."
QString unreadableTablesText(const QList<UnreadableTable>& tables);

// A row count as the table cards write it: 999, 1.2K, 2.5M. A count that
// rounds to a thousand thousands is written in millions (999999 is 1.0M).
QString formatNumber(qint64 count);

// The user tables of the SQLite file at `path`, by name in binary order,
// without SQLite's own "sqlite_" tables, counted with the rows its
// write-ahead log ("-wal") still holds. The file is opened read-only and
// nothing is written or made beside it: without a log as an immutable URI;
// with one, through its shared-memory index read-only (the owner's locks are
// minded) or, without an index, with the index in memory. Defensive, with an
// untrusted schema and no extensions; table names enter statements only as
// quoted identifiers. A table whose statements fail (a damaged
// page, a virtual table without its module) is named in `unreadable`, and
// with no table readable the error names them too. `cancel` interrupts a
// running statement.
DatabaseResult parseSqlite(const QString& path, const PreviewParseCancel* cancel = nullptr);

// The tables a SQL dump creates, in the order it creates them, read
// statement by statement with quotes and comments minded: a CREATE TABLE
// statement (over any number of lines) names a table, quoted or bare, and
// lists its columns (PRIMARY KEY, UNIQUE, CHECK, FOREIGN KEY, KEY, INDEX and
// CONSTRAINT clauses add none); the rows of each INSERT count for the table
// it names (every row of a VALUES list), as do the data lines of a COPY
// into it. Rows for a table the dump never creates (sqlite_sequence) count
// nowhere. A table with neither columns nor rows is left out. The text is
// decoded by mark, UTF-8 or Windows-1252 (readPreviewTextLines).
DatabaseResult parseSqlDump(const QString& path, const PreviewParseCancel* cancel = nullptr);

// The whole load for a local path: "File not found.", the reader chosen by
// a SQLite file's first bytes (whatever its name) or by the extension (db,
// sqlite, sqlite3; sql), "Unknown database format: " for any other, and
// "Failed to analyze database: " for a failure on the way.
DatabaseResult loadDatabase(const QString& path, const PreviewParseCancel* cancel = nullptr);

}  // namespace database_preview
}  // namespace korvel
