/*
 * Checks how a folder's clips are summed up as counts by content type, keyword and source app,
 * first on hand-made facts and then through the live provider. The last test fills a database and
 * waits for the notifier to catch up.
 */
#include "core/state/folder_insights.h"

#include "core/state/folder_state.h"
#include "history_fixture.h"

namespace korvel::test {
namespace {

TEST(FolderTallies, CountsEveryClipKeywordAndSourceApp) {
  // Keywords are trimmed and lower-cased, so " Machine learning " and "machine learning" make 2.
  // Numbers, blanks, broken JSON and a JSON map add none.
  const std::vector<FolderClipFacts> clips{
      {"url", R"([" Machine learning ", "vision", "vision"])", QString("com.apple.Safari")},
      {"text", R"(["machine learning", 7, "", "  "])", QString("notes")},
      {"url", "not json", QString("")},
      {"url", R"({"machine learning": 1})", std::nullopt},
      {"imagePath", std::nullopt, QString("org.gnome.")},
  };
  const FolderClipTallies t = tallyFolderClips(clips);
  EXPECT_EQ(t.clipCount, 5);
  // Equal counts stay in the order first met: text before imagePath.
  EXPECT_EQ(t.contentTypes, (FolderTally{{"url", 3}, {"text", 1}, {"imagePath", 1}}));
  EXPECT_EQ(t.keywords, (FolderTally{{"machine learning", 2}, {"vision", 2}})) << "a keyword listed twice counts twice";
  // The last dotted part is kept and capitalised. "org.gnome." has nothing after its dot, so the
  // whole id stays. Empty or absent apps are skipped.
  EXPECT_EQ(t.sourceApps, (FolderTally{{"Safari", 1}, {"Notes", 1}, {"Org.gnome.", 1}}));
  EXPECT_EQ(keywordChipLabel(t.keywords.front().first), "Machine Learning");
}

TEST(FolderTallies, ShareRoundsHalvesUp) {
  struct Case {
    qint64 count, total;
    QString text;
  };
  // 1 of 8 is 12.5% and rounds to 13. A total of 0 gives 0%, not a division by zero.
  for (const Case& c : std::vector<Case>{{3, 5, "3 (60%)"}, {1, 8, "1 (13%)"}, {1, 3, "1 (33%)"}, {2, 3, "2 (67%)"},
                                          {0, 0, "0 (0%)"}})
    EXPECT_EQ(countWithShare(c.count, c.total), c.text);
}

class FolderTalliesTest : public HistoryFixture {};

TEST_F(FolderTalliesTest, ReadsEveryClipOfTheFolderNotOnlyTheFirstPage) {
  const qint64 folder = awaitFuture(db().createCollection("Big", 0xff336699));
  std::vector<ClipSpec> clips;
  // The keyword "big 0" puts a clip in the folder "Big" without a link.
  for (int i = 0; i < 120; ++i) clips.push_back({QString("c%1").arg(i), "x", QString("big %1").arg(i), i});
  clips.push_back({"elsewhere", "y", QString("other")});
  addClips(clips);
  std::shared_ptr<FolderClipTalliesNotifier> tallies = folderClipTalliesProvider(*container, folder);
  ASSERT_TRUE(eventually([&] {
    settle();
    return tallies->state().hasData() && tallies->state().value()->clipCount == 120;
  }));
  addClips({{"late", "z", QString("Big late")}});
  EXPECT_TRUE(eventually([&] { return tallies->state().value() && tallies->state().value()->clipCount == 121; }));
}

}  // namespace
}  // namespace korvel::test
