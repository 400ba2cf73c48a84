// The discovery results: what a site shows, rows and cards, adding a site
// (to the library or a folder), opening it, and saving the list as a search.
#include "features/triage/presentation/widgets/discovery_results_section.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QToolButton>

#include "app/features/triage/presentation/discovery_view_fixture.h"
#include "core/state/folder_state.h"
#include "core/state/settings_state.h"
#include "core/widgets/column_grid_layout.h"
#include "features/triage/presentation/widgets/discovery_workbench_model.h"

namespace korvel::test {
namespace {

// Checks the plain functions behind the section without building a widget, so a failure here
// points to the rules and not to the layout.
TEST(DiscoveryResultsModel, MatchFiguresInitialsColumnsAndOpenableAddresses) {
  struct Match {
    double score;
    const char* text;
    double fraction;
  };
  // The percentage is cut off, not rounded: 0.756 gives 75%, not 76%. Scores outside 0 to 1 are
  // clamped for both text and fraction, so 1.3 reads as 100% and -0.2 as 0%. The fraction itself
  // keeps its full precision.
  for (const Match& m : {Match{0.756, "75% match", 0.756}, Match{1.3, "100% match", 1.0}, Match{-0.2, "0% match", 0.0},
                         Match{0.0, "0% match", 0.0}}) {
    EXPECT_EQ(discoveryMatchText(m.score), m.text) << m.score;
    EXPECT_DOUBLE_EQ(discoveryMatchFraction(m.score), m.fraction) << m.score;
  }
  EXPECT_EQ(discoverySiteInitial(""), "?");
  EXPECT_EQ(discoverySiteInitial("example.com"), "E");

  // The second column appears only above 640, so 640 and 641 pin the two sides of the limit. Only
  // the first entry spells out std::pair; the braced ones after it take its type.
  for (const auto& [width, columns] : {std::pair{640.0, 1}, {641.0, 2}, {1000.0, 2}, {300.0, 1}})
    EXPECT_EQ(discoveryResultColumns(width), columns) << width;
  // Two columns share what is left after one gap of 14: (641 - 14) / 2 = 313.5.
  EXPECT_DOUBLE_EQ(ColumnGridLayout::columnWidth(641, 2, kDiscoveryCardGap), 313.5);

  // The scheme is matched without regard to case.
  for (const char* open : {"https://a.example/x?y", "http://a.example", "HTTPS://A.example"})
    EXPECT_TRUE(openableSiteUrl(open)) << open;
  for (const char* closed : {"javascript:alert(1)", "file:///etc/passwd", "ftp://a.example", "https://", "not a url",
                             "", "data:text/html,hi"})
    EXPECT_FALSE(openableSiteUrl(closed)) << closed;
}

TEST(DiscoveryResultsModel, TheWordsSayWhatWasSearchedAndWhatWasFound) {
  const std::vector<DiscoveredSite> two{{"https://a.example", "a.example", "", 1.0, "a.example"},
                                        {"https://b.example", "b.example", "", 0.5, "b.example"}};
  // A null title or nothing means that text is not checked for the case.
  struct Case {
    std::vector<DiscoveredSite> results;
    int searched;
    int matching;
    QStringList asked;
    const char* title;
    const char* nothing;
  };
  // With results, the title counts matching clips, or speaks of saved sites when none matched.
  // Without results, the text separates clips that don't mention the keywords from clips that
  // mention them but hold no link. The last case covers the singular wording for one clip, and the
  // three-word case the list form "rust, tokio or async".
  const Case cases[] = {
      {two, 50, 3, {"solar"}, "2 sites linked from 3 of your 50 newest clips", nullptr},
      {two, 0, 0, {"solar"}, "2 saved sites", nullptr},
      {{}, 50, 0, {"zzqqxx"}, nullptr,
       "No sites found: none of your 50 newest clips mentions zzqqxx. Discovery searches the links in your own clips, "
       "not the web."},
      {{}, 50, 2, {"rust", "tokio", "async"}, nullptr,
       "No sites found: 2 of your 50 newest clips mention rust, tokio or async, but without a web link. Discovery "
       "searches the links in your own clips, not the web."},
      {{}, 1, 0, {"rust", "tokio"}, nullptr,
       "No sites found: your newest clip does not mention rust or tokio. Discovery searches the links in your own "
       "clips, not the web."},
  };
  for (const Case& c : cases) {
    DiscoveryState state;
    state.phase = DiscoveryPhase::results;
    state.results = c.results;
    state.clipsSearched = c.searched;
    state.matchingClips = c.matching;
    state.searchedKeywords = c.asked;
    // These differ from the searched keywords on purpose: a message built from the current
    // keywords instead of those of the finished search would fail the comparison.
    state.activeKeywords = {"changed", "since"};
    if (c.title) {
      EXPECT_EQ(discoveryResultsTitle(state), c.title);
    }
    if (c.nothing) {
      EXPECT_EQ(discoveryNothingFoundText(state), c.nothing);
    }
  }
}

// Each test gets its section from results(), which shows it in a window with the three sites
// below. Tests that change the discovery state afterwards must hand it to the section again
// through setState.
class DiscoveryResultsTest : public DiscoveryViewFixture {
 protected:
  // Built once and shared, so tests must not depend on changing it. The first site is complete,
  // the second lacks a title and description and scores above 1, and the third lacks a domain and
  // scores below 0; together they reach the fallbacks and both clamps.
  const std::vector<DiscoveredSite>& sites() {
    static const std::vector<DiscoveredSite> list{
        site("https://a.example/post", "Agents in practice", "a.example", 0.756, "How teams use agents"),
        site("https://b.example/", "", "b.example", 1.3),
        site("https://c.example/", "No domain", "", -0.2),
    };
    return list;
  }
  DiscoveryResultsSection& results(QSize size = {760, 700}) {
    auto* section = showInWindow(new DiscoveryResultsSection(*container), size);
    setState({.phase = DiscoveryPhase::results, .results = sites(), .crawledCount = 3, .clipsSearched = 50,
              .matchingClips = 9, .activeKeywords = QStringList{"ai", "agents"}});
    // The section is given the state directly here; setting it on the fixture is a separate step.
    section->setState(discovery().state());
    settle();
    return *section;
  }
  // Waits until the provider's list ends with the new folder, not just until the database write is
  // done, so that menus and dialogs opened next can list it. The check relies on the newest folder
  // being last.
  qint64 folder(const QString& name) {
    const qint64 id = awaitFuture(db().createCollection(name, 0xFF2E7D32));
    EXPECT_TRUE(eventually([&] {
      const auto list = collectionsProvider(*container).state().value();
      return list && !list->empty() && list->back().name == name;
    }));
    return id;
  }
};

TEST_F(DiscoveryResultsTest, RowsAndCardsShowEachSite) {
  DiscoveryResultsSection& s = results();
  EXPECT_EQ(s.titleText(), "3 sites linked from 9 of your 50 newest clips");
  EXPECT_EQ(s.basedOnText(), "Based on ai, agents");
  // An assertion, because the loop below indexes three rows.
  ASSERT_EQ(s.rows().size(), 3);
  struct Row {
    const char* title;
    const char* subtitle;
    const char* match;
    const char* initial;
  };
  // The second row shows the domain for its missing title and the address for its missing
  // description. The third has a title, yet its initial is "?", because the initial comes from the
  // domain.
  const std::vector<Row> rows{{"Agents in practice", "How teams use agents", "75% match", "A"},
                              {"b.example", "https://b.example/", "100% match", "B"},
                              {"No domain", "https://c.example/", "0% match", "?"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s.rows()[i]->titleText(), rows[i].title);
    EXPECT_EQ(s.rows()[i]->subtitleText(), rows[i].subtitle);
    EXPECT_EQ(s.rows()[i]->matchText(), rows[i].match);
    EXPECT_EQ(s.rows()[i]->initial(), rows[i].initial);
  }

  // The layout mode alone swaps the rows for cards; the section is not given its state again.
  historyLayoutProvider(*container).setLayout(HistoryLayoutMode::grid);
  settle();
  ASSERT_EQ(s.cards().size(), 3);
  EXPECT_TRUE(s.rows().isEmpty());
  EXPECT_EQ(s.cards()[1]->titleText(), "https://b.example/") << "a card shows the url for an empty title";
  EXPECT_DOUBLE_EQ(s.cards()[0]->barFraction(), 0.756);
  EXPECT_DOUBLE_EQ(s.cards()[1]->barFraction(), 1.0);
  EXPECT_DOUBLE_EQ(s.cards()[2]->barFraction(), 0.0);

  // 641 wide: two columns of 313.5; 640: one.
  window->resize(641, 900);
  settle();
  ASSERT_EQ(s.width(), 641);
  // Widget geometry is in whole pixels, so a column of 313.5 can only come out within half a
  // pixel.
  EXPECT_NEAR(s.cards()[0]->width(), 313.5, 0.5);
  EXPECT_NEAR(s.cards()[1]->x(), 313.5 + 14, 0.5);
  // The third card wraps to the first column, while the first two share a line.
  EXPECT_EQ(s.cards()[2]->x(), s.cards()[0]->x());
  EXPECT_EQ(s.cards()[0]->y(), s.cards()[1]->y());
  window->resize(640, 900);
  settle();
  // At 640 the cards fall back to one column, each taking the full width.
  EXPECT_EQ(s.cards()[1]->x(), s.cards()[0]->x());
  EXPECT_EQ(s.cards()[0]->width(), 640);
}

TEST_F(DiscoveryResultsTest, AddingASiteReportsItsOutcome) {
  DiscoveryResultsSection& s = results();
  s.rows()[0]->addButton()->click();
  ASSERT_TRUE(eventually([&] { return !shownMessage().isEmpty(); }));
  EXPECT_EQ(shownMessage(), "Added to Inbox");
  EXPECT_EQ(ingested, QStringList{"https://a.example/post"});

  // The fixture makes adding this site fail, so the rest of the test covers the error messages.
  setState({.results = std::vector<DiscoveredSite>{site("https://refused.example", "R", "refused.example", 0.5)}});
  s.setState(discovery().state());
  s.rows()[0]->addButton()->click();
  ASSERT_TRUE(eventually([&] { return shownMessageIsError(); }));
  EXPECT_EQ(shownMessage(), "Error: Failed to ingest discovered site");

  historyLayoutProvider(*container).setLayout(HistoryLayoutMode::grid);
  settle();
  s.cards()[0]->addButton()->click();
  // Waits for the card's own wording, since the row's error may still be showing and would already
  // satisfy a check for any error. Rows prefix the reason with "Error: ", cards with "Failed to
  // add: ".
  ASSERT_TRUE(eventually([&] { return shownMessage().startsWith("Failed to add: "); }));
  EXPECT_EQ(shownMessage(), "Failed to add: Failed to ingest discovered site");
}

TEST_F(DiscoveryResultsTest, TheFolderMenuAddsTheSiteIntoTheChosenFolder) {
  historyLayoutProvider(*container).setLayout(HistoryLayoutMode::grid);
  DiscoveryResultsSection& s = results();
  ASSERT_TRUE(eventually([&] { return collectionsProvider(*container).state().hasData(); }));
  FolderActionSelector* selector = s.cards()[0]->folderSelector();
  EXPECT_TRUE(selector->isVisibleTo(s.cards()[0]));
  // The test owns each menu it builds. With no folders the menu still holds one entry, a disabled
  // placeholder, so it never opens blank.
  std::unique_ptr<QMenu> empty(selector->buildMenu());
  ASSERT_EQ(empty->actions().size(), 1);
  EXPECT_EQ(empty->actions()[0]->text(), "No folders created yet");
  EXPECT_FALSE(empty->actions()[0]->isEnabled());

  const qint64 research = folder("Research");
  // A new menu is built because the first one was filled before the folder existed.
  std::unique_ptr<QMenu> menu(selector->buildMenu());
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions()[0]->text(), "Research");
  menu->actions()[0]->trigger();
  ASSERT_TRUE(eventually([&] { return shownMessage() == "Added to Research"; }));
  // Choosing a folder does two things: the address is ingested once, and a single link ties the
  // item to that folder.
  const auto links = awaitFuture(db().select<CollectionItemsTable>());
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].collectionId, research);
  EXPECT_EQ(ingested, QStringList{"https://a.example/post"});
}

TEST_F(DiscoveryResultsTest, OnlyWebAddressesOpen) {
  DiscoveryResultsSection& s = results();
  s.rows()[0]->click();
  EXPECT_EQ(opened, QList<QUrl>{QUrl("https://a.example/post")});

  setState({.results = std::vector<DiscoveredSite>{site("javascript:alert(1)", "Script", "x", 0.5),
                                                    site("file:///etc/passwd", "File", "y", 0.5)}});
  s.setState(discovery().state());
  historyLayoutProvider(*container).setLayout(HistoryLayoutMode::grid);
  settle();
  // Both ways of opening are tried on each card. The count stays at 1, from the web address
  // clicked earlier.
  for (DiscoveredSiteCard* card : s.cards()) {
    card->click();
    card->openButton()->click();
  }
  EXPECT_EQ(opened.size(), 1) << "neither scheme opened";
}

TEST_F(DiscoveryResultsTest, SavingWritesOneRowOfTheStateReadWhenTheDialogOpened) {
  DiscoveryResultsSection& s = results();
  ASSERT_TRUE(eventually([&] { return collectionsProvider(*container).state().hasData(); }));
  {
    // Opened before any folder exists, the dialog offers only the library.
    SaveSearchDialog* dialog = showSaveSearchDialog(*container, &s);
    ASSERT_EQ(dialog->entries().size(), 1);
    EXPECT_EQ(dialog->entries()[0]->text(), "Save to Library (No Folder)");
    dialog->close();
  }
  folder("Research");
  s.saveButton()->click();
  auto* dialog = window->findChild<SaveSearchDialog*>();
  ASSERT_TRUE(dialog && dialog->isVisible());
  EXPECT_EQ(dialog->queryText(), "Query: ai, agents");
  // Folders come first and the library last, so index 1 below is the library entry.
  ASSERT_EQ(dialog->entries().size(), 2);
  EXPECT_EQ(dialog->entries()[0]->text(), "Save to Research");
  // A change behind the open dialog is not what it saves.
  discovery().clearResults();
  dialog->entries()[1]->click();
  ASSERT_TRUE(eventually([&] { return shownMessage() == "Search saved to Library"; }));
  // Passes whether the dialog has been deleted or merely hidden by now.
  EXPECT_FALSE(window->findChild<SaveSearchDialog*>() && window->findChild<SaveSearchDialog*>()->isVisible());

  const auto rows = awaitFuture(db().select<SavedSearchesTable>());
  ASSERT_EQ(rows.size(), 1u);
  // Keywords are stored joined by spaces, although the dialog shows them separated by commas.
  EXPECT_EQ(rows[0].query, "ai agents");
  // Saving to the library leaves the folder reference empty.
  EXPECT_FALSE(rows[0].collectionId);
  const QJsonArray saved = QJsonDocument::fromJson(rows[0].resultsJson->toUtf8()).array();
  ASSERT_EQ(saved.size(), 3);
  // QJsonObject returns its keys sorted, so this pins which fields exist but not the order they
  // were written in. The comparison with the raw text below covers the order, and that the score
  // is stored unrounded.
  EXPECT_EQ(saved[0].toObject().keys(),
            (QStringList{"description", "domain", "similarityScore", "title", "url"}));
  EXPECT_TRUE(rows[0].resultsJson->startsWith(
      R"([{"url":"https://a.example/post","title":"Agents in practice","description":"How teams use agents","similarityScore":0.756,"domain":"a.example"})"));
}

}  // namespace
}  // namespace korvel::test
