#include "core/database/erased_content_scrub.h"

#include <QString>

#include <stdexcept>

#include "core/database/database_connection.h"

namespace korvel {

void zeroWhatIsDeleted(DatabaseConnection& c) { c.execute(QStringLiteral("PRAGMA secure_delete = ON")); }

void scrubErasedContent(DatabaseConnection& c) {
  zeroWhatIsDeleted(c);
  // An index rebuilt from its table's remaining rows drops every segment
  // that held a deleted row's terms.
  const std::vector<SqlRow> indexes = c.select(QStringLiteral(
      "SELECT name FROM main.sqlite_master WHERE type = 'table' AND sql LIKE 'CREATE VIRTUAL TABLE%USING fts5%'"));
  for (const SqlRow& row : indexes) {
    const QString name = readText(row.at(0));
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    c.execute(QStringLiteral("INSERT INTO main.\"%1\" (\"%1\") VALUES ('rebuild')").arg(quoted));
  }
  c.execute(QStringLiteral("VACUUM main"));
  // The log held every page the erase and the rebuild wrote, and older
  // frames of the erased rows before them: copied back, then emptied.
  const std::vector<SqlRow> checkpoint = c.select(QStringLiteral("PRAGMA main.wal_checkpoint(TRUNCATE)"));
  if (!checkpoint.empty() && readInteger(checkpoint.front().at(0)) != 0)
    throw std::runtime_error("the library's log could not be emptied: another program is reading the library");
}

}  // namespace korvel
