// The file a first open creates, what every open repeats, and how opening fails.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <vector>

#include "core/database/library_recovery.h"
#include "database_fixture.h"

namespace korvel::test {
namespace {

using SchemaTest = DatabaseTest;

// The Unix permission bits of `path`.
unsigned modeOf(const QString& path) {
  struct stat info {};
  // All bits set can never equal a value masked with 0777, so a missing or unreadable path fails
  // the comparison instead of passing for some mode.
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return ~0u;
  // The mask drops the file type and the set-id and sticky bits: a regular file with mode 0100600
  // comes out as 0600.
  return info.st_mode & 0777;
}

TEST_F(SchemaTest, NewFileHasVersionWalAndTheTablesAndIndexesInSchemaOrder) {
  EXPECT_EQ(scalar("PRAGMA user_version"), KorvelDatabase::schemaVersion);
  EXPECT_EQ(column("PRAGMA journal_mode"), QStringList{"wal"});
  EXPECT_EQ(scalar("PRAGMA synchronous"), 1);  // NORMAL: under WAL a commit does not wait for the disk
  // SQLite keeps this setting per connection and not in the file, so it has to be switched on at
  // every open. Without it the REFERENCES and ON DELETE CASCADE clauses of the schema have no
  // effect.
  EXPECT_EQ(scalar("PRAGMA foreign_keys"), 1);

  // The first pattern hides SQLite's own tables, such as sqlite_sequence, which AUTOINCREMENT
  // creates. The second hides the FTS5 shadow tables and the trigram index with its own shadow
  // tables; it needs at least one character after clip_search, so clip_search itself stays in the
  // list. Ordering by rowid makes the order of creation part of the check.
  const QStringList tables = column(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
      "AND name NOT LIKE 'clip_search_%' ORDER BY rowid");
  // clip_search is dropped and recreated as FTS5 after the others.
  EXPECT_EQ(tables, (QStringList{"clip_events", "notebooks", "url_metadata", "collections", "collection_items",
                                 "user_overrides", "research_profiles", "folder_permissions", "triage_cache",
                                 "saved_searches", "halvex_keywords", "halvex_connections", "synthesis_documents",
                                 "synthesis_blocks", "synthesis_attachments", "synthesis_exports",
                                 "synthesis_send_history", "clip_search", "clip_tallies"}));
  // Indexes that SQLite makes by itself for PRIMARY KEY and UNIQUE have a NULL sql and are left
  // out, so only the explicit CREATE INDEX statements are compared, text and order alike.
  EXPECT_EQ(column("SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY rowid"),
            (QStringList{
                "CREATE INDEX tag_idx ON clip_events (tag)",
                "CREATE INDEX content_type_idx ON clip_events (content_type)",
                "CREATE INDEX timestamp_idx ON clip_events (timestamp)",
                "CREATE INDEX synthesis_documents_updated_idx ON synthesis_documents (updated_at)",
                "CREATE INDEX synthesis_blocks_document_idx ON synthesis_blocks (document_id)",
                "CREATE INDEX synthesis_blocks_outline_idx ON synthesis_blocks (outline_order)",
                "CREATE INDEX synthesis_attachments_block_idx ON synthesis_attachments (block_id)",
                "CREATE INDEX synthesis_exports_document_idx ON synthesis_exports (document_id)",
                "CREATE INDEX synthesis_send_history_document_idx ON synthesis_send_history (document_id)",
            }));
  // There are three sets of insert, update and delete triggers, for the word index, the trigram
  // index and the tallies. The insert trigger of the word index is the one named clip_events_fts,
  // outside the _ai pattern of the others.
  EXPECT_EQ(column("SELECT name FROM sqlite_master WHERE type = 'trigger' ORDER BY name"),
            (QStringList{"clip_events_ad", "clip_events_au", "clip_events_fts", "clip_events_trigram_ad",
                         "clip_events_trigram_ai", "clip_events_trigram_au", "clip_tallies_ad", "clip_tallies_ai",
                         "clip_tallies_au"}));
}

// The stored CREATE statements, compared whole: they are the format of every file on disk.
TEST_F(SchemaTest, TablesAreRenderedExactly) {
  // A missing table gives an empty string, so the comparison fails under that table's name instead
  // of front() being called on an empty list.
  const auto sqlOf = [this](const QString& table) {
    const QStringList rows = column("SELECT sql FROM sqlite_master WHERE name = ?", {table});
    return rows.isEmpty() ? QString() : rows.front();
  };
  // The default stores whole seconds since the Unix epoch. strftime returns text, and the CAST
  // turns it into an integer before it is stored.
  const QString now = "DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))";
  // Entries are looked up by name, so their order here does not matter, but every character of the
  // SQL does: quoting, spacing, the explicit NULL and the form of defaults such as 48.0. A changed
  // column needs its entry changed too, and files already on disk keep the text they were created
  // with until an upgrade rewrites them.
  const std::vector<std::pair<QString, QString>> golden = {
      {"clip_events",
       "CREATE TABLE \"clip_events\" (\"id\" TEXT NOT NULL, \"timestamp\" INTEGER NOT NULL " + now +
           ", \"event_type\" TEXT NOT NULL, \"content_type\" TEXT NOT NULL, \"payload\" TEXT NOT NULL, "
           "\"content_hash\" TEXT NOT NULL UNIQUE, \"tag\" TEXT NULL, "
           "\"is_archived\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_archived\" IN (0, 1)), "
           "\"article_text\" TEXT NULL, \"generated_summary\" TEXT NULL, \"extracted_keywords\" TEXT NULL, "
           "\"implicit_categories\" TEXT NULL, \"similar_clip_ids\" TEXT NULL, "
           "\"security_scoped_bookmark\" TEXT NULL, \"source_app\" TEXT NULL, PRIMARY KEY (\"id\"))"},
      {"collections",
       "CREATE TABLE \"collections\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, \"name\" TEXT NOT NULL, "
       "\"color_value\" INTEGER NOT NULL, \"created_at\" INTEGER NOT NULL " + now +
           ", \"order_index\" INTEGER NOT NULL DEFAULT 0)"},
      {"collection_items",
       "CREATE TABLE \"collection_items\" (\"collection_id\" INTEGER NOT NULL REFERENCES collections (id), "
       "\"clip_id\" TEXT NOT NULL REFERENCES clip_events (id), PRIMARY KEY (\"collection_id\", \"clip_id\"))"},
      {"halvex_keywords",
       "CREATE TABLE \"halvex_keywords\" (\"term\" TEXT NOT NULL, \"frequency\" INTEGER NOT NULL DEFAULT 0, "
       "\"last_updated\" INTEGER NOT NULL " + now +
           ", \"notebook_id\" TEXT NOT NULL DEFAULT 'master_corpus', PRIMARY KEY (\"term\", \"notebook_id\"))"},
      {"research_profiles",
       "CREATE TABLE \"research_profiles\" (\"notebook_id\" TEXT NOT NULL, \"domain\" TEXT NOT NULL DEFAULT '', "
       "\"watchwords\" TEXT NOT NULL DEFAULT '[]', \"noise_terms\" TEXT NOT NULL DEFAULT '[]', "
       "\"compression_bias\" REAL NOT NULL DEFAULT 0.3, \"term_frequency_history\" TEXT NOT NULL DEFAULT '{}', "
       "PRIMARY KEY (\"notebook_id\"))"},
      {"synthesis_blocks",
       "CREATE TABLE \"synthesis_blocks\" (\"id\" TEXT NOT NULL, "
       "\"document_id\" TEXT NOT NULL REFERENCES synthesis_documents (id) ON DELETE CASCADE, "
       "\"type\" TEXT NOT NULL, \"title\" TEXT NULL, \"content\" TEXT NOT NULL DEFAULT '', "
       "\"content_json\" TEXT NULL, \"metadata_json\" TEXT NOT NULL DEFAULT '{}', "
       "\"is_collapsed\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_collapsed\" IN (0, 1)), "
       "\"x\" REAL NOT NULL DEFAULT 48.0, \"y\" REAL NOT NULL DEFAULT 64.0, \"width\" REAL NOT NULL DEFAULT 320.0, "
       "\"height\" REAL NOT NULL DEFAULT 180.0, \"z_index\" INTEGER NOT NULL DEFAULT 0, "
       "\"outline_order\" INTEGER NOT NULL DEFAULT 0, \"section_key\" TEXT NULL, "
       "\"is_pinned\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_pinned\" IN (0, 1)), \"created_at\" INTEGER NOT NULL " +
           now + ", \"updated_at\" INTEGER NOT NULL " + now + ", PRIMARY KEY (\"id\"))"},
      {"synthesis_documents",
       "CREATE TABLE \"synthesis_documents\" (\"id\" TEXT NOT NULL, "
       "\"title\" TEXT NOT NULL DEFAULT 'Untitled Synthesis', \"goal\" TEXT NULL, \"instructions\" TEXT NULL, "
       "\"view_mode\" TEXT NOT NULL DEFAULT 'canvas', \"settings_json\" TEXT NOT NULL DEFAULT '{}', "
       "\"is_pinned\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_pinned\" IN (0, 1)), \"inferred_category\" TEXT NULL, "
       "\"relevance_score\" REAL NULL, \"health_score\" INTEGER NOT NULL DEFAULT 0, "
       "\"content_updated_at\" INTEGER NULL, \"metadata_updated_at\" INTEGER NULL, \"last_opened_at\" INTEGER NULL, "
       "\"created_at\" INTEGER NOT NULL " + now + ", \"updated_at\" INTEGER NOT NULL " + now +
           ", PRIMARY KEY (\"id\"))"},
      {"synthesis_send_history",
       "CREATE TABLE \"synthesis_send_history\" (\"id\" TEXT NOT NULL, "
       "\"document_id\" TEXT NOT NULL REFERENCES synthesis_documents (id) ON DELETE CASCADE, "
       "\"target_id\" TEXT NULL, \"copied\" INTEGER NOT NULL DEFAULT 0 CHECK (\"copied\" IN (0, 1)), "
       "\"launched\" INTEGER NOT NULL DEFAULT 0 CHECK (\"launched\" IN (0, 1)), "
       "\"fallback_used\" INTEGER NOT NULL DEFAULT 0 CHECK (\"fallback_used\" IN (0, 1)), "
       "\"error_message\" TEXT NULL, \"payload_size\" INTEGER NOT NULL DEFAULT 0, \"created_at\" INTEGER NOT NULL " +
           now + ", PRIMARY KEY (\"id\"))"},
      {"triage_cache",
       "CREATE TABLE \"triage_cache\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
       "\"atoms_json\" TEXT NOT NULL, \"graph_json\" TEXT NULL, \"last_updated\" INTEGER NOT NULL " + now +
           ", \"latest_clip_id\" TEXT NULL, \"last_clip_timestamp\" INTEGER NULL, "
           "\"schema_version\" INTEGER NOT NULL DEFAULT 1)"},
      {"notebooks",
       "CREATE TABLE \"notebooks\" (\"id\" TEXT NOT NULL, \"name\" TEXT NOT NULL, \"created_at\" INTEGER NOT NULL " +
           now + ", \"updated_at\" INTEGER NOT NULL " + now + ", PRIMARY KEY (\"id\"))"},
      {"url_metadata",
       "CREATE TABLE \"url_metadata\" (\"clip_id\" TEXT NOT NULL REFERENCES clip_events (id), \"title\" TEXT NULL, "
       "\"description\" TEXT NULL, \"site_name\" TEXT NULL, \"image_url\" TEXT NULL, \"favicon_url\" TEXT NULL, "
       "\"resolved_url\" TEXT NULL, PRIMARY KEY (\"clip_id\"))"},
      {"user_overrides",
       "CREATE TABLE \"user_overrides\" (\"clip_id\" TEXT NOT NULL REFERENCES clip_events (id), "
       "\"manual_tag\" TEXT NULL, \"updated_at\" INTEGER NOT NULL " + now + ", PRIMARY KEY (\"clip_id\"))"},
      {"folder_permissions",
       "CREATE TABLE \"folder_permissions\" (\"path\" TEXT NOT NULL, \"bookmark\" TEXT NOT NULL, "
       "PRIMARY KEY (\"path\"))"},
      {"saved_searches",
       "CREATE TABLE \"saved_searches\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, \"query\" TEXT NOT NULL, "
       "\"timestamp\" INTEGER NOT NULL " + now +
           ", \"results_json\" TEXT NULL, \"filter_description\" TEXT NULL, "
           "\"collection_id\" INTEGER NULL REFERENCES collections (id))"},
      {"halvex_connections",
       "CREATE TABLE \"halvex_connections\" (\"term_a\" TEXT NOT NULL, \"term_b\" TEXT NOT NULL, "
       "\"similarity\" REAL NOT NULL, \"created_at\" INTEGER NOT NULL " + now +
           ", PRIMARY KEY (\"term_a\", \"term_b\"))"},
      {"synthesis_attachments",
       "CREATE TABLE \"synthesis_attachments\" (\"id\" TEXT NOT NULL, "
       "\"block_id\" TEXT NOT NULL REFERENCES synthesis_blocks (id) ON DELETE CASCADE, "
       "\"display_name\" TEXT NOT NULL, \"attachment_kind\" TEXT NOT NULL, \"file_type\" TEXT NULL, "
       "\"size_bytes\" INTEGER NULL, \"source_path\" TEXT NULL, \"source_url\" TEXT NULL, \"checksum\" TEXT NULL, "
       "\"notes\" TEXT NULL, \"tags_json\" TEXT NOT NULL DEFAULT '[]', \"extracted_summary\" TEXT NULL, "
       "\"metadata_json\" TEXT NOT NULL DEFAULT '{}', \"created_at\" INTEGER NOT NULL " + now +
           ", \"updated_at\" INTEGER NOT NULL " + now + ", PRIMARY KEY (\"id\"))"},
      {"synthesis_exports",
       "CREATE TABLE \"synthesis_exports\" (\"id\" TEXT NOT NULL, "
       "\"document_id\" TEXT NOT NULL REFERENCES synthesis_documents (id) ON DELETE CASCADE, "
       "\"format\" TEXT NOT NULL, \"file_path\" TEXT NOT NULL, \"metadata_json\" TEXT NOT NULL DEFAULT '{}', "
       "\"created_at\" INTEGER NOT NULL " + now + ", PRIMARY KEY (\"id\"))"},
      {"clip_search",
       "CREATE VIRTUAL TABLE clip_search USING fts5(id, payload, tag, source_app, extracted_keywords, "
       "generated_summary, article_text, tokenize=\"korvel_words\")"},
      {"clip_search_trigram",
       "CREATE VIRTUAL TABLE clip_search_trigram USING fts5(id, payload, tag, source_app, extracted_keywords, "
       "generated_summary, article_text, tokenize=\"korvel_trigram\", prefix='1 2')"},
  };
  for (const auto& [table, sql] : golden) EXPECT_EQ(sqlOf(table), sql) << table.toStdString();
  // The check the other way round: a table added to allTables() without an entry above fails here,
  // so no table's format can go unchecked. The two search indexes are compared by the first loop
  // whether or not allTables() lists them.
  for (const TableInfo* table : KorvelDatabase::allTables()) {
    const bool covered = std::any_of(golden.begin(), golden.end(),
                                     [&](const auto& entry) { return entry.first == table->aliasedName(); });
    EXPECT_TRUE(covered) << table->aliasedName().toStdString();
  }
}

TEST_F(SchemaTest, FileAndFolderArePrivate) {
  settle();
  const QFileInfo file(path());
  ASSERT_TRUE(file.exists());
  // 0600 lets the owner read and write and gives group and others nothing.
  EXPECT_EQ(modeOf(path()), 0600u);
  // The write-ahead log holds committed clip data that may not be in the main file yet, so it
  // needs the same mode. It need not exist at this moment, hence the condition.
  if (QFileInfo::exists(path() + "-wal")) {
    EXPECT_EQ(modeOf(path() + "-wal"), 0600u);
  }
}

TEST_F(SchemaTest, DefaultLocationIsThePrivateAppDataFolder) {
  // Without a path the database picks its own location. The new object is built before the
  // assignment destroys the fixture's one, so for a moment both exist, each on a different file.
  db = std::make_unique<KorvelDatabase>();
  settle();
  // The expected path is built from the environment of the test process, so XDG_DATA_HOME must be
  // set to a folder the test may write to.
  const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
  const QFileInfo file(dataHome + "/Korvel/korvel_event_log.sqlite");
  ASSERT_TRUE(file.exists()) << file.filePath().toStdString();
  EXPECT_EQ(modeOf(file.filePath()), 0600u);
  // A folder also needs the execute bit for its owner to enter it, which makes 0700 the private
  // counterpart of the file's 0600.
  EXPECT_EQ(modeOf(file.path()), 0700u);
  // The database is closed before its file is removed, so nothing is still using the file when it
  // goes.
  db.reset();
  QFile::remove(file.filePath());
}

TEST_F(SchemaTest, SeedingKeepsUserChangesAndRestoresAMissingNotebook) {
  EXPECT_EQ(column("SELECT name FROM notebooks WHERE id = 'master_corpus'"), QStringList{"Master Corpus"});
  EXPECT_EQ(column("SELECT domain FROM research_profiles WHERE notebook_id = 'master_corpus'"),
            QStringList{"General Research"});

  // Only the domain is set, so the update leaves the profile's other columns as they were seeded.
  ResearchProfilesCompanion edit;
  edit.domain = "Marine biology";
  awaitFuture(db->update(edit, "notebook_id = ?", {QString("master_corpus")}));
  // research_profiles.notebook_id has no foreign key to notebooks, so deleting every notebook
  // leaves the edited profile in place. The reopened library then has one row to restore and one
  // to leave alone.
  awaitFuture(db->run([](DatabaseConnection& c) { return c.execute("DELETE FROM notebooks"); }));
  reopen();

  EXPECT_EQ(column("SELECT name FROM notebooks"), QStringList{"Master Corpus"});
  // The list must hold exactly this one value: General Research would mean that seeding overwrote
  // the edit, and two values that it added a second profile.
  EXPECT_EQ(column("SELECT domain FROM research_profiles"), QStringList{"Marine biology"});
}

TEST_F(SchemaTest, ReopeningDropsTriageRowsOfOldCacheFormats) {
  // The values lie on both sides of the limit: -1 and 0 must go, while 1, the column's default,
  // and 2 must stay. The rows can coexist because each gets its own automatic id.
  for (qint64 version : {-1, 0, 1, 2}) {
    TriageCacheCompanion row;
    // atoms_json is the only column of this table that is NOT NULL without a default or an
    // automatic value, so an insert must supply it.
    row.atomsJson = "[]";
    row.schemaVersion = version;
    awaitFuture(db->insert(row));
  }
  reopen();
  EXPECT_EQ(column("SELECT schema_version FROM triage_cache ORDER BY schema_version"), (QStringList{"1", "2"}));
}

TEST_F(SchemaTest, VersionAboveCurrentRunsNoStepAndIsSetBack) {
  // The version is written straight into the file, so the next open meets a number higher than its
  // own.
  awaitFuture(db->run([](DatabaseConnection& c) { return c.execute("PRAGMA user_version = 30"); }));
  reopen();
  EXPECT_EQ(scalar("PRAGMA user_version"), KorvelDatabase::schemaVersion);
  // Seeding runs on this open too, and must find the existing notebook instead of adding a second.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM notebooks"), 1);
}

// A file that is no database at all is damage like any other: it is set
// aside as it is and a fresh library takes its place.
TEST_F(SchemaTest, AFileThatIsNoDatabaseIsSetAsideAndAFreshLibraryTakesItsPlace) {
  // The library has to let go of the file before the test overwrites it.
  db.reset();
  {
    // The block closes the file at its end, so all 4096 bytes are written out before the library
    // opens it. They lack the header string that starts every SQLite file, so nothing in them can
    // be taken for a page of a database.
    QFile garbage(path());
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
  }
  std::vector<QString> reports;
  DatabaseOptions options;
  options.onRecovered = [&reports](const LibraryRecovery& recovery) { reports.push_back(describeRecovery(recovery)); };
  open(std::move(options));
  // Looking up a clip that does not exist is no failure, so an empty message means that the
  // opening and the recovery both succeeded.
  EXPECT_EQ(failureOf(db->getClipById("a")), "");
  auto watch = db->watchAllClipsCount();
  EXPECT_EQ(waitFor(*watch), 0);
  // One damaged file must give one report, even though several statements have used the library by
  // now.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].contains("Nothing could be read from the damaged file.")) << reports[0].toStdString();
  // The damaged file stays in the same folder under a name with .damaged- in it, and exactly one
  // such copy may exist.
  const QStringList aside = QDir(dir.path()).entryList({"*.damaged-*"});
  ASSERT_EQ(aside.size(), 1);
  QFile kept(dir.filePath(aside[0]));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  // The copy is compared byte for byte, since setting a file aside must not alter what a user
  // might still want to rescue from it.
  EXPECT_EQ(kept.readAll(), QByteArray(4096, 'x'));
}

// An open that fails because the file cannot be opened now (a folder in its
// place, a disk not there yet) is tried again by the next statement.
TEST_F(SchemaTest, AnOpenThatFailsForTheFileIsTriedAgainByTheNextStatement) {
  db.reset();
  QFile::remove(path());
  // A folder at the database path is something SQLite cannot open as a file. The old file is
  // removed first because mkpath cannot create a folder where a file stands.
  ASSERT_TRUE(QDir().mkpath(path()));
  open();
  // The failure arrives through the statement's future and not from open() itself, and its text
  // must match in full.
  EXPECT_EQ(failureOf(db->getClipById("a")), "The library file cannot be written.");
  ASSERT_TRUE(QDir(path()).removeRecursively());
  // The same database object is used without another open(), so a failed attempt must not be
  // remembered as final.
  EXPECT_EQ(failureOf(db->getClipById("a")), "");
  // The late open has to do the full work of a first one, down to storing the version in the new
  // file.
  EXPECT_EQ(scalar("PRAGMA user_version"), KorvelDatabase::schemaVersion);
}

TEST_F(SchemaTest, ClosedDatabaseRefusesWork) {
  settle();
  db->close();
  // Work handed in after close() must end in an error that mentions the closed state, so a caller
  // waiting on the future gets an answer instead of hanging.
  EXPECT_NE(failureOf(db->getClipById("x")).find("closed"), std::string::npos);
}

}  // namespace
}  // namespace korvel::test
