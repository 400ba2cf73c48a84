#include "core/database/clip_change_stamp.h"

#include <atomic>

#include "core/database/database_connection.h"

namespace korvel {
namespace {

const QString kInstall = QStringLiteral(
    "CREATE TEMP TABLE IF NOT EXISTS korvel_clip_changes (n INTEGER NOT NULL);"
    "DROP TRIGGER IF EXISTS temp.korvel_clip_changes_ai;"
    "DROP TRIGGER IF EXISTS temp.korvel_clip_changes_ad;"
    "DROP TRIGGER IF EXISTS temp.korvel_clip_changes_au;"
    "CREATE TEMP TRIGGER korvel_clip_changes_ai AFTER INSERT ON main.clip_events"
    " BEGIN UPDATE korvel_clip_changes SET n = n + 1; END;"
    "CREATE TEMP TRIGGER korvel_clip_changes_ad AFTER DELETE ON main.clip_events"
    " BEGIN UPDATE korvel_clip_changes SET n = n + 1; END;"
    "CREATE TEMP TRIGGER korvel_clip_changes_au AFTER UPDATE OF"
    " id, timestamp, content_type, payload, content_hash, is_archived ON main.clip_events"
    " BEGIN UPDATE korvel_clip_changes SET n = n + 1; END;"
    "DELETE FROM temp.korvel_clip_changes;"
    "INSERT INTO temp.korvel_clip_changes (n) VALUES (0)");

qint64 integerOf(const SqlValue& value) { return isNull(value) ? 0 : readInteger(value); }

quint64 nextSerial() {
  static std::atomic<quint64> serial{0};
  return ++serial;
}

}  // namespace

ClipChangeStamp::ClipChangeStamp(DatabaseConnection& connection) : connection_(connection), serial_(nextSerial()) {}

void ClipChangeStamp::install() {
  connection_.transaction([this] { connection_.executeScript(kInstall); });
  installedSchema_ = integerOf(connection_.selectValue(QStringLiteral("PRAGMA main.schema_version")));
}

ClipStamp ClipChangeStamp::read() {
  ClipStamp stamp;
  stamp.connection = serial_;
  // Both versions come from the connection's cached header: no file access.
  stamp.schemaVersion = integerOf(connection_.selectValue(QStringLiteral("PRAGMA main.schema_version")));
  if (stamp.schemaVersion != installedSchema_) {
    // The triggers went with a dropped table, or were never made: counting
    // starts again, under a schema version no earlier stamp carries.
    install();
    stamp.schemaVersion = installedSchema_;
  }
  stamp.dataVersion = integerOf(connection_.selectValue(QStringLiteral("PRAGMA main.data_version")));
  try {
    stamp.changes = integerOf(connection_.selectValue(QStringLiteral("SELECT n FROM temp.korvel_clip_changes")));
  } catch (const SqliteException&) {
    // Installed inside a transaction that was rolled back (a write that
    // failed on a full disk): the table and its triggers went with it. They
    // are made again, and no stamp taken before matches the ones after.
    install();
    serial_ = nextSerial();
    stamp.connection = serial_;
    stamp.schemaVersion = installedSchema_;
    stamp.changes = integerOf(connection_.selectValue(QStringLiteral("SELECT n FROM temp.korvel_clip_changes")));
  }
  return stamp;
}

}  // namespace korvel
