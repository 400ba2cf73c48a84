// The upgrade of files written by earlier versions, step by step to the
// current layout. The opening sequence runs it inside one transaction.
#include <QDateTime>

#include "core/database/korvel_database.h"
#include "core/database/schema_helpers.h"
#include "core/database/search_index_rebuild.h"
#include "core/database/trigram_search_index.h"
#include "core/utils/json.h"

namespace korvel::schema {
namespace {

// Has no check of its own: SQLite refuses a column that the table already has, so this fits steps
// whose table cannot hold the column yet.
void addColumn(DatabaseConnection& c, const TableInfo& table, const char* column) {
  c.execute(table.addColumnStatement(QString::fromLatin1(column)));
}

// For tables that an earlier step of the same run may have made from the current definition. A
// file at version 8 gets saved_searches in step 9, and steps 10 and 14 then look before they add a
// column, since adding it twice would fail the upgrade.
void addColumnIfMissing(DatabaseConnection& c, const TableInfo& table, const char* column) {
  if (!columnExists(c, table.aliasedName(), QString::fromLatin1(column))) addColumn(c, table, column);
}

void createTable(DatabaseConnection& c, const TableInfo& table) { c.execute(table.createStatement()); }

// Step 13: the term counts of every research profile become keywords of its notebook.
void importKeywordFrequencies(DatabaseConnection& c) {
  // The profiles are read into memory before the first insert, so no query is still open while the
  // keywords are written.
  const auto profiles = c.select(QStringLiteral("SELECT * FROM research_profiles"));
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  c.transaction([&] {
    for (const SqlRow& row : profiles) {
      const SqlValue& notebook = row.value(QStringLiteral("notebook_id"));
      const SqlValue& history = row.value(QStringLiteral("term_frequency_history"));
      // Without a notebook the keywords would have no owner, and without a history there is
      // nothing to count.
      if (isNull(notebook) || isNull(history)) continue;
      const OrderedJson counts = parseJson(readText(history));
      if (counts.is_discarded() || !counts.is_object()) continue;
      // A profile is taken whole or not at all: {"gene": 4, "cell": 2.5} adds neither term,
      // because 2.5 is no integer. An empty object passes the test and adds no rows.
      bool allIntegers = true;
      for (const auto& item : counts.items()) allIntegers = allIntegers && item.value().is_number_integer();
      if (!allIntegers) continue;
      for (const auto& item : counts.items()) {
        // OR IGNORE keeps the stored row when a new one would break a uniqueness rule, and the
        // import goes on.
        c.execute(QStringLiteral("INSERT OR IGNORE INTO \"halvex_keywords\" "
                                 "(\"term\", \"frequency\", \"last_updated\", \"notebook_id\") VALUES (?, ?, ?, ?)"),
                  {fromStd(item.key()), static_cast<qint64>(item.value().get<std::int64_t>()), now, notebook});
      }
    }
  });
}

}  // namespace

// Copies the rows into a table of the new layout, then puts that table in the place of the old
// one.
void migrateLegacyTriageCache(DatabaseConnection& c) {
  c.execute(QStringLiteral(
      "CREATE TABLE IF NOT EXISTS triage_cache_v2 ("
      "id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,"
      "atoms_json TEXT NOT NULL,"
      "graph_json TEXT,"
      "last_updated INTEGER NOT NULL DEFAULT (strftime('%s', 'now')),"
      "latest_clip_id TEXT,"
      "last_clip_timestamp INTEGER,"
      "schema_version INTEGER NOT NULL DEFAULT 1"
      ")"));
  // The ids are not copied, so the rows are numbered anew. COALESCE is needed because a NULL that
  // is inserted explicitly does not take the column's default and would break NOT NULL.
  c.execute(QStringLiteral(
      "INSERT INTO triage_cache_v2 (atoms_json, graph_json, last_updated, latest_clip_id, last_clip_timestamp, "
      "schema_version) "
      "SELECT atoms_json, graph_json, COALESCE(last_updated, strftime('%s', 'now')), latest_clip_id, "
      "last_clip_timestamp, COALESCE(schema_version, 1) FROM triage_cache "
      "WHERE EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'triage_cache')"));
  // The old table has to go before the rename, which needs its name to be free.
  c.execute(QStringLiteral("DROP TABLE IF EXISTS triage_cache;"));
  c.execute(QStringLiteral("ALTER TABLE triage_cache_v2 RENAME TO triage_cache;"));
}

// Runs the steps above `from` in ascending order, then adds the missing indexes. A file at version
// 18 gets steps 19 to 24. `from` stays the same throughout, so a new step belongs at the end with
// the next number, and later steps may rely on what earlier ones made.
void upgrade(DatabaseConnection& c, int from, const std::function<void(int)>& afterStep) {
  const auto step = [&](int n, const auto& body) {
    if (from >= n) return;
    body();
    // An empty std::function would throw when called, hence the test.
    if (afterStep) afterStep(n);
  };
  const auto& clips = ClipEventsTable::instance();
  const auto& searches = SavedSearchesTable::instance();
  const auto& documents = SynthesisDocumentsTable::instance();

  step(2, [&] {
    addColumn(c, UrlMetadataTable::instance(), "favicon_url");
    addColumn(c, UrlMetadataTable::instance(), "resolved_url");
  });
  // A rebuild leaves the word index empty. That does no harm in steps 3, 4 and 11, since a file
  // that passes through them also reaches step 20, which fills the index from the clips.
  step(3, [&] { rebuildFtsTable(c); });
  step(4, [&] { rebuildFtsTable(c); });
  step(5, [&] {
    addColumn(c, clips, "extracted_keywords");
    addColumn(c, clips, "implicit_categories");
    addColumn(c, clips, "similar_clip_ids");
  });
  step(6, [&] {
    addColumn(c, clips, "security_scoped_bookmark");
    createTable(c, FolderPermissionsTable::instance());
  });
  step(7, [&] { createTable(c, TriageCacheTable::instance()); });
  step(8, [&] { migrateLegacyTriageCache(c); });
  step(9, [&] { createTable(c, searches); });
  step(10, [&] { addColumnIfMissing(c, searches, "collection_id"); });
  step(11, [&] { rebuildFtsTable(c); });
  // source_app is left out of the copy because clip_events may lack that column until step 18.
  step(12, [&] {
    rebuildFtsTable(c);
    c.execute(QStringLiteral(
        "INSERT INTO clip_search (id, payload, tag, extracted_keywords, generated_summary, article_text) "
        "SELECT id, payload, tag, extracted_keywords, generated_summary, article_text FROM clip_events;"));
  });
  // The import writes to halvex_keywords, so the tables come first.
  step(13, [&] {
    createTable(c, HalvexKeywordsTable::instance());
    createTable(c, HalvexConnectionsTable::instance());
    importKeywordFrequencies(c);
  });
  step(14, [&] { addColumnIfMissing(c, searches, "filter_description"); });
  step(15, [&] {
    createTable(c, documents);
    createTable(c, SynthesisBlocksTable::instance());
    createTable(c, SynthesisAttachmentsTable::instance());
    createTable(c, SynthesisExportsTable::instance());
    createTable(c, SynthesisSendHistoryTable::instance());
  });
  step(16, [&] { c.execute(QStringLiteral("DROP TABLE IF EXISTS synthesis_engine_targets;")); });
  step(17, [&] { addColumn(c, CollectionsTable::instance(), "order_index"); });
  step(18, [&] { addColumnIfMissing(c, clips, "source_app"); });
  // With source_app in place since step 18, the rebuild can also make the triggers, which
  // createFtsTable leaves out while a column they name is missing.
  step(19, [&] {
    rebuildFtsTable(c);
    c.execute(QStringLiteral(
        "INSERT INTO clip_search (id, payload, tag, source_app, extracted_keywords, generated_summary, article_text) "
        "SELECT id, payload, tag, source_app, extracted_keywords, generated_summary, article_text FROM clip_events;"));
  });
  // The notebooks table must exist before seeding, which otherwise returns without writing. Unlike
  // the copies in steps 12 and 19, the backfill gives each index row its clip's rowid, which the
  // triggers use to find it.
  step(20, [&] {
    createTable(c, NotebooksTable::instance());
    seedDefaultNotebook(c);
    rebuildFtsTable(c);
    backfillClipSearch(c);
  });
  step(21, [&] {
    // Altering an absent table would fail and undo the whole upgrade. Without the table the step
    // does nothing and still counts as done.
    if (!tableExists(c, documents.aliasedName())) return;
    for (const char* column : {"inferred_category", "relevance_score", "health_score"})
      addColumnIfMissing(c, documents, column);
  });
  step(22, [&] {
    if (!tableExists(c, documents.aliasedName())) return;
    for (const char* column : {"content_updated_at", "metadata_updated_at", "last_opened_at"})
      addColumnIfMissing(c, documents, column);
  });
  // Words inside text written without spaces (Chinese, Japanese, Thai) get
  // the trigram index beside the word index, filled from the stored clips.
  step(23, [&] {
    createTrigramSearchIndex(c);
    fillTrigramSearchIndex(c);
  });
  // Every word folded alike in index and query (accents, vowel marks, case),
  // Hangul in the trigram index: the indexes are built again in the
  // background while the earlier ones keep serving searches.
  step(24, [&] { beginSearchIndexRebuild(c); });
  // Files of earlier versions never had the indexes of a new database; the
  // history list and the brief queries need them just the same.
  for (QString index : KorvelDatabase::allIndexes())
    c.execute(index.replace(QStringLiteral("CREATE INDEX "), QStringLiteral("CREATE INDEX IF NOT EXISTS ")));
}

}  // namespace korvel::schema
