#include "core/database/library_salvage.h"

#include <QFile>

#include <sqlite3.h>

#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/database/storage_failure.h"
#include "core/utils/logger.h"

namespace korvel {
namespace {

// Tables the fresh library makes for itself: its tallies (kept by its own
// triggers as the clips arrive) and the review cache (computed again).
const QStringList kNotCarried{QStringLiteral("clip_tallies"), QStringLiteral("triage_cache")};

// A single step on a damaged file may walk a broken page chain in circles:
// past this many progress calls (of 1000 instructions each) it is stopped.
constexpr int kProgressCallsPerStep = 100000;
// A table that stops the reading more often than this is given up.
constexpr int kMaxBreaksPerTable = 20000;

class SalvageStatement {
 public:
  SalvageStatement(sqlite3* db, const QString& sql) {
    const QByteArray utf8 = sql.toUtf8();
    rc_ = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt_, nullptr);
  }
  ~SalvageStatement() { sqlite3_finalize(stmt_); }
  SalvageStatement(const SalvageStatement&) = delete;
  SalvageStatement& operator=(const SalvageStatement&) = delete;
  bool ok() const { return rc_ == SQLITE_OK && stmt_; }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_ERROR;
};

// Closes a source connection when the salvage is done with it.
struct SalvageSource {
  sqlite3* db = nullptr;
  int progressCalls = 0;
  ~SalvageSource() {
    if (db) sqlite3_close_v2(db);
  }
};

int stopRunawaySalvageStep(void* context) {
  auto* calls = static_cast<int*>(context);
  return ++*calls > kProgressCallsPerStep ? 1 : 0;
}

int salvageStep(SalvageSource& source, sqlite3_stmt* stmt) {
  source.progressCalls = 0;
  return sqlite3_step(stmt);
}

QString quotedIdentifier(const QString& name) {
  QString q = name;
  q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return '"' + q + '"';
}

QStringList salvageTextColumn(sqlite3* db, const QString& sql, bool* ok = nullptr) {
  QStringList values;
  SalvageStatement stmt(db, sql);
  if (ok) *ok = stmt.ok();
  if (!stmt.ok()) return values;
  int rc;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
    values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)));
  if (rc != SQLITE_DONE && ok) *ok = false;
  return values;
}

struct SalvageColumn {
  QString name;
  QString type;
  int primaryKeyPosition = 0;
};

std::vector<SalvageColumn> salvageColumnsOf(sqlite3* db, const QString& table, bool* ok) {
  std::vector<SalvageColumn> columns;
  SalvageStatement stmt(db, QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?1)"));
  *ok = stmt.ok();
  if (!stmt.ok()) return columns;
  const QByteArray name = table.toUtf8();
  sqlite3_bind_text(stmt.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
  int rc;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    columns.push_back({QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0))),
                       QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 1))),
                       sqlite3_column_int(stmt.get(), 2)});
  }
  if (rc != SQLITE_DONE) *ok = false;
  return columns;
}

// The tables of the fresh library that hold data of their own.
QStringList carriedTables(sqlite3* target) {
  const QStringList virtualTables = salvageTextColumn(
      target, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND sql LIKE 'CREATE VIRTUAL%'"));
  QStringList tables;
  for (const QString& table : salvageTextColumn(target, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                                "AND name NOT LIKE 'sqlite_%' ORDER BY rowid"))) {
    if (kNotCarried.contains(table) || virtualTables.contains(table)) continue;
    bool shadow = false;
    for (const QString& v : virtualTables) shadow = shadow || table.startsWith(v + '_');
    if (!shadow) tables << table;
  }
  return tables;
}

// Thrown when the fresh library stops taking rows (a full disk).
struct TargetRefused {
  StorageFailure failure;
};

class TableCopy {
 public:
  TableCopy(SalvageSource& source, sqlite3* target, const QString& table, SalvagePass pass, SalvageOutcome& outcome)
      : source_(source), target_(target), table_(table), pass_(pass), outcome_(outcome) {}

  // False when the table could not be read at all.
  bool run() {
    source_.progressCalls = 0;
    bool ok = false;
    const std::vector<SalvageColumn> targetColumns = salvageColumnsOf(target_, table_, &ok);
    if (!ok) return false;
    const std::vector<SalvageColumn> sourceColumns = salvageColumnsOf(source_.db, table_, &ok);
    if (!ok || sourceColumns.empty()) return false;
    QStringList common;
    int keyColumns = 0;
    QString keyType;
    for (const SalvageColumn& column : targetColumns) {
      if (column.primaryKeyPosition > 0) {
        ++keyColumns;
        keyType = column.type;
      }
      for (const SalvageColumn& s : sourceColumns)
        if (s.name == column.name) common << quotedIdentifier(column.name);
    }
    if (common.isEmpty()) return true;
    // An INTEGER PRIMARY KEY is the rowid itself: copying it keeps the rowid.
    const bool rowidIsAColumn = keyColumns == 1 && keyType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
    const bool withoutRowid =
        salvageTextColumn(target_, QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = '%1' AND sql LIKE '%WITHOUT ROWID%'")
                                .arg(QString(table_).replace('\'', QStringLiteral("''"))))
            .size() > 0;

    const QString verb = pass_ == SalvagePass::addMissing || table_ == QLatin1String("clip_events")
                             ? QStringLiteral("INSERT OR IGNORE INTO ")
                             : QStringLiteral("INSERT OR REPLACE INTO ");
    QStringList names = common;
    if (!withoutRowid && !rowidIsAColumn) names.prepend(QStringLiteral("rowid"));
    QStringList marks;
    for (int i = 1; i <= names.size(); ++i) marks << QStringLiteral("?%1").arg(i);
    insert_ = std::make_unique<SalvageStatement>(target_, verb + quotedIdentifier(table_) + " (" + names.join(", ") +
                                                        ") VALUES (" + marks.join(", ") + ")");
    if (!insert_->ok()) return false;
    withRowid_ = !withoutRowid && !rowidIsAColumn;
    columnCount_ = int(common.size());

    if (withoutRowid) return copyWhole(common);
    return copyByRowid(common);
  }

 private:
  // Tables without a rowid are read in one pass, up to the first damage.
  bool copyWhole(const QStringList& columns) {
    SalvageStatement select(source_.db, "SELECT " + columns.join(", ") + " FROM " + quotedIdentifier(table_));
    if (!select.ok()) return false;
    int rc;
    while ((rc = salvageStep(source_, select.get())) == SQLITE_ROW) put(select.get(), 0, 0);
    if (rc != SQLITE_DONE) ++outcome_.unreadableParts;
    return true;
  }

  bool copyByRowid(const QStringList& columns) {
    SalvageStatement select(source_.db, "SELECT rowid, " + columns.join(", ") + " FROM " + quotedIdentifier(table_) +
                                     " WHERE rowid > ?1 ORDER BY rowid");
    if (!select.ok()) return false;
    qint64 last = LLONG_MIN;
    std::optional<qint64> lastBreak;
    int breaks = 0;
    bool readAny = false;
    while (true) {
      sqlite3_reset(select.get());
      sqlite3_bind_int64(select.get(), 1, last);
      int rc;
      while ((rc = salvageStep(source_, select.get())) == SQLITE_ROW) {
        readAny = true;
        last = sqlite3_column_int64(select.get(), 0);
        put(select.get(), 1, last);
      }
      if (rc == SQLITE_DONE) break;
      // Damage: the rows on the broken part are lost, the walk goes on past it.
      ++outcome_.unreadableParts;
      if (++breaks > kMaxBreaksPerTable) break;
      if (lastBreak == last) {
        // No progress since the last break: the next row can be found but
        // not read whole (a broken overflow page). It is skipped.
        const Seek next = seek(last == LLONG_MAX ? last : last + 1);
        if (next.ok && !next.rowid) break;
        if (next.ok) {
          last = *next.rowid;
          continue;
        }
      }
      lastBreak = last;
      const std::optional<qint64> resume = firstReadableStartAfter(last);
      if (!resume) break;
      last = *resume == LLONG_MIN ? LLONG_MIN : *resume - 1;
    }
    return readAny || breaks == 0;
  }

  struct Seek {
    bool ok = false;                // the seek itself did not meet damage
    std::optional<qint64> rowid;    // the first rowid at or after the start, if any
  };

  Seek seek(qint64 from) {
    if (!seek_) {
      seek_ = std::make_unique<SalvageStatement>(
          source_.db, "SELECT rowid FROM " + quotedIdentifier(table_) + " WHERE rowid >= ?1 ORDER BY rowid LIMIT 1");
    }
    Seek result;
    if (!seek_->ok()) return result;
    sqlite3_reset(seek_->get());
    sqlite3_bind_int64(seek_->get(), 1, from);
    const int rc = salvageStep(source_, seek_->get());
    if (rc == SQLITE_ROW) {
      result.ok = true;
      result.rowid = sqlite3_column_int64(seek_->get(), 0);
    } else {
      result.ok = rc == SQLITE_DONE;
    }
    sqlite3_reset(seek_->get());
    return result;
  }

  // The lowest start after `last` from which a seek meets no damage: found
  // by doubling the distance, then halving the gap back. None when the rest
  // of the table cannot be reached, or nothing lies beyond.
  std::optional<qint64> firstReadableStartAfter(qint64 last) {
    auto ahead = [last](qint64 distance) { return distance > LLONG_MAX - last ? LLONG_MAX : last + distance; };
    qint64 failing = last;
    qint64 distance = 1;
    std::optional<qint64> good;
    while (true) {
      const qint64 candidate = ahead(distance);
      const Seek s = seek(candidate);
      if (s.ok) {
        if (!s.rowid && candidate == LLONG_MAX) return std::nullopt;
        good = candidate;
        break;
      }
      failing = candidate;
      if (candidate == LLONG_MAX) return std::nullopt;
      distance = distance > LLONG_MAX / 2 ? LLONG_MAX : distance * 2;
    }
    qint64 low = failing;
    qint64 high = *good;
    while (high - low > 1) {
      const qint64 middle = low + (high - low) / 2;
      if (seek(middle).ok)
        high = middle;
      else
        low = middle;
    }
    const Seek first = seek(high);
    if (first.ok && !first.rowid) return std::nullopt;
    return high;
  }

  void put(sqlite3_stmt* row, int firstColumn, qint64 rowid) {
    sqlite3_stmt* insert = insert_->get();
    sqlite3_reset(insert);
    int at = 1;
    if (withRowid_) sqlite3_bind_int64(insert, at++, rowid);
    for (int i = 0; i < columnCount_; ++i) sqlite3_bind_value(insert, at++, sqlite3_column_value(row, firstColumn + i));
    const int rc = sqlite3_step(insert);
    sqlite3_reset(insert);
    if (rc == SQLITE_DONE) {
      outcome_.rowsSaved += sqlite3_changes(target_) > 0 ? 1 : 0;
      return;
    }
    const StorageFailure failure = storageFailureOf(sqlite3_extended_errcode(target_));
    if (failure != StorageFailure::none) throw TargetRefused{failure};
    ++outcome_.unreadableParts;  // a row that does not fit the fresh schema
  }

  SalvageSource& source_;
  sqlite3* target_;
  QString table_;
  SalvagePass pass_;
  SalvageOutcome& outcome_;
  std::unique_ptr<SalvageStatement> insert_;
  std::unique_ptr<SalvageStatement> seek_;
  bool withRowid_ = false;
  int columnCount_ = 0;
};

bool execOnLibrary(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

std::optional<qint64> talliedClipsOf(sqlite3* source) {
  SalvageStatement stmt(source, QStringLiteral("SELECT sum(clips) FROM clip_tallies WHERE facet = 'kind'"));
  if (!stmt.ok() || sqlite3_step(stmt.get()) != SQLITE_ROW) return std::nullopt;
  return sqlite3_column_int64(stmt.get(), 0);
}

}  // namespace

void salvageInto(sqlite3* target, const QString& sourcePath, SalvagePass pass, SalvageOutcome& outcome) {
  SalvageSource source;
  const bool uri = sourcePath.startsWith(QLatin1String("file:"));
  const QByteArray path = uri ? sourcePath.toUtf8() : QFile::encodeName(sourcePath);
  const int flags = uri ? SQLITE_OPEN_URI | SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  if (sqlite3_open_v2(path.constData(), &source.db, flags, nullptr) != SQLITE_OK)
    throw std::runtime_error("the damaged library cannot be opened for reading");
  sqlite3_progress_handler(source.db, 1000, &stopRunawaySalvageStep, &source.progressCalls);
  // A file shorter than its header says is otherwise refused whole; with
  // this, SQLite reads the pages that are there.
  execOnLibrary(source.db, "PRAGMA writable_schema = ON");
  // What the damaged file has is read as it is: its rows may not meet the
  // foreign keys any more, which `finishSalvage` settles.
  execOnLibrary(target, "PRAGMA foreign_keys = OFF");

  // The list of tables as far as it can be read: a table whose entry lies on
  // a lost page of the schema cannot be found, the others can.
  bool wholeSchema = false;
  const QStringList sourceTables =
      salvageTextColumn(source.db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"), &wholeSchema);
  const QStringList tables = carriedTables(target);
  if (!wholeSchema) ++outcome.unreadableParts;
  if (sourceTables.isEmpty()) {
    logger().warning("The damaged library's list of tables cannot be read: " +
                     QString::fromUtf8(sqlite3_errmsg(source.db)));
    if (pass == SalvagePass::first) outcome.tablesLost = tables;
    return;
  }
  if (const std::optional<qint64> tallied = talliedClipsOf(source.db)) outcome.clipsExpected = tallied;

  if (!execOnLibrary(target, "BEGIN IMMEDIATE")) throw std::runtime_error("the fresh library cannot be written");
  try {
    for (const QString& table : tables) {
      if (!sourceTables.contains(table)) continue;
      TableCopy copy(source, target, table, pass, outcome);
      if (!copy.run()) {
        if (!outcome.tablesLost.contains(table)) outcome.tablesLost << table;
      } else if (pass == SalvagePass::addMissing) {
        outcome.tablesLost.removeAll(table);
      }
    }
  } catch (const TargetRefused& refused) {
    outcome.interrupted = storageFailureWords(refused.failure);
  }
  if (!execOnLibrary(target, "COMMIT")) {
    execOnLibrary(target, "ROLLBACK");
    outcome.interrupted = storageFailureWords(storageFailureOf(sqlite3_extended_errcode(target)));
  }
}

void finishSalvage(sqlite3* target, SalvageOutcome& outcome) {
  // A dropped row can leave its own children behind: a few rounds settle it.
  for (int round = 0; round < 8; ++round) {
    std::vector<std::pair<QString, qint64>> orphans;
    {
      SalvageStatement check(target, QStringLiteral("PRAGMA foreign_key_check"));
      if (!check.ok()) break;
      while (sqlite3_step(check.get()) == SQLITE_ROW) {
        orphans.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0))),
                             sqlite3_column_int64(check.get(), 1));
      }
    }
    if (orphans.empty()) break;
    for (const auto& [table, rowid] : orphans) {
      SalvageStatement drop(target, "DELETE FROM " + quotedIdentifier(table) + " WHERE rowid = ?1");
      if (!drop.ok()) continue;
      sqlite3_bind_int64(drop.get(), 1, rowid);
      if (sqlite3_step(drop.get()) == SQLITE_DONE) ++outcome.orphansDropped;
    }
  }
  execOnLibrary(target, "PRAGMA foreign_keys = ON");
  SalvageStatement count(target, QStringLiteral("SELECT count(*) FROM clip_events"));
  if (count.ok() && sqlite3_step(count.get()) == SQLITE_ROW) outcome.clipsSaved = sqlite3_column_int64(count.get(), 0);
}

bool repairLibraryHeader(const QString& path, bool hasLog) {
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite) || file.size() < 512) return false;
  const qint64 size = file.size();
  file.close();

  auto headerFor = [size, hasLog](int pageSize) {
    std::array<uchar, 100> h{};
    std::memcpy(h.data(), "SQLite format 3", 16);
    auto word = [&h](int at, quint32 v) {
      h[at] = uchar(v >> 24);
      h[at + 1] = uchar(v >> 16);
      h[at + 2] = uchar(v >> 8);
      h[at + 3] = uchar(v);
    };
    h[16] = uchar((pageSize == 65536 ? 1 : pageSize) >> 8);
    h[17] = uchar((pageSize == 65536 ? 1 : pageSize) & 0xff);
    h[18] = h[19] = hasLog ? 2 : 1;
    h[21] = 64;
    h[22] = 32;
    h[23] = 32;
    word(24, 1);                              // change counter
    word(28, quint32(size / pageSize));       // pages
    word(40, 1);                              // schema cookie
    word(44, 4);                              // schema format
    word(56, 1);                              // UTF-8
    word(92, 1);                              // the page count is valid for change 1
    word(96, quint32(SQLITE_VERSION_NUMBER));
    return h;
  };
  // How many tables of the schema give their first row with this page size.
  auto readableTables = [&path]() {
    sqlite3* db = nullptr;
    int readable = 0;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
      execOnLibrary(db, "PRAGMA writable_schema = ON");
      bool ok = false;
      const QStringList tables =
          salvageTextColumn(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                        "sql NOT LIKE 'CREATE VIRTUAL%'"),
                     &ok);
      for (const QString& table : tables) {
        SalvageStatement first(db, "SELECT * FROM " + quotedIdentifier(table) + " LIMIT 1");
        if (first.ok()) {
          const int rc = sqlite3_step(first.get());
          readable += rc == SQLITE_ROW || rc == SQLITE_DONE ? 1 : 0;
        }
      }
    }
    sqlite3_close_v2(db);
    return readable;
  };
  auto write = [&path](const std::array<uchar, 100>& h) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) return false;
    return f.write(reinterpret_cast<const char*>(h.data()), 100) == 100;
  };

  int bestSize = 0;
  int bestReadable = 0;
  for (const int pageSize : {4096, 1024, 2048, 8192, 16384, 32768, 65536, 512}) {
    if (!write(headerFor(pageSize))) return false;
    const int readable = readableTables();
    if (readable > bestReadable) {
      bestReadable = readable;
      bestSize = pageSize;
    }
  }
  if (bestSize == 0) return false;
  return write(headerFor(bestSize));
}

}  // namespace korvel
