#include "features/ingestion/data/repositories/clip_repository.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QThread>

#include <memory>

#include <sqlite3.h>

#include "support/app_test_environment.h"

namespace korvel {
namespace {

using test::awaitFuture;

class ClipRepositoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DatabaseOptions options;
    options.path = dir_.path() + "/clips.sqlite";
    db_ = std::make_unique<KorvelDatabase>(options);
    repository_ = std::make_unique<ClipRepository>(*db_);
  }
  void TearDown() override {
    repository_.reset();
    db_->close();
  }

  // Stores a clip directly, with a timestamp in the past so a refresh shows.
  ClipEvent store(const QString& id, const QString& hash, std::optional<QString> tag = std::nullopt) {
    ClipEventsCompanion row = ClipEventsCompanion::insert(id, "created", "text", "payload of " + id, hash);
    row.timestamp = timeFromSeconds(1'600'000'000);
    if (tag) row.tag = *tag;
    awaitFuture(db_->insert(row));
    return *clip(id);
  }
  std::optional<ClipEvent> clip(const QString& id) { return awaitFuture(db_->getClipById(id)); }
  std::vector<ClipEvent> allClips() { return awaitFuture(db_->select<ClipEventsTable>()); }

  QTemporaryDir dir_;
  std::unique_ptr<KorvelDatabase> db_;
  std::unique_ptr<ClipRepository> repository_;
};

TEST_F(ClipRepositoryTest, SavingKnownContentMergesIntoTheStoredClip) {
  store("old", "hash-1", QString("#Processing"));
  awaitFuture(repository_->deleteClip("old"));

  ClipEventsCompanion again = ClipEventsCompanion::insert("new", "created", "text", "payload", "hash-1");
  again.tag = QString("#Sensitive");
  EXPECT_EQ(awaitFuture(repository_->saveClipEvent(again)), "old");

  const ClipEvent merged = *clip("old");
  EXPECT_EQ(merged.tag, QString("#Sensitive"));
  EXPECT_TRUE(merged.isArchived);
  EXPECT_GT(merged.timestamp, timeFromSeconds(1'600'000'000));
  EXPECT_EQ(allClips().size(), 1u);
  EXPECT_EQ(awaitFuture(repository_->findClipIdByHash("hash-1")), QString("old"));
  EXPECT_EQ(awaitFuture(repository_->findClipIdByHash("hash-2")), std::nullopt);
}

TEST_F(ClipRepositoryTest, TwoSavesOfTheSameContentAtOnceKeepOneRow) {
  auto first = repository_->saveClipEvent(ClipEventsCompanion::insert("a", "created", "text", "same", "hash-same"));
  auto second = repository_->saveClipEvent(ClipEventsCompanion::insert("b", "created", "text", "same", "hash-same"));
  EXPECT_EQ(awaitFuture(first), "a");
  EXPECT_EQ(awaitFuture(second), "a");
  EXPECT_EQ(allClips().size(), 1u);
}

TEST(ClipRepositoryRace, AnInsertThatLosesToAnotherWriterMergesIntoTheWinner) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/clips.sqlite";
  DatabaseOptions options;
  options.path = path;
  bool raced = false;
  // Just before our insert runs, another connection stores the same content.
  options.onStatement = [&](const QString& sql) {
    // The schema set-up also fills clip_tallies from clip_events: that is not our insert.
    if (raced || !sql.startsWith("INSERT") || !sql.contains("clip_events") || sql.contains("clip_tallies")) return;
    raced = true;
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
    sqlite3_busy_timeout(other, 5000);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(other,
                           "INSERT INTO clip_events (id, event_type, content_type, payload, content_hash, tag) "
                           "VALUES ('winner', 'created', 'text', 'same', 'hash-same', '#Processing')",
                           nullptr, nullptr, &error),
              SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(other);
  };
  KorvelDatabase db(options);
  ClipRepository repository(db);
  ClipEventsCompanion loser = ClipEventsCompanion::insert("loser", "created", "text", "same", "hash-same");
  loser.tag = QString("#Sensitive");
  EXPECT_EQ(awaitFuture(repository.saveClipEvent(loser)), "winner");
  EXPECT_TRUE(raced);
  const auto rows = awaitFuture(db.select<ClipEventsTable>());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].tag, QString("#Sensitive"));
  db.close();
}

TEST_F(ClipRepositoryTest, AFailedInsertWithoutAMatchingRowReachesTheCaller) {
  store("taken", "hash-1");
  // The id collides, the hash does not: no row to merge into.
  auto save = repository_->saveClipEvent(ClipEventsCompanion::insert("taken", "created", "text", "x", "hash-2"));
  ASSERT_TRUE(test::waitUntil([&] { return save.isFinished(); }));
  EXPECT_ANY_THROW(save.waitForFinished());
}

TEST_F(ClipRepositoryTest, TouchArchiveAndRestoreChangeOnlyTheirColumns) {
  const ClipEvent original = store("c", "hash-c", QString("#Untagged"));
  awaitFuture(repository_->deleteClip("c"));
  awaitFuture(repository_->restoreClip("c"));
  EXPECT_EQ(*clip("c"), original);

  awaitFuture(repository_->deleteClip("c"));
  awaitFuture(repository_->touchClip("c"));
  const ClipEvent touched = *clip("c");
  EXPECT_TRUE(touched.isArchived);
  EXPECT_GT(touched.timestamp, original.timestamp);
  EXPECT_EQ(touched.tag, original.tag);

  awaitFuture(repository_->touchClip("missing"));
  awaitFuture(repository_->deleteClip("missing"));
  EXPECT_EQ(allClips().size(), 1u);
}

class ConsolidationTest : public ClipRepositoryTest {
 protected:
  void SetUp() override {
    ClipRepositoryTest::SetUp();
    store("source", "hash-s", QString("  #Research  "));
    store("target", "hash-t", QString("#Untagged"));
    folderA_ = awaitFuture(db_->createCollection("A", 0xff0000ff));
    folderB_ = awaitFuture(db_->createCollection("B", 0xff00ff00));
  }
  qint64 folderA_ = 0;
  qint64 folderB_ = 0;
};

TEST_F(ConsolidationTest, FoldsTheSourceIntoTheTargetAndArchivesIt) {
  awaitFuture(db_->updateClipArticleText("source", QString("  article from the source  ")));
  awaitFuture(db_->addClipToCollection("source", folderA_));
  awaitFuture(db_->addClipToCollection("source", folderB_));
  awaitFuture(db_->addClipToCollection("target", folderA_));
  UrlMetadataCompanion sourceMeta = UrlMetadataCompanion::insert("source");
  sourceMeta.title = QString("Source title");
  sourceMeta.siteName = QString("source.example");
  sourceMeta.faviconUrl = QString("https://source.example/favicon.ico");
  awaitFuture(repository_->saveUrlMetadata(sourceMeta));
  UrlMetadataCompanion targetMeta = UrlMetadataCompanion::insert("target");
  targetMeta.title = QString("   ");
  targetMeta.description = QString("Target description");
  awaitFuture(repository_->saveUrlMetadata(targetMeta));
  UserOverridesCompanion sourceOverride = UserOverridesCompanion::insert("source");
  sourceOverride.manualTag = QString("#Manual");
  sourceOverride.updatedAt = timeFromSeconds(1'700'000'000);
  awaitFuture(db_->insert(sourceOverride));

  awaitFuture(repository_->consolidateDuplicateClip("source", "target"));

  const ClipEvent source = *clip("source");
  const ClipEvent target = *clip("target");
  EXPECT_TRUE(source.isArchived);
  EXPECT_FALSE(target.isArchived);
  EXPECT_EQ(target.articleText, QString("article from the source"));
  EXPECT_EQ(target.tag, QString("#Untagged"));  // the target's own non-blank tag wins

  EXPECT_EQ(awaitFuture(db_->getUrlMetadataForClip("source")), std::nullopt);
  const UrlMetadataData meta = *awaitFuture(db_->getUrlMetadataForClip("target"));
  EXPECT_EQ(meta.title, QString("Source title"));
  EXPECT_EQ(meta.description, QString("Target description"));
  EXPECT_EQ(meta.siteName, QString("source.example"));
  EXPECT_EQ(meta.faviconUrl, QString("https://source.example/favicon.ico"));

  const auto overrides = awaitFuture(db_->select<UserOverridesTable>());
  ASSERT_EQ(overrides.size(), 1u);
  EXPECT_EQ(overrides[0].clipId, "target");
  EXPECT_EQ(overrides[0].manualTag, QString("#Manual"));
  EXPECT_EQ(overrides[0].updatedAt, timeFromSeconds(1'700'000'000));

  EXPECT_TRUE(awaitFuture(db_->getCollectionsForClip("source")).empty());
  auto folders = awaitFuture(db_->getCollectionsForClip("target"));
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(folders, (std::vector<qint64>{folderA_, folderB_}));
  EXPECT_EQ(awaitFuture(db_->select<CollectionItemsTable>()).size(), 2u);
}

TEST_F(ConsolidationTest, GivesTheTargetAManualTagFromTheClipsOwnTags) {
  awaitFuture(repository_->consolidateDuplicateClip("source", "target"));
  const auto overrides = awaitFuture(db_->select<UserOverridesTable>());
  ASSERT_EQ(overrides.size(), 1u);
  EXPECT_EQ(overrides[0].clipId, "target");
  EXPECT_EQ(overrides[0].manualTag, QString("#Untagged"));
}

TEST_F(ConsolidationTest, ChangesNothingForTheSameOrAMissingClip) {
  const auto before = allClips();
  awaitFuture(repository_->consolidateDuplicateClip("source", "source"));
  awaitFuture(repository_->consolidateDuplicateClip("source", "missing"));
  awaitFuture(repository_->consolidateDuplicateClip("missing", "target"));
  EXPECT_EQ(allClips(), before);
  EXPECT_TRUE(awaitFuture(db_->select<UserOverridesTable>()).empty());
}

}  // namespace
}  // namespace korvel
