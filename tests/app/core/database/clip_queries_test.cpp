// Clip lists and counts, folders and membership, saved searches, permissions, bulk deletions.
#include "database_fixture.h"

namespace korvel::test {
namespace {

using ClipQueriesTest = DatabaseTest;

// Only isArchived is set in the companion, so the update leaves the clip's other columns alone.
void archive(KorvelDatabase& db, const QString& id) {
  ClipEventsCompanion values;
  values.isArchived = true;
  awaitFuture(db.update(values, "id = ?", {id}));
}

// "gone" is the newest clip (300) and is filed in the folder, so without the archive filter it
// would head the list and raise both counts. Reading by id ignores the filter, because it asks for
// one known clip.
TEST_F(ClipQueriesTest, ArchivedClipsAreCountedAndListedNowhereButStillReadById) {
  addClip("old", "a", std::nullopt, 100);
  addClip("new", "b", std::nullopt, 200);
  addClip("gone", "c", std::nullopt, 300);
  const qint64 folder = awaitFuture(db->createCollection("F", 1));
  awaitFuture(db->addClipToCollection("gone", folder));
  archive(*db, "gone");

  auto all = db->watchAllClips(10);
  auto count = db->watchAllClipsCount();
  // Without a tag prefix, membership rests on the link alone.
  auto inFolder = db->watchClipsInCollection(folder, std::nullopt);
  auto folderCount = db->watchClipsInCollectionCount(folder, std::nullopt);
  EXPECT_EQ(ids(waitFor(*all)), (QStringList{"new", "old"}));
  EXPECT_EQ(waitFor(*count), 2);
  EXPECT_TRUE(waitFor(*inFolder).empty());
  EXPECT_EQ(waitFor(*folderCount), 0);
  EXPECT_TRUE(awaitFuture(db->getClipById("gone")).value().isArchived);
  EXPECT_FALSE(awaitFuture(db->getClipById("never")).has_value());

  auto single = db->watchClipById("new");
  EXPECT_EQ(waitFor(*single).value().payload, "b");
  awaitFuture(db->deleteWhere(db->clipEvents(), "id = ?", {QString("new")}));
  // Deleting the watched clip makes the watch emit again with an empty optional; it does not fall
  // silent or keep the last value.
  EXPECT_FALSE(waitFor(*single, 2).has_value());
}

// A clip belongs to a folder through a link or through a tag that starts with the folder's name,
// ignoring case: "WORK-notes" falls under "Work". "both" qualifies for "Work" in both ways and
// must appear once.
TEST_F(ClipQueriesTest, FolderMembershipByLinkOrTagPrefix) {
  const qint64 work = awaitFuture(db->createCollection("Work", 1));
  // The name is a literal prefix: "%", "_" and a backslash match only themselves.
  const qint64 other = awaitFuture(db->createCollection("50%_x", 2));
  const qint64 slash = awaitFuture(db->createCollection("a\\b", 3));
  addClip("linked", "x", "misc");
  addClip("workshop", "x", "workshop");
  addClip("notes", "x", "WORK-notes");
  addClip("both", "x", "work");
  addClip("literal", "x", "50%_xyz");
  // As a LIKE pattern, "50%_x" would accept "50abcx" and "50% x" too, the percent sign taking any
  // run and the underscore any one character. Both must stay out, leaving "50%_xyz" and the linked
  // "both".
  addClip("wild", "x", "50abcx");
  addClip("wild2", "x", "50% x");
  addClip("slashed", "x", "a\\b c");
  // Guards the escaping of the backslash: read as an escape character, "a\b" would mean "ab" and
  // match this tag.
  addClip("unslashed", "x", "ab");
  addClip("untagged", "x");
  awaitFuture(db->addClipToCollection("linked", work));
  awaitFuture(db->addClipToCollection("both", work));
  awaitFuture(db->addClipToCollection("both", other));

  struct Case {
    qint64 folder;
    std::optional<QString> prefix;
    QStringList expected;
  };
  // The second case repeats the first folder without a prefix, and the clips found only by tag,
  // "workshop" and "notes", drop out.
  const Case cases[] = {
      {work, QString("Work"), {"both", "linked", "notes", "workshop"}},
      {work, std::nullopt, {"both", "linked"}},
      {other, QString("50%_x"), {"both", "literal"}},
      {slash, QString("a\\b"), {"slashed"}},
  };
  for (const Case& c : cases) {
    auto list = db->watchClipsInCollection(c.folder, c.prefix);
    auto count = db->watchClipsInCollectionCount(c.folder, c.prefix);
    QStringList got = ids(waitFor(*list));
    // The expected lists are alphabetical; this test is about membership, not order.
    got.sort();
    EXPECT_EQ(got, c.expected) << c.prefix.value_or("none").toStdString();
    // The count comes from a separate query, which has to apply the same rule as the list and
    // count "both" once.
    EXPECT_EQ(waitFor(*count), c.expected.size());
  }
}

// The clips are filed from oldest to newest, one minute apart, so insertion order would give the
// wrong answer. With 80 clips and a limit of 50, the list runs from c79 down to c30, since 79 - 49
// = 30.
TEST_F(ClipQueriesTest, AFolderListsItsNewestClipsFirstUpToTheLimit) {
  const qint64 work = awaitFuture(db->createCollection("Work", 1));
  for (int i = 0; i < 80; ++i) {
    const QString id = QStringLiteral("c%1").arg(i);
    addClip(id, "x", std::nullopt, 1'700'000'000 + i * 60);
    awaitFuture(db->addClipToCollection(id, work));
  }
  auto folder = db->watchClipsInCollection(work, QString("Work"));
  const QStringList got = ids(waitFor(*folder));
  ASSERT_EQ(got.size(), 50);
  EXPECT_EQ(got.front(), "c79");
  EXPECT_EQ(got.back(), "c30");
}

TEST_F(ClipQueriesTest, FoldersWithCountsLinksAndOrder) {
  const qint64 a = awaitFuture(db->createCollection("A", 1));
  const qint64 b = awaitFuture(db->createCollection("B", 2));
  const qint64 c = awaitFuture(db->createCollection("C", 3));
  addClip("x", "x");
  addClip("y", "y");
  awaitFuture(db->addClipToCollection("x", a));
  awaitFuture(db->addClipToCollection("x", a));  // filing twice keeps one link
  awaitFuture(db->addClipToCollection("y", a));
  archive(*db, "y");  // archived links still count here
  // A link needs both ends: an unknown clip and an unknown folder each make the call fail.
  EXPECT_FALSE(failureOf(db->addClipToCollection("missing", a)).empty());
  EXPECT_FALSE(failureOf(db->addClipToCollection("x", 999)).empty());

  auto folders = db->watchCollectionsWithCount();
  const auto first = waitFor(*folders);
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].collection.orderIndex, 0);
  // Counts are collected by folder id, so the check does not depend on the order in which the new
  // folders come. "A" has 2: "x" once despite being filed twice, and the archived "y".
  std::map<qint64, qint64> counts;
  for (const auto& f : first) counts[f.collection.id] = f.count;
  EXPECT_EQ(counts, (std::map<qint64, qint64>{{a, 2}, {b, 0}, {c, 0}}));

  // 12345 is no folder; the call passes over it and still orders the three real ones.
  awaitFuture(db->updateCollectionsOrder({c, a, b, 12345}));
  const auto reordered = waitFor(*folders, 2);
  settle();
  EXPECT_EQ(folders->emissions(), 2);  // one emission for the whole reordering
  EXPECT_EQ((std::vector<qint64>{reordered[0].collection.id, reordered[1].collection.id, reordered[2].collection.id}),
            (std::vector<qint64>{c, a, b}));

  auto ofClip = db->watchCollectionIdsForClip("x");
  EXPECT_EQ(waitFor(*ofClip), std::vector<qint64>{a});
  // The result is the number of links removed. "x" was never in "B", so that gives 0 and no
  // failure.
  EXPECT_EQ(awaitFuture(db->removeClipFromCollection("x", b)), 0);
  EXPECT_EQ(awaitFuture(db->removeClipFromCollection("x", a)), 1);
  // The second emission comes from the removal that deleted a link; by then the clip is in no
  // folder.
  EXPECT_TRUE(waitFor(*ofClip, 2).empty());
  EXPECT_TRUE(awaitFuture(db->getCollectionsForClip("x")).empty());
}

// The updates follow one another on the same clip, so a call that wrote more than its own columns
// would wipe the tag, the payload or an earlier call's value.
TEST_F(ClipQueriesTest, ClipUpdatesWriteOnlyTheirColumns) {
  addClip("a", "hello", "tag");
  EXPECT_EQ(awaitFuture(db->updateClipArticleText("a", QString("article"))), 1);
  // The middle argument is empty, which leaves implicitCategories without a value, unlike the "[]"
  // passed after it.
  EXPECT_EQ(awaitFuture(db->updateClipInsights("a", QString("[\"k\"]"), std::nullopt, QString("[]"))), 1);
  EXPECT_EQ(awaitFuture(db->updateClipBookmark("a", QString("bm"))), 1);
  // Updating an unknown clip changes 0 rows and is not an error.
  EXPECT_EQ(awaitFuture(db->updateClipBookmark("missing", QString("bm"))), 0);
  const ClipEvent clip = awaitFuture(db->getClipById("a")).value();
  EXPECT_EQ(clip.articleText, "article");
  EXPECT_EQ(clip.extractedKeywords, "[\"k\"]");
  EXPECT_FALSE(clip.implicitCategories.has_value());
  EXPECT_EQ(clip.securityScopedBookmark, "bm");
  EXPECT_EQ(clip.tag, "tag");
  EXPECT_EQ(clip.payload, "hello");
}

TEST_F(ClipQueriesTest, LinkMetadataIsReplacedWhole) {
  addClip("a", "https://example.org");
  auto meta = UrlMetadataCompanion::insert("a");
  meta.title = "Title";
  meta.siteName = "Example";
  awaitFuture(db->saveUrlMetadata(meta));
  // The second save carries only the clip id. It clears the title and site name of the first, so a
  // caller must pass every field it wants to keep.
  awaitFuture(db->saveUrlMetadata(UrlMetadataCompanion::insert("a")));
  const auto saved = awaitFuture(db->getUrlMetadataForClip("a")).value();
  EXPECT_FALSE(saved.title || saved.siteName);
  EXPECT_EQ(saved.toJson().size(), 7u);
  EXPECT_FALSE(awaitFuture(db->getUrlMetadataForClip("b")).has_value());
  // Clip "b" does not exist: reading its metadata gives nothing, but saving metadata for it fails.
  EXPECT_FALSE(failureOf(db->saveUrlMetadata(UrlMetadataCompanion::insert("b"))).empty());
}

TEST_F(ClipQueriesTest, SavedSearchesAndPermissions) {
  const qint64 folder = awaitFuture(db->createCollection("F", 1));
  awaitFuture(db->saveSearch("loose", std::nullopt));
  awaitFuture(db->saveSearch("filed", QString("[]"), folder));
  // A search may have no folder, but a folder that is named must exist.
  EXPECT_FALSE(failureOf(db->saveSearch("bad", std::nullopt, 999)).empty());

  auto all = db->watchSavedSearches();
  EXPECT_EQ(waitFor(*all).size(), 2u);
  auto inFolder = db->watchSearchesInCollection(folder);
  const auto filed = waitFor(*inFolder);
  ASSERT_EQ(filed.size(), 1u);
  EXPECT_EQ(filed[0].query, "filed");
  EXPECT_EQ(column("SELECT query FROM saved_searches WHERE collection_id IS NULL"), QStringList{"loose"});

  // The path identifies a permission, so saving "/data" again overwrites the bookmark and adds no
  // second row.
  awaitFuture(db->saveFolderPermission("/data", "one"));
  awaitFuture(db->saveFolderPermission("/data", "two"));
  const auto permissions = awaitFuture(db->getAllFolderPermissions());
  ASSERT_EQ(permissions.size(), 1u);
  EXPECT_EQ(permissions[0].bookmark, "two");
}

// A library with something in every table the bulk deletions touch.
class BulkDeletionTest : public DatabaseTest {
 protected:
  // The base SetUp runs first because it provides db. Folder and clips come before the rows that
  // refer to them, and the document before its block. Apart from the two clips, each table filled
  // here gets one row, so a count of 1 means kept and 0 means emptied.
  void SetUp() override {
    DatabaseTest::SetUp();
    folder = awaitFuture(db->createCollection("F", 1));
    addClip("a", "x");
    addClip("b", "y");
    awaitFuture(db->addClipToCollection("a", folder));
    awaitFuture(db->saveUrlMetadata(UrlMetadataCompanion::insert("a")));
    // The override hangs on "b" and the link and metadata on "a", so both clips have to go for
    // these tables to become empty.
    awaitFuture(db->insert(UserOverridesCompanion{.clipId = "b", .manualTag = "t"}, InsertMode::orReplace));
    awaitFuture(db->saveSearch("s", std::nullopt, folder));
    awaitFuture(db->insert(HalvexKeywordsCompanion::insert("k")));
    awaitFuture(db->saveTermSimilarity("k", "l", 0.5));
    awaitFuture(db->insert(TriageCacheCompanion{.atomsJson = "[]"}));
    awaitFuture(db->upsertSynthesisDocument(SynthesisDocumentsCompanion::insert("d")));
    awaitFuture(db->upsertSynthesisBlock(SynthesisBlocksCompanion::insert("blk", "d", "t")));
    awaitFuture(db->saveFolderPermission("/p", "bm"));
  }
  // The table name is placed in the SQL text, since a name cannot be a bound parameter; callers
  // pass fixed names only.
  qint64 count(const char* table) { return scalar(QString("SELECT COUNT(*) FROM %1").arg(table)); }
  qint64 folder = 0;
};

TEST_F(BulkDeletionTest, DeleteAllClipsKeepsFoldersAndEverythingElse) {
  auto folderCount = db->watchClipsInCollectionCount(folder, QString("F"));
  // "a" has no tag and counts through its link. The watch is read before the deletion so that the
  // second emission can only come from a later change.
  EXPECT_EQ(waitFor(*folderCount), 1);
  awaitFuture(db->deleteAllClips());
  EXPECT_EQ(waitFor(*folderCount, 2), 0);
  // Beyond the clips themselves, their search index and the rows that refer to them have to be
  // emptied. The saved search stays, because it refers to the folder, which is kept.
  for (const char* table : {"clip_events", "clip_search", "collection_items", "url_metadata", "user_overrides"})
    EXPECT_EQ(count(table), 0) << table;
  for (const char* table : {"collections", "saved_searches", "halvex_keywords", "triage_cache", "synthesis_blocks",
                            "notebooks", "folder_permissions"})
    EXPECT_EQ(count(table), 1) << table;
}

// The erasure's two parts: the clipboard history with what quotes its clips,
// and the keyword map; each leaves the other and the user's own work.
TEST_F(BulkDeletionTest, TheErasureRemovesWhatEachPartNamesAndNothingElse) {
  const QStringList clipTables{"clip_events",    "clip_search",    "collection_items", "url_metadata",
                               "user_overrides", "saved_searches", "triage_cache"};
  const QStringList keywordTables{"halvex_keywords", "halvex_connections"};
  const QStringList kept{"collections", "synthesis_documents", "synthesis_blocks", "notebooks", "folder_permissions"};
  // The two parts run one after the other, with the counts checked in between, so each is seen to
  // leave the other's tables alone. Unlike deleteAllClips, this one also removes saved searches
  // and the triage cache.
  awaitFuture(db->eraseClipHistory());
  for (const QString& table : clipTables) EXPECT_EQ(count(table.toUtf8().constData()), 0) << table.toStdString();
  for (const QString& table : keywordTables + kept) EXPECT_EQ(count(table.toUtf8().constData()), 1) << table.toStdString();
  awaitFuture(db->clearKeywordIndex());
  for (const QString& table : keywordTables) EXPECT_EQ(count(table.toUtf8().constData()), 0) << table.toStdString();
  // The kept tables are counted again, because the second call could have emptied what the first
  // one spared.
  for (const QString& table : kept) EXPECT_EQ(count(table.toUtf8().constData()), 1) << table.toStdString();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM clip_search_trigram"), 0) << "the trigram index follows the clips";
}

// The widest of the deletions: folders, keywords, term links and synthesis documents go as well,
// which deleteAllClips and eraseClipHistory leave in place.
TEST_F(BulkDeletionTest, ClearAllInsightsKeepsNotebooksProfilesAndPermissions) {
  awaitFuture(db->clearAllInsights());
  for (const char* table : {"url_metadata", "collection_items", "user_overrides", "clip_events", "clip_search",
                            "saved_searches", "collections", "halvex_keywords", "halvex_connections", "triage_cache",
                            "synthesis_documents", "synthesis_blocks"})
    EXPECT_EQ(count(table), 0) << table;
  // SetUp saves no notebook or profile itself, yet one row of each is expected after the clearing,
  // along with the permission for "/p".
  for (const char* table : {"notebooks", "research_profiles", "folder_permissions"})
    EXPECT_EQ(count(table), 1) << table;
}

}  // namespace
}  // namespace korvel::test
