// Creating, upgrading and opening the database file.
#include <QDateTime>

#include <sqlite3.h>

#include "core/database/full_text_extension.h"
#include "core/database/korvel_database.h"
#include "core/database/live_clip_count.h"
#include "core/database/schema_helpers.h"
#include "core/database/search_index_rebuild.h"
#include "core/database/search_tokenizers.h"
#include "core/database/trigram_search_index.h"

namespace korvel {

std::vector<const TableInfo*> KorvelDatabase::allTables() {
  return {
      &ClipEventsTable::instance(),        &ClipSearchTable::instance(),        &NotebooksTable::instance(),
      &UrlMetadataTable::instance(),       &CollectionsTable::instance(),       &CollectionItemsTable::instance(),
      &UserOverridesTable::instance(),     &ResearchProfilesTable::instance(),  &FolderPermissionsTable::instance(),
      &TriageCacheTable::instance(),       &SavedSearchesTable::instance(),     &HalvexKeywordsTable::instance(),
      &HalvexConnectionsTable::instance(), &SynthesisDocumentsTable::instance(), &SynthesisBlocksTable::instance(),
      &SynthesisAttachmentsTable::instance(), &SynthesisExportsTable::instance(),
      &SynthesisSendHistoryTable::instance(),
  };
}

const std::vector<QString>& KorvelDatabase::allIndexes() {
  static const std::vector<QString> indexes = {
      QStringLiteral("CREATE INDEX tag_idx ON clip_events (tag)"),
      QStringLiteral("CREATE INDEX content_type_idx ON clip_events (content_type)"),
      QStringLiteral("CREATE INDEX timestamp_idx ON clip_events (timestamp)"),
      QStringLiteral("CREATE INDEX synthesis_documents_updated_idx ON synthesis_documents (updated_at)"),
      QStringLiteral("CREATE INDEX synthesis_blocks_document_idx ON synthesis_blocks (document_id)"),
      QStringLiteral("CREATE INDEX synthesis_blocks_outline_idx ON synthesis_blocks (outline_order)"),
      QStringLiteral("CREATE INDEX synthesis_attachments_block_idx ON synthesis_attachments (block_id)"),
      QStringLiteral("CREATE INDEX synthesis_exports_document_idx ON synthesis_exports (document_id)"),
      QStringLiteral("CREATE INDEX synthesis_send_history_document_idx ON synthesis_send_history (document_id)"),
  };
  return indexes;
}

namespace schema {

bool tableExists(DatabaseConnection& c, const QString& table) {
  return !c.select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"), {table})
              .empty();
}

bool columnExists(DatabaseConnection& c, const QString& table, const QString& column) {
  for (const SqlRow& row : c.select(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table})) {
    if (readText(row.at(0)) == column) return true;
  }
  return false;
}

namespace {

const QString kSearchColumns =
    QStringLiteral("id, payload, tag, source_app, extracted_keywords, generated_summary, article_text");

// The index row of a clip carries the clip's rowid, so the triggers reach it
// directly instead of scanning the whole index for the text id. When the row
// at that rowid is not the clip's (a file whose rowids were renumbered by some
// other program), the range widens to the whole index and the id finds it.
const QString kRowOfOldClip = QStringLiteral(
    "rowid BETWEEN coalesce((SELECT old.rowid FROM clip_search WHERE rowid = old.rowid AND id = old.id), "
    "-9223372036854775808) "
    "AND coalesce((SELECT old.rowid FROM clip_search WHERE rowid = old.rowid AND id = old.id), "
    "9223372036854775807)");

// Only a change of an indexed column touches the index: copying a stored clip
// again moves its time and nothing else.
const QString kIndexedColumnChanged = QStringLiteral(
    "new.payload IS NOT old.payload OR new.tag IS NOT old.tag OR new.source_app IS NOT old.source_app "
    "OR new.extracted_keywords IS NOT old.extracted_keywords "
    "OR new.generated_summary IS NOT old.generated_summary OR new.article_text IS NOT old.article_text");

// Marks of the current triggers in their stored text.
bool triggerHas(DatabaseConnection& c, const char* name, const char* mark) {
  return !c.select(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = ? AND sql LIKE ?"),
                   {QString::fromLatin1(name), '%' + QString::fromLatin1(mark) + '%'})
              .empty();
}

}  // namespace

QString searchIndexColumns() { return kSearchColumns; }

void createWordIndexTable(DatabaseConnection& c, const QString& table) {
  c.execute(QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS %1 USING fts5(%2, tokenize=\"%3\")")
                .arg(table, kSearchColumns, QLatin1String(kWordTokenizer)));
}

void createFtsTable(DatabaseConnection& c) {
  c.execute(QStringLiteral("DROP TRIGGER IF EXISTS clip_events_ai"));
  c.execute(QStringLiteral("DROP TRIGGER IF EXISTS clip_events_fts"));
  c.execute(QStringLiteral("DROP TRIGGER IF EXISTS clip_events_ad"));
  c.execute(QStringLiteral("DROP TRIGGER IF EXISTS clip_events_au"));
  createWordIndexTable(c, QStringLiteral("clip_search"));
  // An old layout that lacks a column the triggers name gets them later in the
  // upgrade, once that column exists (SQLite checks triggers on every table rename).
  for (const char* column : {"payload", "tag", "source_app", "extracted_keywords", "generated_summary", "article_text"}) {
    if (!columnExists(c, QStringLiteral("clip_events"), QString::fromLatin1(column))) return;
  }
  // A rowid already taken (by a row left behind by some other program) sends
  // the new row to a fresh rowid rather than over the row that holds it.
  c.execute(QStringLiteral(
                "CREATE TRIGGER IF NOT EXISTS clip_events_fts AFTER INSERT ON clip_events BEGIN "
                "INSERT INTO clip_search (rowid, ") +
            kSearchColumns +
            QStringLiteral(
                ") VALUES (CASE WHEN EXISTS (SELECT 1 FROM clip_search WHERE rowid = new.rowid) THEN NULL "
                "ELSE new.rowid END, new.id, new.payload, new.tag, new.source_app, new.extracted_keywords, "
                "new.generated_summary, new.article_text); "
                "END;"));
  c.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS clip_events_ad AFTER DELETE ON clip_events BEGIN "
                           "DELETE FROM clip_search WHERE id = old.id AND ") +
            kRowOfOldClip + QStringLiteral("; END;"));
  c.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS clip_events_au AFTER UPDATE ON clip_events WHEN ") +
            kIndexedColumnChanged +
            QStringLiteral(
                " BEGIN "
                "UPDATE clip_search SET "
                "payload = new.payload, "
                "tag = new.tag, "
                "source_app = new.source_app, "
                "extracted_keywords = new.extracted_keywords, "
                "generated_summary = new.generated_summary, "
                "article_text = new.article_text "
                "WHERE id = old.id AND ") +
            kRowOfOldClip + QStringLiteral("; END;"));
}

void rebuildFtsTable(DatabaseConnection& c) {
  c.execute(QStringLiteral("DROP TABLE IF EXISTS clip_search"));
  createFtsTable(c);
}

void backfillClipSearch(DatabaseConnection& c) {
  // Each index row takes its clip's rowid, as the triggers expect.
  c.execute(QStringLiteral("INSERT INTO clip_search (rowid, ") + kSearchColumns +
            QStringLiteral(") SELECT rowid, ") + kSearchColumns + QStringLiteral(" FROM clip_events"));
}

bool fullTextIndexIsCurrent(DatabaseConnection& c) {
  return triggerHas(c, "clip_events_fts", "new.rowid") && triggerHas(c, "clip_events_ad", "old.rowid") &&
         triggerHas(c, "clip_events_au", "old.rowid") &&
         c.select(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'clip_events_ai'")).empty();
}

void bringFullTextIndexUpToDate(DatabaseConnection& c) {
  if (fullTextIndexIsCurrent(c)) return;
  // Files written before the index rows carried their clip's rowid. Most have
  // them anyway (both tables number rows in the order of their inserts), so
  // only the rows out of place are written again; a file with many of them
  // gets its index filled afresh. Either way the triggers are replaced.
  c.attached<FullTextExtension>();  // korvel_total_rows
  const qint64 clips = readInteger(c.selectValue(QStringLiteral("SELECT COUNT(*) FROM clip_events")));
  const qint64 inPlace = readInteger(c.selectValue(QStringLiteral(
      "SELECT COUNT(*) FROM clip_events c WHERE EXISTS "
      "(SELECT 1 FROM clip_search s WHERE s.rowid = c.rowid AND s.id = c.id)")));
  qint64 indexRows = 0;
  c.forEachRow(QStringLiteral("SELECT korvel_total_rows(clip_search) FROM clip_search LIMIT 1"), {},
               [&](sqlite3_stmt* row) { indexRows = sqlite3_column_int64(row, 0); });
  const qint64 outOfPlace = (clips - inPlace) + (indexRows - inPlace);
  // The trigram index's rows carry the same rowids: they are copied afresh.
  const bool trigramIndex = tableExists(c, QStringLiteral("clip_search_trigram"));
  if (outOfPlace * 8 > clips) {
    rebuildFtsTable(c);
    backfillClipSearch(c);
    if (trigramIndex) fillTrigramSearchIndex(c);
    return;
  }
  createFtsTable(c);  // keeps the table, replaces the triggers
  if (outOfPlace == 0) return;
  if (trigramIndex) fillTrigramSearchIndex(c);
  for (const SqlRow& row : c.select(QStringLiteral(
           "SELECT s.rowid FROM clip_search s WHERE NOT EXISTS "
           "(SELECT 1 FROM clip_events c WHERE c.rowid = s.rowid AND c.id = s.id)")))
    c.execute(QStringLiteral("DELETE FROM clip_search WHERE rowid = ?"), {row.at(0)});
  for (const SqlRow& row : c.select(QStringLiteral(
           "SELECT c.rowid FROM clip_events c WHERE NOT EXISTS "
           "(SELECT 1 FROM clip_search s WHERE s.rowid = c.rowid AND s.id = c.id)")))
    c.execute(QStringLiteral("INSERT INTO clip_search (rowid, ") + kSearchColumns + QStringLiteral(") SELECT rowid, ") +
                  kSearchColumns + QStringLiteral(" FROM clip_events WHERE rowid = ?"),
              {row.at(0)});
}

void seedDefaultNotebook(DatabaseConnection& c) {
  if (!tableExists(c, QStringLiteral("notebooks"))) return;
  if (!tableExists(c, QStringLiteral("research_profiles"))) return;
  c.execute(QStringLiteral("INSERT OR IGNORE INTO \"notebooks\" (\"id\", \"name\") VALUES (?, ?)"),
            {QStringLiteral("master_corpus"), QStringLiteral("Master Corpus")});
  c.execute(QStringLiteral("INSERT OR IGNORE INTO \"research_profiles\" (\"notebook_id\", \"domain\") VALUES (?, ?)"),
            {QStringLiteral("master_corpus"), QStringLiteral("General Research")});
}

void invalidateOldTriageCacheRows(DatabaseConnection& c) {
  if (!tableExists(c, QStringLiteral("triage_cache"))) return;
  c.execute(QStringLiteral("DELETE FROM triage_cache WHERE schema_version < ?"), {qint64{1}});
}

void onCreate(DatabaseConnection& c) {
  for (const TableInfo* table : KorvelDatabase::allTables()) c.execute(table->createStatement());
  for (const QString& index : KorvelDatabase::allIndexes()) c.execute(index);
  c.execute(QStringLiteral("DROP TABLE IF EXISTS clip_search"));
  createFtsTable(c);
  createTrigramSearchIndex(c);
  seedDefaultNotebook(c);
}

}  // namespace schema

namespace detail {

bool servesReadingAsItIs(DatabaseConnection& c) {
  try {
    return readInteger(c.selectValue(QStringLiteral("PRAGMA user_version"))) == KorvelDatabase::schemaVersion;
  } catch (const std::exception&) {
    return false;
  }
}

void runOpeningSequence(DatabaseConnection& c, const DatabaseOptions& options) {
  const SqlValue journal = c.selectValue(QStringLiteral("PRAGMA journal_mode=WAL"));
  // Under WAL a commit need not wait for the disk: a killed app loses nothing
  // committed, a power cut may lose the last commits but never corrupts the
  // file. Any other journal (WAL refused by the file system) keeps full syncs.
  if (!isNull(journal) && readText(journal).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
    c.execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
  // A page cache of up to 32 MiB (SQLite's default is 2): searches of a
  // large library read the same index and row pages again and again.
  c.execute(QStringLiteral("PRAGMA cache_size = -32768"));
  const qint64 stored = readInteger(c.selectValue(QStringLiteral("PRAGMA user_version")));
  // Creation or upgrade, seeding and the version write form one transaction:
  // an interrupted open leaves the file as it was, and the next start retries.
  c.transaction([&] {
    if (stored == 0) {
      schema::onCreate(c);
    } else if (stored != KorvelDatabase::schemaVersion) {
      schema::upgrade(c, static_cast<int>(stored), options.afterUpgradeStep);
    }
    // Whatever the version says: an index kept by the triggers of earlier builds
    // is rebuilt in the current form (the version stays, the layout is the same).
    schema::bringFullTextIndexUpToDate(c);
    schema::dropNeedlessSearchIndexRebuild(c);
    schema::bringClipTalliesUpToDate(c);
    schema::seedDefaultNotebook(c);
    schema::invalidateOldTriageCacheRows(c);
    if (stored != KorvelDatabase::schemaVersion)
      c.execute(QStringLiteral("PRAGMA user_version = %1").arg(KorvelDatabase::schemaVersion));
  });
  // A new or upgraded schema is copied from the log into the file at once:
  // until the first checkpoint the log alone holds it, and a power cut that
  // takes the log's unsynced tail could take the whole library with it. Now
  // it can cost only the commits after this one.
  if (stored != KorvelDatabase::schemaVersion) c.selectValue(QStringLiteral("PRAGMA wal_checkpoint(FULL)"));
  // Foreign keys can only be switched outside a transaction.
  c.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
  c.clearStatementCache();
}

}  // namespace detail
}  // namespace korvel
