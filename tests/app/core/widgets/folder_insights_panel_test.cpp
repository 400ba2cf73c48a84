/*
 * Checks the sidebar that sums up the selected folder, reading its labels by object name. Tests
 * write folders, clips and searches to the fixture's database, select a folder, and wait for the
 * panel to report a state before they compare texts. The panel is built on first use inside a
 * themed root widget, on the same container through which the selection is made.
 */
#include "core/widgets/folder_insights_panel.h"

#include <QLabel>

#include "app/core/state/history_fixture.h"
#include "core/state/folder_state.h"
#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_theme_host.h"
#include "support/application_look_guard.h"

namespace korvel::test {
namespace {

class FolderInsightsPanelTest : public HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    root_ = std::make_unique<QWidget>();
    root_->setAutoFillBackground(true);
    auto* host = new KorvelThemeHost(root_.get(), true);
    host->setTheme(dark_ ? KorvelTheme::darkThemeForVariant(ThemeVariant::astra)
                         : KorvelTheme::lightThemeForVariant(ThemeVariant::astra),
                   false);
    root_->resize(320, 760);
  }
  void TearDown() override {
    // The widgets go before the base fixture is torn down, because the panel was built on the
    // container that fixture provides.
    root_.reset();
    HistoryFixture::TearDown();
  }
  // Built on the first call, so a test may fill the database and select a folder beforehand. The
  // panel then has to pick up a selection that is older than itself.
  FolderInsightsSidebar& panel() {
    if (!panel_) {
      panel_ = new FolderInsightsSidebar(*container, root_.get());
      panel_->setGeometry(root_->rect());
      root_->show();
    }
    return *panel_;
  }
  // Each try lets pending work settle before it reads the state. The first call also creates the
  // panel.
  bool shows(const QString& state) {
    return eventually([&] {
      settle();
      return panel().shownState() == state;
    });
  }
  // The texts come in the order of the child widgets, and tests compare whole lists or the first
  // item, so the order of the rows is checked too.
  QStringList texts(const char* name) {
    QStringList out;
    for (const QLabel* label : panel().findChildren<QLabel*>(name)) out << label->text();
    return out;
  }
  void select(std::optional<qint64> folder) { selectedCollectionIdProvider(*container).setState(folder); }
  // Writes the columns directly by SQL, so that text which is not JSON can be stored as well.
  void setKeywords(const QString& id, const QString& json, const QString& app) {
    awaitFuture(db().run([id, json, app](DatabaseConnection& c) {
      return c.execute("UPDATE clip_events SET extracted_keywords = ?, source_app = ? WHERE id = ?", {json, app, id});
    }));
  }

  bool dark_ = true;
  ApplicationLookGuard look_;
  std::unique_ptr<QWidget> root_;
  FolderInsightsSidebar* panel_ = nullptr;
};

TEST_F(FolderInsightsPanelTest, EmptyStatesAndAMissingFolder) {
  EXPECT_TRUE(shows("noSelection"));
  EXPECT_EQ(texts("folderInsightsTitle"), QStringList{"No Folder Selected"});
  // No folder has this id, so something is selected but cannot be found. That is a different state
  // from no selection and from a folder without clips.
  select(987654);
  EXPECT_TRUE(shows("notFound"));
  EXPECT_EQ(texts("folderInsightsMessage"), QStringList{"Folder not found"});
  const qint64 empty = awaitFuture(db().createCollection("Empty", 0xff336699));
  select(empty);
  EXPECT_TRUE(shows("empty"));
  EXPECT_EQ(texts("folderInsightsTitle"), QStringList{"Folder is Empty"});
}

TEST_F(FolderInsightsPanelTest, SummarisesTheWholeFolder) {
  const qint64 folder = awaitFuture(db().createCollection("Research", 0xff7e57c2));
  addClips({{"u1", "https://a.example", QString("Research a"), 10, "url"},
            {"u2", "https://b.example", QString("Research b"), 20, "url"},
            {"u3", "https://c.example", QString("Research c"), 30, "url"},
            {"t1", "note", QString("Research d"), 40},
            {"i1", "/tmp/x.png", QString("Research e"), 50, "imagePath"}});
  // " Machine learning " here and "machine learning" on t1 must count as one keyword, so spaces
  // and case are ignored: 2 against 1 for "vision". The unreadable keywords of u2 add nothing, yet
  // its app still counts. Three of the five clips are links, which gives "3 (60%)".
  setKeywords("u1", R"([" Machine learning ", "vision"])", "com.apple.Safari");
  setKeywords("t1", R"(["machine learning"])", "com.apple.Safari");
  setKeywords("u2", "not json", "firefox");
  select(folder);
  ASSERT_TRUE(shows("insights"));
  EXPECT_EQ(texts("folderName"), QStringList{"Research"});
  EXPECT_EQ(texts("clipCount"), QStringList{"5"});
  EXPECT_EQ(texts("clipCountCaption"), QStringList{"Clippings"});
  EXPECT_EQ(texts("searchCountCaption"), QStringList{"Saved Searches"});
  EXPECT_EQ(texts("contentTypeLabel").first(), "Web Links");
  EXPECT_EQ(texts("contentTypeShare").first(), "3 (60%)");
  EXPECT_EQ(texts("keywordLabel"), (QStringList{"Machine Learning", "Vision"}));
  EXPECT_EQ(texts("keywordCount"), (QStringList{"2", "1"}));
  EXPECT_EQ(texts("sourceAppName"), (QStringList{"Safari", "Firefox"}));
  QStringList sections = texts("sectionLabel");
  EXPECT_EQ(sections, (QStringList{"CONTENT TYPE BREAKDOWN", "POPULAR KEYWORDS", "SOURCE APPLICATIONS"}));
}

// The words under a figure follow its number: one clipping, one search.
TEST_F(FolderInsightsPanelTest, OneOfAKindIsSaidInTheSingular) {
  const qint64 folder = awaitFuture(db().createCollection("Solo", 0xff26a69a));
  addClips({{"s1", "only note", QString("Solo note"), 10}});
  awaitFuture(db().saveSearch("Solo trams", QStringLiteral("[]"), folder));
  select(folder);
  ASSERT_TRUE(shows("insights"));
  EXPECT_EQ(texts("clipCount"), QStringList{"1"});
  EXPECT_EQ(texts("clipCountCaption"), QStringList{"Clipping"});
  // The insights state does not promise that the search count has arrived, so the caption gets a
  // wait of its own.
  EXPECT_TRUE(eventually([&] {
    settle();
    return texts("searchCountCaption") == QStringList{"Saved Search"};
  })) << texts("searchCountCaption").join(",").toStdString();
}

// A count taken from one loaded page would fall short of 120. The share is based on the same
// total: 120 of 120 clips is 100%.
TEST_F(FolderInsightsPanelTest, CountsPastTheFirstPage) {
  const qint64 folder = awaitFuture(db().createCollection("Big", 0xff26a69a));
  std::vector<ClipSpec> clips;
  for (int i = 0; i < 120; ++i) clips.push_back({QString("c%1").arg(i), "x", QString("Big %1").arg(i), i});
  addClips(clips);
  select(folder);
  ASSERT_TRUE(shows("insights"));
  EXPECT_EQ(texts("clipCount"), QStringList{"120"});
  EXPECT_EQ(texts("contentTypeShare"), QStringList{"120 (100%)"});
}

}  // namespace
}  // namespace korvel::test
