#include "core/database/live_clip_count.h"

#include "core/database/database_connection.h"

namespace korvel {
namespace {

// 1 for a row the count includes, else 0 (never NULL).
#define KORVEL_LIVE(row) "(" row ".is_archived IS 0 AND " row ".id IS NOT NULL)"

const QString kInstall = QStringLiteral(
    "CREATE TEMP TABLE IF NOT EXISTS korvel_live_clip_count (n INTEGER NOT NULL);"
    "DROP TRIGGER IF EXISTS temp.korvel_live_clips_ai;"
    "DROP TRIGGER IF EXISTS temp.korvel_live_clips_ad;"
    "DROP TRIGGER IF EXISTS temp.korvel_live_clips_au;"
    "CREATE TEMP TRIGGER korvel_live_clips_ai AFTER INSERT ON main.clip_events WHEN " KORVEL_LIVE("new")
    " BEGIN UPDATE korvel_live_clip_count SET n = n + 1; END;"
    "CREATE TEMP TRIGGER korvel_live_clips_ad AFTER DELETE ON main.clip_events WHEN " KORVEL_LIVE("old")
    " BEGIN UPDATE korvel_live_clip_count SET n = n - 1; END;"
    "CREATE TEMP TRIGGER korvel_live_clips_au AFTER UPDATE OF is_archived, id ON main.clip_events WHEN "
    KORVEL_LIVE("new") " IS NOT " KORVEL_LIVE("old")
    " BEGIN UPDATE korvel_live_clip_count SET n = n + " KORVEL_LIVE("new") " - " KORVEL_LIVE("old") "; END;"
    "DELETE FROM temp.korvel_live_clip_count;"
    "INSERT INTO temp.korvel_live_clip_count (n) SELECT COUNT(id) FROM main.clip_events WHERE is_archived = 0");

#undef KORVEL_LIVE

qint64 integerOf(const SqlValue& value) { return isNull(value) ? 0 : readInteger(value); }

}  // namespace

void LiveClipCount::countAfresh() {
  connection_.transaction([this] { connection_.executeScript(kInstall); });
  schemaVersion_ = integerOf(connection_.selectValue(QStringLiteral("PRAGMA main.schema_version")));
}

qint64 LiveClipCount::read() {
  // Both numbers come from the connection's cached header: no file access.
  const qint64 schema = integerOf(connection_.selectValue(QStringLiteral("PRAGMA main.schema_version")));
  const qint64 data = integerOf(connection_.selectValue(QStringLiteral("PRAGMA main.data_version")));
  if (schema != schemaVersion_ || data != dataVersion_) {
    countAfresh();
    dataVersion_ = data;
  }
  return integerOf(connection_.selectValue(QStringLiteral("SELECT n FROM temp.korvel_live_clip_count")));
}

}  // namespace korvel
