// Creating, upgrading and opening the database file.
#include <QDateTime>

#include "core/database/korvel_database.h"
#include "core/database/schema_helpers.h"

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

void createFtsTable(DatabaseConnection& c) {
  c.execute(QStringLiteral("DROP TRIGGER IF EXISTS clip_events_ai"));
  c.execute(QStringLiteral("DROP TRIGGER IF EXISTS clip_events_fts"));
  c.execute(QStringLiteral("DROP TRIGGER IF EXISTS clip_events_ad"));
  c.execute(QStringLiteral("DROP TRIGGER IF EXISTS clip_events_au"));
  c.execute(QStringLiteral(
      "CREATE VIRTUAL TABLE IF NOT EXISTS clip_search USING fts5(id, payload, tag, source_app, "
      "extracted_keywords, generated_summary, article_text, tokenize=\"unicode61\")"));
  // An old layout that lacks a column the triggers name gets them later in the
  // upgrade, once that column exists (SQLite checks triggers on every table rename).
  for (const char* column : {"payload", "tag", "source_app", "extracted_keywords", "generated_summary", "article_text"}) {
    if (!columnExists(c, QStringLiteral("clip_events"), QString::fromLatin1(column))) return;
  }
  c.execute(QStringLiteral(
      "CREATE TRIGGER IF NOT EXISTS clip_events_fts AFTER INSERT ON clip_events BEGIN "
      "INSERT INTO clip_search (id, payload, tag, source_app, extracted_keywords, generated_summary, article_text) "
      "VALUES (new.id, new.payload, new.tag, new.source_app, new.extracted_keywords, new.generated_summary, "
      "new.article_text); "
      "END;"));
  c.execute(QStringLiteral(
      "CREATE TRIGGER IF NOT EXISTS clip_events_ad AFTER DELETE ON clip_events BEGIN "
      "DELETE FROM clip_search WHERE id = old.id; "
      "END;"));
  c.execute(QStringLiteral(
      "CREATE TRIGGER IF NOT EXISTS clip_events_au AFTER UPDATE ON clip_events BEGIN "
      "UPDATE clip_search SET "
      "payload = new.payload, "
      "tag = new.tag, "
      "source_app = new.source_app, "
      "extracted_keywords = new.extracted_keywords, "
      "generated_summary = new.generated_summary, "
      "article_text = new.article_text "
      "WHERE id = old.id; "
      "END;"));
}

void rebuildFtsTable(DatabaseConnection& c) {
  c.execute(QStringLiteral("DROP TABLE IF EXISTS clip_search"));
  createFtsTable(c);
}

void backfillClipSearch(DatabaseConnection& c) {
  c.execute(QStringLiteral(
      "INSERT INTO clip_search (id, payload, tag, source_app, extracted_keywords, generated_summary, article_text) "
      "SELECT id, payload, tag, source_app, extracted_keywords, generated_summary, article_text FROM clip_events"));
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
  seedDefaultNotebook(c);
}

}  // namespace schema

namespace detail {

void runOpeningSequence(DatabaseConnection& c, const DatabaseOptions& options) {
  c.selectValue(QStringLiteral("PRAGMA journal_mode=WAL"));
  const qint64 stored = readInteger(c.selectValue(QStringLiteral("PRAGMA user_version")));
  // Creation or upgrade, seeding and the version write form one transaction:
  // an interrupted open leaves the file as it was, and the next start retries.
  c.transaction([&] {
    if (stored == 0) {
      schema::onCreate(c);
    } else if (stored != KorvelDatabase::schemaVersion) {
      schema::upgrade(c, static_cast<int>(stored), options.afterUpgradeStep);
    }
    schema::seedDefaultNotebook(c);
    schema::invalidateOldTriageCacheRows(c);
    if (stored != KorvelDatabase::schemaVersion)
      c.execute(QStringLiteral("PRAGMA user_version = %1").arg(KorvelDatabase::schemaVersion));
  });
  // Foreign keys can only be switched outside a transaction.
  c.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
  c.clearStatementCache();
}

}  // namespace detail
}  // namespace korvel
