// Files of earlier schema versions open at the current version with their data moved.
#include <QFile>

#include <sqlite3.h>

#include <mutex>

#include "core/database/search_index_form.h"
#include "core/database/search_index_rebuild.h"
#include "database_fixture.h"

namespace korvel::test {
namespace {

class MigrationTest : public DatabaseTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {}  // each test opens its own copy of a fixture

  // Copies the fixture file of `version` over the test's database path and opens it.
  void openFixture(int version, DatabaseOptions options = {}) {
    db.reset();
    QFile::remove(path());
    const QString fixture = QString(KORVEL_FIXTURES_DIR) + QString("/database/korvel_v%1.sqlite").arg(version);
    ASSERT_TRUE(QFile::copy(fixture, path())) << fixture.toStdString();
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    open(std::move(options));
  }
  QStringList columnsOf(const QString& table) { return column("SELECT name FROM pragma_table_info(?)", {table}); }
};

TEST_P(MigrationTest, UpgradesToTheCurrentLayoutKeepingTheData) {
  const int version = GetParam();
  openFixture(version);
  EXPECT_EQ(scalar("PRAGMA user_version"), KorvelDatabase::schemaVersion);

  for (const TableInfo* table : KorvelDatabase::allTables()) {
    QStringList expected;
    for (const ColumnDefinition& c : table->columns()) expected << c.name;
    QStringList actual = columnsOf(table->aliasedName());
    // Columns added by an upgrade come last; the set is what counts.
    expected.sort();
    actual.sort();
    EXPECT_EQ(actual, expected) << table->aliasedName().toStdString() << " from version " << version;
  }
  EXPECT_TRUE(column("SELECT name FROM sqlite_master WHERE name = 'synthesis_engine_targets'").isEmpty());
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE '%_idx'"), 9);

  // Clips, links and folders come through; the index holds every clip, archived ones too.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM clip_events"), 3);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM clip_search"), 3);
  EXPECT_EQ(column("SELECT title FROM url_metadata"), QStringList{"Garden"});
  auto search = db->watchSearchClipsFts("compost");
  EXPECT_EQ(ids(waitFor(*search)), QStringList{"clip-2"});
  auto folder = db->watchClipsInCollection(1, QString("Garden"));
  EXPECT_EQ(ids(waitFor(*folder)), QStringList{"clip-2"});

  // Every index row sits at its clip's rowid, whatever numbering the file had,
  // and the triggers keep it there.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM clip_search s JOIN clip_events c ON c.rowid = s.rowid AND c.id = s.id"), 3);
  addClip("fresh", "freshly planted seedlings");
  auto fresh = db->watchSearchClipsFts("seedlings");
  EXPECT_EQ(ids(waitFor(*fresh)), QStringList{"fresh"});
  awaitFuture(db->updateClipArticleText("clip-1", QString("pruning roses")));
  auto roses = db->watchSearchClipsFts("roses");
  EXPECT_EQ(ids(waitFor(*roses)), QStringList{"clip-1"});
  awaitFuture(db->deleteWhere(db->clipEvents(), "id = ?", {QString("clip-3")}));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM clip_search WHERE id = 'clip-3'"), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM clip_search s JOIN clip_events c ON c.rowid = s.rowid AND c.id = s.id"), 3);

  EXPECT_EQ(column("SELECT name FROM notebooks"), QStringList{"Master Corpus"});
  EXPECT_EQ(column("SELECT domain FROM research_profiles WHERE notebook_id = 'master_corpus'"),
            QStringList{"Horticulture"});

  // Profiles' term counts became keywords only when the file predates the keyword tables.
  const auto frequencies = awaitFuture(db->getKeywordFrequencies());
  if (version < 13) {
    EXPECT_EQ(frequencies, (KeywordFrequencies{{"compost", 3}, {"tulip", 1}}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM halvex_keywords WHERE notebook_id = 'side'"), 0);
  } else {
    EXPECT_TRUE(frequencies.empty());
  }

  if (version >= 7) {
    // Old cache rows are renumbered; a missing format version reads 1 and survives, 0 does not.
    EXPECT_EQ(column("SELECT id || ':' || atoms_json || ':' || schema_version FROM triage_cache"),
              QStringList{"1:[]:1"});
  }
  if (version >= 9) {
    EXPECT_EQ(column("SELECT query FROM saved_searches"), QStringList{"Discovery: soil"});
  }
  if (version >= 15) {
    const auto doc = awaitFuture(db->getSynthesisDocumentById("doc-1")).value();
    EXPECT_EQ(doc.title, "Spring plan");
    EXPECT_EQ(doc.healthScore, 0);
    EXPECT_FALSE(doc.lastOpenedAt.has_value());
    EXPECT_EQ(awaitFuture(db->getSynthesisBlocks("doc-1")).size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(EarlierVersions, MigrationTest, ::testing::Values(1, 4, 7, 8, 12, 15, 19, 21, 22, 23),
                         [](const auto& info) { return "v" + std::to_string(info.param); });

// A current-version file whose index was kept by earlier builds' triggers gets
// the current triggers without any change of version, and only once.
TEST_F(MigrationTest, CurrentVersionFileGetsTheCurrentTriggersOnce) {
  int statements = 0;
  openFixture(22, {.onStatement = [&statements](const QString& sql) {
    if (sql.startsWith("INSERT INTO clip_search (")) ++statements;
  }});
  settle();
  EXPECT_EQ(statements, 1);  // the refill
  EXPECT_EQ(scalar("PRAGMA user_version"), KorvelDatabase::schemaVersion);
  EXPECT_EQ(column("SELECT name FROM sqlite_master WHERE type = 'trigger' ORDER BY name"),
            (QStringList{"clip_events_ad", "clip_events_au", "clip_events_fts", "clip_events_trigram_ad",
                         "clip_events_trigram_ai", "clip_events_trigram_au", "clip_tallies_ad", "clip_tallies_ai",
                         "clip_tallies_au"}));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'clip_events_%' "
                   "AND name NOT LIKE '%trigram%' AND sql LIKE '%rowid%'"),
            3);

  statements = 0;
  open({.onStatement = [&statements](const QString& sql) {
    if (sql.contains("clip_search") && !sql.startsWith("SELECT")) ++statements;
  }});
  settle();
  EXPECT_EQ(statements, 0);
}

// The earlier triggers on a file whose index rows mostly sit at their clips'
// rowids already: the triggers are replaced and only the rows out of place
// are written again, the rest of the index stays as it is.
// A stored library gets the trigram index filled from its clips in one step.
TEST_F(MigrationTest, StoredClipsInUnspacedScriptsBecomeFindable) {
  db.reset();
  QFile::remove(path());
  ASSERT_TRUE(QFile::copy(QString(KORVEL_FIXTURES_DIR) + "/database/korvel_v22.sqlite", path()));
  QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(path()).constData(), &raw), SQLITE_OK);
  const char* insert =
      "INSERT INTO clip_events (id, timestamp, event_type, content_type, payload, content_hash) VALUES "
      "('ja', 1700000000, 'created', 'text', '東京都の天気予報', 'h-ja'), "
      "('fr', 1700000001, 'created', 'text', 'Crème brûlée', 'h-fr')";
  EXPECT_EQ(sqlite3_exec(raw, insert, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
  sqlite3_close(raw);

  open();
  EXPECT_EQ(column("SELECT id FROM clip_search_trigram"), QStringList{"ja"});
  auto weather = db->watchSearchClipsFts(QString::fromUtf16(u"天気"));
  EXPECT_EQ(ids(waitFor(*weather)), QStringList{"ja"});
  auto dessert = db->watchSearchClipsFts("creme");
  EXPECT_EQ(ids(waitFor(*dessert)), QStringList{"fr"});
}

TEST_F(MigrationTest, EarlierTriggersOverAnAlignedIndexAreReplacedWithoutARebuild) {
  open();
  for (int i = 0; i < 40; ++i) addClip(QString("clip-%1").arg(i), QString("note number %1 about tulips").arg(i));
  awaitFuture(db->run([](DatabaseConnection& c) {
    c.executeScript(
        "DROP TRIGGER clip_events_au; DROP TRIGGER clip_events_ad; DROP TRIGGER clip_events_fts;"
        "CREATE TRIGGER clip_events_fts AFTER INSERT ON clip_events BEGIN INSERT INTO clip_search (id, payload, tag, "
        "source_app, extracted_keywords, generated_summary, article_text) VALUES (new.id, new.payload, new.tag, "
        "new.source_app, new.extracted_keywords, new.generated_summary, new.article_text); END;"
        "CREATE TRIGGER clip_events_ad AFTER DELETE ON clip_events BEGIN DELETE FROM clip_search WHERE id = old.id; END;"
        "CREATE TRIGGER clip_events_au AFTER UPDATE ON clip_events BEGIN UPDATE clip_search SET payload = new.payload "
        "WHERE id = old.id; END;"
        // One clip's row elsewhere, and a row of no clip.
        "UPDATE clip_search SET rowid = 9000 WHERE id = 'clip-5';"
        "INSERT INTO clip_search (rowid, id, payload) VALUES (8000, 'ghost', 'ghostly tulips');");
    return 0;
  }));
  QStringList writes;
  std::mutex mutex;
  open({.onStatement = [&](const QString& sql) {
    std::lock_guard lock(mutex);
    if ((sql.contains("clip_search") || sql.contains("TRIGGER")) && !sql.startsWith("SELECT")) writes << sql.left(40);
  }});
  settle();
  EXPECT_FALSE(writes.join('|').contains("DROP TABLE")) << writes.join('|').toStdString();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name NOT LIKE '%trigram%' "
                   "AND sql LIKE '%rowid%'"),
            3);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM clip_search s JOIN clip_events c ON c.rowid = s.rowid AND c.id = s.id"), 40);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM clip_search"), 40);
  auto tulips = db->watchSearchClipsFts("tulips", 100);
  EXPECT_EQ(waitFor(*tulips).size(), 40u);
}

// A library of the version before folded search: its indexes keep serving
// searches while the folded ones are built beside them, batch by batch, with
// every clip written meanwhile; a quit midway goes on where it stopped; the
// new indexes then take the earlier ones' place.
TEST_F(MigrationTest, EarlierIndexesServeSearchesWhileFoldedOnesAreBuiltBeside) {
  db.reset();
  QFile::remove(path());
  ASSERT_TRUE(QFile::copy(QString(KORVEL_FIXTURES_DIR) + "/database/korvel_v23.sqlite", path()));
  QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // Clips written by the earlier version, through its own triggers.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(path()).constData(), &raw), SQLITE_OK);
  const char* insert =
      "INSERT INTO clip_events (id, timestamp, event_type, content_type, payload, content_hash) VALUES "
      "('de', 1700000000, 'created', 'text', 'Die Straße nach München', 'h-de'), "
      "('ar', 1700000001, 'created', 'text', 'اَلْكِتَابُ على الطاولة', 'h-ar'), "
      "('ja', 1700000002, 'created', 'text', '東京都の天気予報', 'h-ja'), "
      "('ko', 1700000003, 'created', 'text', '서울특별시입니다', 'h-ko'), "
      "('gone', 1700000004, 'created', 'text', 'a clip deleted midway', 'h-gone'), "
      "('later', 1700000005, 'created', 'text', 'a clip changed midway', 'h-later')";
  ASSERT_EQ(sqlite3_exec(raw, insert, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
  sqlite3_close(raw);

  open({.holdSearchIndexRebuild = true});
  EXPECT_EQ(scalar("PRAGMA user_version"), KorvelDatabase::schemaVersion);
  const auto form = [this] { return awaitFuture(db->run([](DatabaseConnection& c) { return searchIndexForm(c); })); };
  const auto found = [this](const char16_t* query) {
    auto watch = db->watchSearchClipsFts(QString::fromUtf16(query));
    QStringList got = ids(waitFor(*watch));
    got.sort();
    return got;
  };
  const auto step = [this](int clips) {
    return awaitFuture(db->run([clips](DatabaseConnection& c) {
      return continueSearchIndexRebuild(c, std::chrono::milliseconds(25), clips);
    }));
  };
  ASSERT_EQ(form(), SearchIndexForm::earlier);
  // The earlier indexes answer as they always did.
  EXPECT_EQ(found(u"Straße"), QStringList{"de"});
  EXPECT_EQ(found(u"strasse"), QStringList{});
  EXPECT_EQ(found(u"天気"), QStringList{"ja"});

  EXPECT_TRUE(step(3));
  addClip("new", "Ein neuer Clip über die Strasse");
  awaitFuture(db->deleteWhere(db->clipEvents(), "id = ?", {QString("gone")}));
  awaitFuture(db->updateClipArticleText("later", QString::fromUtf16(u"ὁδός καὶ Ἀθῆναι")));
  EXPECT_EQ(found(u"neuer"), QStringList{"new"});

  // Quit midway: the next start goes on from the clip reached.
  const qint64 reached = scalar("SELECT next_rowid FROM search_index_rebuild");
  EXPECT_GT(reached, scalar("SELECT min(rowid) FROM clip_events"));
  open({.holdSearchIndexRebuild = true});
  EXPECT_EQ(scalar("SELECT next_rowid FROM search_index_rebuild"), reached);
  EXPECT_EQ(form(), SearchIndexForm::earlier);
  int batches = 0;
  while (step(2)) ASSERT_LT(++batches, 20);
  EXPECT_EQ(form(), SearchIndexForm::folded);

  // Every clip once, at its rowid, in both new indexes where it belongs.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM clip_search"), scalar("SELECT COUNT(*) FROM clip_events"));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM clip_search s JOIN clip_events c ON c.rowid = s.rowid AND c.id = s.id"),
            scalar("SELECT COUNT(*) FROM clip_events"));
  EXPECT_EQ(column("SELECT id FROM clip_search_trigram ORDER BY id"), (QStringList{"ja", "ko"}));
  EXPECT_TRUE(column("SELECT name FROM sqlite_master WHERE name LIKE '%next%' OR name = 'search_index_rebuild'")
                  .isEmpty());
  EXPECT_EQ(column("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'clip_events_%' ORDER BY name"),
            (QStringList{"clip_events_ad", "clip_events_au", "clip_events_fts", "clip_events_trigram_ad",
                         "clip_events_trigram_ai", "clip_events_trigram_au"}));
  EXPECT_EQ(found(u"strasse"), (QStringList{"de", "new"}));
  EXPECT_EQ(found(u"الكتاب"), QStringList{"ar"});
  EXPECT_EQ(found(u"特別"), QStringList{});
  EXPECT_EQ(found(u"특별시"), QStringList{"ko"});
  EXPECT_EQ(found(u"天気"), QStringList{"ja"});
  EXPECT_EQ(found(u"οδος αθηναι"), QStringList{"later"});
  EXPECT_EQ(found(u"deleted"), QStringList{});
  // The usual triggers keep the new indexes.
  addClip("after", QString::fromUtf16(u"Crème brûlée 東京"));
  EXPECT_EQ(found(u"creme 東京"), QStringList{"after"});
}

// Left alone, the rebuild runs by itself after the library opens.
TEST_F(MigrationTest, TheRebuildRunsByItselfAfterOpening) {
  openFixture(23);
  auto before = db->watchSearchClipsFts("compost");
  EXPECT_EQ(ids(waitFor(*before)), QStringList{"clip-2"});
  finishSearchIndexRebuild();
  EXPECT_EQ(awaitFuture(db->run([](DatabaseConnection& c) { return searchIndexForm(c); })), SearchIndexForm::folded);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM clip_search"), 3);
  auto after = db->watchSearchClipsFts("COMPOST");
  EXPECT_EQ(ids(waitFor(*after)), QStringList{"clip-2"});
}

using InterruptedMigrationTest = MigrationTest;

TEST_F(InterruptedMigrationTest, FailureMidwayLeavesTheFileAsItWasAndTheNextOpenCompletes) {
  openFixture(12, {.afterUpgradeStep = [](int step) {
    if (step == 17) throw std::runtime_error("disk went away");
  }});
  EXPECT_NE(failureOf(db->getClipById("clip-1")).find("disk went away"), std::string::npos);
  db.reset();

  open();
  EXPECT_EQ(scalar("PRAGMA user_version"), KorvelDatabase::schemaVersion);
  EXPECT_EQ(awaitFuture(db->getKeywordFrequencies()), (KeywordFrequencies{{"compost", 3}, {"tulip", 1}}));
  EXPECT_EQ(awaitFuture(db->getClipById("clip-1")).value().payload, "https://example.org/garden");
}

TEST_F(InterruptedMigrationTest, FailedUpgradeKeepsTheStoredVersion) {
  openFixture(4, {.afterUpgradeStep = [](int step) {
    if (step == 8) throw std::runtime_error("stop");
  }});
  EXPECT_FALSE(failureOf(db->getClipById("clip-1")).empty());
  db.reset();
  // Read the untouched file without upgrading it.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path()).constData(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(raw, "PRAGMA user_version", -1, &stmt, nullptr);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(stmt, 0), 4);
  sqlite3_finalize(stmt);
  sqlite3_close(raw);
}

}  // namespace
}  // namespace korvel::test
