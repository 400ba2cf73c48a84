/*
 * Runs the folder providers and the collection manager against a test database. A folder's clips
 * come from two sources, explicit links and keywords that match the folder's name, and the tests
 * cover how these are merged, ordered and capped. They also cover linking, unlinking and filing
 * saved searches. Provider state arrives asynchronously, so the tests poll with eventually() and
 * settle() before they read it.
 */
#include "core/state/folder_state.h"

#include "history_fixture.h"

namespace korvel::test {
namespace {

class FolderStateTest : public HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    // Set after the base SetUp, so this container is the one in use whatever the base did.
    container = std::make_unique<ProviderContainer>();
  }

  qint64 folder(const QString& name) { return awaitFuture(db().createCollection(name, 0xff336699)); }
  void link(const QString& clipId, qint64 folderId) { awaitFuture(db().addClipToCollection(clipId, folderId)); }

  // The folder's clips once the folder list is loaded and the clips have caught up.
  QStringList clipsOf(qint64 folderId) {
    CollectionClipsNotifier& clips = collectionClipsProvider(*container, folderId);
    // A timeout is recorded as a failure but does not stop the helper, which goes on to read
    // whatever state there is.
    EXPECT_TRUE(eventually([&] {
      settle();
      return collectionsProvider(*container).state().hasData() && !clips.state().isLoading();
    }));
    settle();
    QStringList ids;
    // A state without a value gives an empty list, so a test that expects no clips relies on the
    // check above to tell "empty" from "not loaded".
    for (const ClipEvent& clip : clips.state().value().value_or(std::vector<ClipEvent>{})) ids << clip.id;
    return ids;
  }
};

TEST_F(FolderStateTest, AFolderListsItsLinkedClipsAndTheClipsTaggedWithItsName) {
  const qint64 work = folder("Work");
  // The fourth value acts as an age: 30, 40, 50 come back in that order, newest first, whether
  // linked or tagged. Matching ignores case and accepts the longer "WORKshop". The archived clip
  // stays out although its keyword matches.
  addClips({{"linked", "a", QString("misc"), 50},
            {"tagged", "b", QString("WORKshop"), 40},
            {"lower", "c", QString("work"), 30},
            {"other", "d", QString("home"), 20},
            {"archived", "e", QString("work"), 10, "text", true}});
  link("linked", work);
  EXPECT_EQ(clipsOf(work), (QStringList{"lower", "tagged", "linked"}));

  // A name with LIKE's wildcards matches only itself.
  const qint64 odd = folder("50%_x");
  // Read as a pattern, 50%_x would also match "50abcx": % takes "ab" and _ takes "c". Only the
  // clip that holds the name literally may appear.
  addClips({{"literal", "f", QString("50%_xyz"), 5}, {"wild", "g", QString("50abcx"), 4}});
  EXPECT_EQ(clipsOf(odd), QStringList{"literal"});
}

TEST_F(FolderStateTest, EightyLinkedClipsShowTheFiftyNewest) {
  const qint64 work = folder("Archive");
  std::vector<ClipSpec> clips;
  // c0 is the newest and each later clip is 60 older, so the fifty newest are c0 to c49, and c50
  // to c79 are cut off.
  for (int i = 0; i < 80; ++i) clips.push_back({QStringLiteral("c%1").arg(i), "x", std::nullopt, qint64{i} * 60});
  addClips(clips);
  for (int i = 0; i < 80; ++i) link(QStringLiteral("c%1").arg(i), work);
  const QStringList ids = clipsOf(work);
  ASSERT_EQ(ids.size(), 50);
  EXPECT_EQ(ids.front(), "c0");
  EXPECT_EQ(ids.back(), "c49");
}

TEST_F(FolderStateTest, AFolderMissingFromTheLoadedListIsAnError) {
  folder("Work");
  // The id 999 belongs to no folder, while "Work" keeps the loaded list from being empty.
  CollectionClipsNotifier& clips = collectionClipsProvider(*container, qint64{999});
  EXPECT_TRUE(eventually([&] {
    settle();
    return clips.state().hasError();
  }));
}

TEST_F(FolderStateTest, TheManagerLinksClipsOnceAndMovesSavedSearches) {
  const qint64 a = folder("A");
  const qint64 b = folder("B");
  addClips({{"clip", "x"}});
  CollectionManager& manager = collectionManagerProvider(*container);
  awaitFuture(manager.addClipToCollection("clip", a));
  // Linking again must succeed without a second row, hence the count of 1 over the whole table.
  awaitFuture(manager.addClipToCollection("clip", a));
  EXPECT_EQ(awaitFuture(db().run([](DatabaseConnection& c) {
              return readInteger(c.selectValue("SELECT COUNT(*) FROM collection_items"));
            })),
            1);

  const qint64 search = awaitFuture(db().saveSearch("Discovery: x", QString("[]")));
  awaitFuture(manager.addSearchToCollection(search, a));
  // A search has a single collectionId, so filing it into b takes it out of a. Its query and
  // results must survive the move.
  awaitFuture(manager.addSearchToCollection(search, b));
  const auto rows = awaitFuture(db().select<SavedSearchesTable>(QStringLiteral("id = ?"), {search}));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].collectionId, b);
  EXPECT_EQ(rows[0].query, "Discovery: x");
  EXPECT_EQ(rows[0].resultsJson, "[]");
}

TEST_F(FolderStateTest, AClipLeavesOnlyTheFolderItIsRemovedFrom) {
  const qint64 a = folder("A");
  const qint64 b = folder("B");
  addClips({{"clip", "x"}, {"other", "y"}});
  link("clip", a);
  link("clip", b);
  CollectionManager& manager = collectionManagerProvider(*container);
  awaitFuture(manager.removeClipFromCollection("clip", a));
  // Not linked (any more): nothing happens, and the call still completes.
  awaitFuture(manager.removeClipFromCollection("clip", a));
  awaitFuture(manager.removeClipFromCollection("other", b));
  EXPECT_EQ(clipsOf(a), QStringList{});
  EXPECT_EQ(clipsOf(b), QStringList{"clip"});
  EXPECT_TRUE(awaitFuture(db().getClipById("clip")).has_value()) << "the clip stays in the library";
}

TEST_F(FolderStateTest, AFoldersSearchesAreThoseFiledIntoIt) {
  const qint64 a = folder("A");
  const qint64 b = folder("B");
  awaitFuture(db().saveSearch("in a", QString("[]"), a));
  awaitFuture(db().saveSearch("in b", QString("[]"), b));
  awaitFuture(db().saveSearch("loose", QString("[]")));
  CollectionSearchesNotifier& searches = collectionSearchesProvider(*container, a);
  ASSERT_TRUE(eventually([&] { return searches.state().hasData(); }));
  ASSERT_EQ(searches.state().value()->size(), 1u);
  EXPECT_EQ(searches.state().value()->front().query, "in a");
  // Saved after the provider has loaded, so the size of 2 can only come from the provider
  // following the database.
  awaitFuture(db().saveSearch("also in a", QString("[]"), a));
  EXPECT_TRUE(eventually([&] { return searches.state().value() && searches.state().value()->size() == 2; }));
}

}  // namespace
}  // namespace korvel::test
