#include "core/database/library_check.h"
#include "core/database/storage_failure.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstring>
#include <vector>

#include "core/database/database_connection.h"
#include "core/database/wal_log.h"

namespace korvel {
namespace {

constexpr int kLibraryHeaderBytes = 100;
constexpr char kLibraryMagic[] = "SQLite format 3";  // followed by a zero byte

quint32 libraryHeaderWord(const QByteArray& h, int at) {
  const auto* p = reinterpret_cast<const uchar*>(h.constData()) + at;
  return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

int headerPageSize(const QByteArray& h) {
  const auto* p = reinterpret_cast<const uchar*>(h.constData());
  const int raw = (int(p[16]) << 8) | int(p[17]);
  const int size = raw == 1 ? 65536 : raw;
  return size >= 512 && size <= 65536 && (size & (size - 1)) == 0 ? size : 0;
}

bool headerIsSound(const QByteArray& h) {
  if (h.size() < kLibraryHeaderBytes || std::memcmp(h.constData(), kLibraryMagic, sizeof(kLibraryMagic)) != 0) return false;
  const auto* p = reinterpret_cast<const uchar*>(h.constData());
  // Write and read versions (1 rollback journal, 2 log), and the payload fractions SQLite requires.
  return headerPageSize(h) != 0 && (p[18] == 1 || p[18] == 2) && (p[19] == 1 || p[19] == 2) && p[21] == 64 &&
         p[22] == 32 && p[23] == 32;
}

// A failure that says nothing of the pages: the file cannot be opened or
// written (a read-only folder keeps SQLite from making its log files), the
// disk is full. Damage is for the pages to tell; these go to the caller.
void rethrowIfNotAboutThePages(const std::exception& e) {
  const auto* failure = dynamic_cast<const SqliteException*>(&e);
  if (!failure) return;
  const StorageFailure kind = storageFailureOf(failure->code());
  if (kind == StorageFailure::unwritable || kind == StorageFailure::full) throw *failure;
}

// The first row of `sql`'s first column as text, or the failure's words.
QString firstTextOrFailure(DatabaseConnection& c, const QString& sql) {
  try {
    const SqlValue value = c.selectValue(sql);
    return isNull(value) ? QString() : readText(value);
  } catch (const std::exception& e) {
    rethrowIfNotAboutThePages(e);
    return QString::fromUtf8(e.what());
  }
}

}  // namespace

LibraryFileCheck checkLibraryFiles(const QString& path) {
  LibraryFileCheck check;
  QFile file(path);
  if (!file.exists()) return check;
  if (file.size() == 0) {
    // SQLite writes the header as it makes a library, before any table: an
    // empty file was emptied from outside (or cut at its very start). Taken
    // for a new library, it would hide the user's clips without a word.
    check.findings << QStringLiteral("the file is empty");
  } else {
    if (!file.open(QIODevice::ReadOnly)) return check;  // SQLite says why when it opens
    const QByteArray header = file.read(kLibraryHeaderBytes);
    const qint64 size = file.size();
    file.close();

    if (!headerIsSound(header)) {
      check.headerDamaged = true;
      check.findings << (header.size() < kLibraryHeaderBytes ? QStringLiteral("the file is cut short")
                                                      : QStringLiteral("its header is garbled"));
    } else {
      check.pageSize = headerPageSize(header);
      // The page count in the header holds while the change counter matches the
      // "version valid for" number beside it.
      const qint64 pages = libraryHeaderWord(header, 28);
      const bool countValid = pages > 0 && libraryHeaderWord(header, 24) == libraryHeaderWord(header, 92);
      if (size % check.pageSize != 0 || (countValid && pages * check.pageSize > size))
        check.findings << QStringLiteral("the file is cut short");
    }
  }

  const WalScan log = scanWal(path + QStringLiteral("-wal"), check.pageSize ? check.pageSize : 4096);
  if (log.damaged()) {
    check.logDamaged = true;
    check.findings << QStringLiteral("its log of recent changes is garbled");
  }
  return check;
}

std::optional<QString> checkOpenLibrary(DatabaseConnection& c) {
  const QString pagesText = firstTextOrFailure(c, QStringLiteral("PRAGMA page_count"));
  bool counted = false;
  const qint64 pages = pagesText.toLongLong(&counted);
  if (!counted) return pagesText;  // not even the size could be read

  if (pages <= kFullCheckPages) {
    const QString verdict = firstTextOrFailure(c, QStringLiteral("PRAGMA quick_check(1)"));
    return verdict == QLatin1String("ok") ? std::nullopt : std::optional(verdict);
  }
  // A large library: the schema and every table but the clips are checked
  // whole (they are small); of the clips, the newest rows are read in full.
  std::vector<QString> tables;
  try {
    for (const SqlRow& row : c.select(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
             "AND name <> 'clip_events' AND sql NOT LIKE 'CREATE VIRTUAL%'")))
      tables.push_back(readText(row.at(0)));
  } catch (const std::exception& e) {
    rethrowIfNotAboutThePages(e);
    return QString::fromUtf8(e.what());
  }
  for (const QString& table : tables) {
    // The name comes from the file's own schema; quoted as an identifier.
    QString quotedName = table;
    quotedName.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    const QString verdict = firstTextOrFailure(c, QStringLiteral("PRAGMA quick_check(\"%1\")").arg(quotedName));
    if (verdict != QLatin1String("ok")) return verdict;
  }
  try {
    c.forEachRow(QStringLiteral("SELECT * FROM clip_events ORDER BY rowid DESC LIMIT ?"),
                 {qint64{kCheckedNewestClips}}, [](sqlite3_stmt*) {});
  } catch (const std::exception& e) {
    rethrowIfNotAboutThePages(e);
    return QString::fromUtf8(e.what());
  }
  return std::nullopt;
}

}  // namespace korvel
