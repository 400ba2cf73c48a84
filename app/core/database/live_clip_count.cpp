/*
 * Keeps running counts of clips in the table clip_tallies and reads them back.
 * bringClipTalliesUpToDate() counts everything once and creates the triggers, whose bodies
 * moveTallies() builds as SQL text. From then on the triggers move the figures and LiveClipCount
 * only reads them. The schema step has to come before any read, because the reads name the table
 * directly.
 */
#include "core/database/live_clip_count.h"

#include "core/database/database_connection.h"

namespace korvel {
namespace {

// Each trigger body adds (+1) or takes away (-1) one clip's share; a row is
// made on its first clip and goes with its last.
QString moveTallies(const char* row, int by) {
  const QString r = QString::fromLatin1(row);
  const QString step = by > 0 ? QStringLiteral("+ 1") : QStringLiteral("- 1");
  const auto one = [&](const QString& facet, const QString& value, const QString& when) {
    // The UPDATE must stay ahead of the INSERT below. For a value without a row it changes nothing
    // and the INSERT then writes 1; for a value with a row it adds 1 and NOT EXISTS holds the
    // INSERT back. The other way round, a first clip would count as 2.
    QString sql = "UPDATE clip_tallies SET clips = clips " + step + " WHERE facet = '" + facet + "' AND value = " +
                  value + " AND " + when + ";";
    if (by > 0) {
      sql += "INSERT INTO clip_tallies (facet, value, clips) SELECT '" + facet + "', " + value + ", 1 WHERE " + when +
             " AND NOT EXISTS (SELECT 1 FROM clip_tallies WHERE facet = '" + facet + "' AND value = " + value + ");";
    } else if (facet != QLatin1String("live")) {
      // Kind and tag rows are deleted at zero, but the single "live" row stays and may read 0.
      sql += "DELETE FROM clip_tallies WHERE facet = '" + facet + "' AND value = " + value + " AND clips <= 0;";
    }
    return sql;
  };
  // The conditions match the full counts in bringClipTalliesUpToDate(): live takes clips that are
  // not archived, kind takes every clip (its condition is the constant 1), and tag skips null and
  // empty tags. Changing one side alone would make the figures drift apart.
  return one(QStringLiteral("live"), QStringLiteral("''"), r + ".is_archived = 0") +
         one(QStringLiteral("kind"), r + ".content_type", QStringLiteral("1")) +
         one(QStringLiteral("tag"), r + ".tag", r + ".tag IS NOT NULL AND " + r + ".tag <> ''");
}

const char* const kTriggers[] = {"clip_tallies_ai", "clip_tallies_ad", "clip_tallies_au"};

bool talliesInPlace(DatabaseConnection& c) {
  qint64 found = 0;
  for (const SqlRow& row : c.select(QStringLiteral(
           "SELECT COUNT(*) FROM sqlite_master WHERE (type = 'table' AND name = 'clip_tallies') OR "
           "(type = 'trigger' AND tbl_name = 'clip_events' AND name IN (?, ?, ?))"),
           {QString::fromLatin1(kTriggers[0]), QString::fromLatin1(kTriggers[1]), QString::fromLatin1(kTriggers[2])}))
    found = readInteger(row.at(0));
  // One table and three triggers. If any of the four is missing, the clips may have changed
  // uncounted, so the caller counts afresh.
  return found == 4;
}

std::vector<ClipTally> talliesOf(DatabaseConnection& c, const QString& facet, const QString& column) {
  // The lowest rowid of a group is the first entry of the group in the
  // column's index: one seek per group.
  std::vector<ClipTally> out;
  for (const SqlRow& row : c.select("SELECT t.value, t.clips, (SELECT MIN(e.rowid) FROM clip_events e WHERE e." +
                                        column + " = t.value) FROM clip_tallies t WHERE t.facet = ? AND t.clips > 0 "
                                        "ORDER BY t.value",
                                    {facet}))
    out.push_back(ClipTally{readText(row.at(0)), readInteger(row.at(1)),
                            isNull(row.at(2)) ? 0 : readInteger(row.at(2))});
  return out;
}

}  // namespace

namespace schema {

void bringClipTalliesUpToDate(DatabaseConnection& c) {
  if (talliesInPlace(c)) return;
  // The triggers are created below without IF NOT EXISTS, so any left over from an incomplete set
  // must go first.
  for (const char* name : kTriggers) c.execute(QStringLiteral("DROP TRIGGER IF EXISTS ") + QString::fromLatin1(name));
  c.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS clip_tallies (facet TEXT NOT NULL, value TEXT NOT NULL, "
                           "clips INTEGER NOT NULL, PRIMARY KEY (facet, value)) WITHOUT ROWID"));
  // An existing table may hold old figures, and their rows would clash with the new ones on the
  // primary key (facet, value).
  c.execute(QStringLiteral("DELETE FROM clip_tallies"));
  c.execute(QStringLiteral(
      "INSERT INTO clip_tallies (facet, value, clips) SELECT 'live', '', COUNT(*) FROM clip_events WHERE is_archived = 0"));
  c.execute(QStringLiteral("INSERT INTO clip_tallies (facet, value, clips) SELECT 'kind', content_type, COUNT(*) "
                           "FROM clip_events GROUP BY content_type"));
  c.execute(QStringLiteral("INSERT INTO clip_tallies (facet, value, clips) SELECT 'tag', tag, COUNT(*) "
                           "FROM clip_events WHERE tag IS NOT NULL AND tag <> '' GROUP BY tag"));
  c.execute(QStringLiteral("CREATE TRIGGER clip_tallies_ai AFTER INSERT ON clip_events BEGIN ") +
            moveTallies("new", +1) + QStringLiteral(" END"));
  c.execute(QStringLiteral("CREATE TRIGGER clip_tallies_ad AFTER DELETE ON clip_events BEGIN ") +
            moveTallies("old", -1) + QStringLiteral(" END"));
  // IS NOT also notices a change from or to null, which <> would miss. The old row's share is
  // taken away before the new one's is added: when the only clip tagged "a" is retagged "b", the
  // row for "a" drops to 0 and is deleted, then "b" gets a row with 1.
  c.execute(QStringLiteral("CREATE TRIGGER clip_tallies_au AFTER UPDATE OF content_type, tag, is_archived ON "
                           "clip_events WHEN old.content_type IS NOT new.content_type OR old.tag IS NOT new.tag OR "
                           "old.is_archived IS NOT new.is_archived BEGIN ") +
            moveTallies("old", -1) + moveTallies("new", +1) + QStringLiteral(" END"));
}

}  // namespace schema

qint64 LiveClipCount::read() {
  const SqlValue n = connection_.selectValue(QStringLiteral("SELECT clips FROM clip_tallies WHERE facet = 'live'"));
  return isNull(n) ? 0 : readInteger(n);
}

std::vector<ClipTally> LiveClipCount::kinds() {
  return talliesOf(connection_, QStringLiteral("kind"), QStringLiteral("content_type"));
}

std::vector<ClipTally> LiveClipCount::tags() { return talliesOf(connection_, QStringLiteral("tag"), QStringLiteral("tag")); }

}  // namespace korvel
