// The library's lists as they follow the database, the searches and the open brief.
#include "brief_fixture.h"
#include "features/brief_studio/presentation/providers/brief_library_provider.h"
#include "features/brief_studio/presentation/providers/brief_studio_provider.h"

namespace korvel::test {
namespace {

// Fills the test database, sets the query, sort and open brief through their providers, and waits
// until the library's lists show the result. A list has no value until it has loaded, so the waits
// test for one before looking inside.
class BriefLibraryProviderTest : public BriefFixture {
 protected:
  // Clip i is stamped i seconds before now: of forty, `solar0` is the newest and `solar39` the
  // oldest.
  void addClips(int count, const QString& word) {
    const QDateTime now = QDateTime::currentDateTime();
    await(db().transaction([count, word, now](DatabaseConnection& c) {
      for (int i = 0; i < count; ++i) {
        const QString id = word + QString::number(i);
        auto row = ClipEventsCompanion::insert(id, "created", "text", word + " clip " + QString::number(i), "h" + id);
        row.timestamp = now.addSecs(-i);
        c.insert(row);
      }
      return 0;
    }));
  }
  std::optional<std::vector<BriefLibraryAsset>> clips() { return briefClipsAssetsProvider(*container).state().value(); }
  std::optional<std::vector<BriefLibraryAsset>> research() {
    return briefResearchAssetsProvider(*container).state().value();
  }
};

TEST_F(BriefLibraryProviderTest, ClipsAreTheNewest24OrThe36BestMatchesAndFollowNewClips) {
  addClips(40, "solar");
  ASSERT_TRUE(waitUntil([&] { return clips() && clips()->size() == 24; }));
  EXPECT_EQ(clips()->front().key, "clip:solar0");
  // The blanks around the word do not count: all 40 clips match and the list stops at 36.
  briefClipsSearchQueryProvider(*container).setState(" solar ");
  ASSERT_TRUE(waitUntil([&] { return clips() && clips()->size() == 36; }));
  EXPECT_TRUE(clips()->front().preview.contains("[["));
  briefClipsSearchQueryProvider(*container).setState("");
  // Search results carry `[[` in their previews, so an unmarked preview shows that the plain list
  // is back.
  ASSERT_TRUE(waitUntil([&] { return clips() && clips()->size() == 24 && !clips()->front().preview.contains("[["); }));
  briefClipsSortProvider(*container).setState(HistorySortOption::oldest);
  // Sorting turns round the 24 newest clips instead of picking others: `solar23` leads, not
  // `solar39`.
  ASSERT_TRUE(waitUntil([&] { return clips() && clips()->front().key == "clip:solar23"; }));
  briefClipsSortProvider(*container).setState(HistorySortOption::newest);
  auto row = ClipEventsCompanion::insert("fresh", "created", "text", "fresh", "hfresh");
  // A minute ahead keeps this clip newer than `solar0`.
  row.timestamp = QDateTime::currentDateTime().addSecs(60);
  await(db().insert(row));
  ASSERT_TRUE(waitUntil([&] { return clips() && clips()->front().key == "clip:fresh"; }));
}

TEST_F(BriefLibraryProviderTest, ResearchListsSavedResultsAndOtherBriefsSections) {
  await(db().saveSearch("Discovery: solar", R"([{"title":"Solar farms","url":"https://s.org","domain":"s.org"}])"));
  await(db().saveSearch("Discovery: broken", "not json"));
  const QString other = starterBrief("Other");
  const QString open = await(repo().createDocument());
  await(repo().createBlock(open, BriefSectionType::context, "Own", "own text", {}));
  selectedBriefDocumentIdProvider(*container).set(open);
  ASSERT_TRUE(waitUntil([&] { return research().has_value(); }));
  QStringList keys;
  // Kept in a local because `research()` returns a temporary, which would be gone before a loop
  // over `*research()` began.
  const std::vector<BriefLibraryAsset> items = *research();
  for (const auto& a : items) keys << a.key;
  // One saved result and the other brief's three sections; the search that is not JSON and the
  // open brief's own section add nothing.
  EXPECT_EQ(keys.size(), 4);
  EXPECT_TRUE(keys.contains("research:1:https://s.org"));
  for (const auto& s : await(repo().getBlocksForDocument(other))) EXPECT_TRUE(keys.contains("snippet:" + s.id));

  briefResearchSearchQueryProvider(*container).setState("farms");
  ASSERT_TRUE(waitUntil([&] { return research() && research()->size() == 1; }));
  briefResearchSearchQueryProvider(*container).setState("directive");
  // `farms` also left one item, so the section name tells the new result from the old one.
  ASSERT_TRUE(waitUntil([&] { return research() && research()->size() == 1 && research()->front().section == "Saved"; }));
}

}  // namespace
}  // namespace korvel::test
