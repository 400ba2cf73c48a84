/*
 * Tests the search box over the clip history in both directions: what typing, pills, suggestions
 * and the sort menu write to the shared providers, and what the widget shows when a provider
 * changes. Pure label and sort helpers come first, then tests on a fixture that builds one real
 * widget on first use over its container. Typed text reaches the query provider only after a
 * debounce, so those checks poll with eventually() or wait the delay out, while clearing, pill
 * clicks and chosen suggestions are read back at once. The eliding label is tested alone at the
 * end.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "app/core/state/history_fixture.h"
#include "core/state/clips_state.h"
#include "core/state/settings_state.h"
#include "features/triage/presentation/providers/clip_providers.h"
#include "core/widgets/history_search_area.h"

namespace korvel {
namespace {

TEST(HistorySearchLabels, CountSortAndMenu) {
  struct Case {
    qint64 count;
    bool hasQuery;
    int page;
    QString text;
  };
  // The plus sign needs both a query and a count that has reached the page size: 50 of 50 gives
  // "50+", 49 of 50 is final, and 120 without a query stays exact although it is past the page.
  // The singular is kept for an exact 1, so 1 on a page of 1 reads "1+ items".
  for (const Case& c : std::vector<Case>{{120, false, 50, "120 items found"},
                                          {50, true, 50, "50+ items found"},
                                          {49, true, 50, "49 items found"},
                                          {1, false, 50, "1 item found"},
                                          {1, true, 1, "1+ items found"},
                                          {0, true, 50, "0 items found"},
                                          {150, true, 150, "150+ items found"}})
    EXPECT_EQ(historyCountText(c.count, c.hasQuery, c.page), c.text);

  // Relevance has a meaning only against a query; without one the sort falls back to newest, while
  // the stored option may still say relevance.
  EXPECT_EQ(effectiveSortOption(HistorySortOption::relevance, false), HistorySortOption::newest);
  EXPECT_EQ(effectiveSortOption(HistorySortOption::relevance, true), HistorySortOption::relevance);
  EXPECT_EQ(sortMenuOptions(false).size(), 8);
  EXPECT_EQ(sortMenuOptions(true).first(), HistorySortOption::relevance);
  EXPECT_EQ(historySortLabel(HistorySortOption::tagDesc), "Source Z-A");
}

class SearchAreaTest : public test::HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    // The tests set the themes themselves: no workspace triage runs.
    ReviewStateServices services = ReviewStateServices::application();
    services.openTriageStream = nullptr;
    // The override has to be in place before a test's first area() call, because the widget is
    // built on this container.
    container->overrideValue(reviewStateServicesProvider, services);
  }
  // Builds and shows the widget on the first call and returns the same one afterwards. Whatever a
  // test sets before that call is the state the widget starts from; what it sets later must reach
  // the widget as a change.
  SidebarSearchArea& area() {
    if (!area_) {
      area_ = std::make_unique<SidebarSearchArea>(*container);
      area_->resize(320, 200);
      area_->show();
    }
    return *area_;
  }
  void TearDown() override {
    // The widget was built on the container, so it is destroyed before the base fixture takes its
    // state down.
    area_.reset();
    HistoryFixture::TearDown();
  }
  QString query() { return searchQueryProvider(*container).state(); }
  // Publishes a triage result with a single atom holding these words, replacing any earlier
  // result. A query word found among them becomes a pill; the others stay free text in the field.
  void withVocabulary(const QStringList& words) {
    ThematicAtom atom;
    atom.commonKeywords = words;
    triageResultProvider(*container).setState(AsyncValue<TriageResult>::data(TriageResult{{atom}}));
  }
  std::unique_ptr<SidebarSearchArea> area_;
};

TEST_F(SearchAreaTest, TypingCommitsOnceAfterTheLastKey) {
  addNumberedClips(120);
  EXPECT_TRUE(eventually([&] { return area().countLabel()->fullText() == "120 items found"; }));
  int commits = 0;
  // Counts change signals rather than comparing the final text, since three keys that each
  // committed would also end at "num".
  QObject::connect(&searchQueryProvider(*container), &NotifierBase::changed, [&] { ++commits; });
  QTest::keyClicks(area().field(), "num");
  EXPECT_EQ(query(), "") << "typing alone changes nothing";
  EXPECT_TRUE(area().isCommitPending());
  EXPECT_TRUE(eventually([&] { return query() == "num"; }, 2000));
  // Past any second commit's time, and past what that commit would set off.
  QTest::qWait(kSearchDebounceMs * 2);
  ASSERT_TRUE(test::drainEvents());
  EXPECT_EQ(commits, 1);

  // This key starts a new debounce. If clearing only emptied the query and left the timer running,
  // "numb" would come back within the wait below.
  QTest::keyClicks(area().field(), "b");
  area().clearSearch();
  QTest::qWait(kSearchDebounceMs * 2);
  ASSERT_TRUE(test::drainEvents());
  EXPECT_EQ(query(), "") << "clearing cancels the pending commit";
  EXPECT_FALSE(area().isCommitPending());
}

TEST_F(SearchAreaTest, PillsLeaveFreeTextAndClearingEmptiesEverything) {
  withVocabulary({"ai"});
  searchQueryProvider(*container).set("ai notes");
  // The query "ai notes" is split by the vocabulary: "ai" becomes a pill, shown in capitals, and
  // "notes" goes to the field. The query itself keeps the lower case.
  ASSERT_EQ(area().pills().size(), 1);
  EXPECT_EQ(area().pills().first()->text(), "AI");
  EXPECT_EQ(area().field()->text(), "notes") << "the field shows the free words only";
  // Clicking a pill takes its word out of the query and leaves the free text. The pill list is
  // read afresh afterwards, because the clicked pill is gone from it.
  area().pills().first()->click();
  EXPECT_EQ(query(), "notes");
  EXPECT_TRUE(area().pills().isEmpty());

  searchQueryProvider(*container).set("ai notes");
  area().clearSearch();
  EXPECT_EQ(query(), "");
}

// A pill left by a word of the map stays while the user types beside it, and
// goes with everything else when the field is emptied by select-all and
// Backspace, so the next search is the typed word alone.
TEST_F(SearchAreaTest, EmptyingTheFieldEmptiesTheSearchPillsIncluded) {
  withVocabulary({"tram"});
  area().activateWindow();
  // The tests that depend on focus first wait for an active window, as Qt gives a widget keyboard
  // focus only inside one.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&area()));
  searchQueryProvider(*container).set("tram");
  ASSERT_EQ(area().pills().size(), 1);
  area().field()->setFocus();
  QTest::keyClicks(area().field(), "lisbon");
  // A commit joins the pill words with the field's words, so the field holds "lisbon" while the
  // query becomes "tram lisbon".
  ASSERT_TRUE(eventually([&] { return query() == "tram lisbon"; }, 2000)) << query().toStdString();

  QTest::keyClick(area().field(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(area().field(), Qt::Key_Backspace);
  EXPECT_TRUE(eventually([&] { return query().isEmpty(); }, 2000)) << query().toStdString();
  EXPECT_TRUE(eventually([&] { return area().pills().isEmpty(); }));
  QTest::keyClicks(area().field(), "porto");
  // A keyword that had survived the emptying would show here as "tram porto".
  EXPECT_TRUE(eventually([&] { return query() == "porto"; }, 2000)) << query().toStdString();
  EXPECT_TRUE(area().pills().isEmpty());
}

TEST_F(SearchAreaTest, TypingKeepsKeywordsAndSuggestionReplacesTheText) {
  withVocabulary({"ai"});
  addClips({{"1", "x", QString("Apple")}, {"2", "x", QString("ap"), 60}});
  searchQueryProvider(*container).set("ai");
  area().field()->setFocus();
  QTest::keyClicks(area().field(), "ap");
  EXPECT_TRUE(eventually([&] { return query() == "ai ap"; }, 2000));
  EXPECT_TRUE(eventually([&] { return area().suggestions().size() == 2; }));
  // Chips show their text in capitals, as pills do, but choosing one puts the word into the query
  // as written: "Apple" below, not "APPLE".
  EXPECT_EQ(area().suggestions().first()->text(), "AP");
  QTest::keyClick(area().field(), Qt::Key_P);  // a pending commit the chip replaces
  // The field now reads "app" with its commit still pending. The choice replaces only the free
  // text, keeps the keyword "ai", takes effect at once and drops the pending commit, which would
  // otherwise turn the query into "ai app".
  area().chooseSuggestion("Apple");
  EXPECT_EQ(query(), "ai Apple");
  EXPECT_EQ(area().field()->text(), "Apple");
  EXPECT_FALSE(area().isCommitPending());
}

TEST_F(SearchAreaTest, FieldInUseIsNotOverwritten) {
  area().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&area()));
  area().field()->setFocus();
  ASSERT_TRUE(area().field()->hasFocus());
  area().clearSearch();
  // Focus is requested again after clearing, so that the typing starts in a field in use whatever
  // clearing did to the focus.
  area().field()->setFocus();
  QTest::keyClicks(area().field(), "draft");
  // The typed text becomes the search first (a commit still on its way when
  // the field is let go would land after the search set below).
  ASSERT_TRUE(eventually([&] { return !area().isCommitPending(); }));
  // The query changes at once, but a focused field keeps "draft" so that the user's text is not
  // replaced under the cursor. It catches up only when the focus leaves.
  searchQueryProvider(*container).set("elsewhere");
  EXPECT_EQ(area().field()->text(), "draft");
  area().field()->clearFocus();
  EXPECT_TRUE(eventually([&] { return area().field()->text() == "elsewhere"; }))
      << "once let go, the field shows the search as it stands";
}

// Letting the field go keeps what the user typed; a search set elsewhere
// shows its free words as they were written, keywords as pills.
TEST_F(SearchAreaTest, TheFieldKeepsTheTypedCaseWhenLetGo) {
  area().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&area()));
  area().field()->setFocus();
  QTest::keyClicks(area().field(), "Lisbon Tram");
  ASSERT_TRUE(eventually([&] { return query() == "Lisbon Tram"; }, 2000));
  area().field()->clearFocus();
  ASSERT_TRUE(test::drainEvents());
  EXPECT_EQ(area().field()->text(), "Lisbon Tram");

  // Free words are joined again with single spaces, so the double space does not survive, while
  // the capitals do.
  searchQueryProvider(*container).set("Porto  Metro");
  EXPECT_TRUE(eventually([&] { return area().field()->text() == "Porto Metro"; }));

  withVocabulary({"tram"});
  // Keywords match whatever their case: "Tram" meets "tram" in the vocabulary and becomes a pill,
  // leaving "Lisbon" in the field.
  searchQueryProvider(*container).set("Lisbon Tram");
  EXPECT_TRUE(eventually([&] { return area().field()->text() == "Lisbon"; })) << area().field()->text().toStdString();
  ASSERT_EQ(area().pills().size(), 1);
  EXPECT_EQ(area().pills().first()->text(), "TRAM");
  // The comma does not hide the first keyword, both occurrences of "tram" go, and the two free
  // words keep their capitals and accents with one space between them.
  EXPECT_EQ(historyFreeTextAsTyped("tram, Über  Café tram", {"tram"}), "Über Café");
}

TEST_F(SearchAreaTest, TheCountHasItsRoomAtTheDefaultPaneWidth) {
  addNumberedClips(5);
  area().resize(300, 200);
  EXPECT_TRUE(eventually([&] { return area().countLabel()->fullText() == "5 items found"; }));
  // The resize is laid out through events. Only text() depends on the width; fullText() holds the
  // whole count even when the label is cut, so the earlier wait says nothing about the room.
  QCoreApplication::processEvents();
  EXPECT_EQ(area().countLabel()->text(), "5 items found") << "not cut at 300 pixels";
  EXPECT_EQ(area().listToggle()->size(), QSize(24, 22));
  EXPECT_EQ(area().gridToggle()->size(), QSize(24, 22));
  // Only a truly narrow pane cuts it.
  area().resize(150, 200);
  QCoreApplication::processEvents();
  EXPECT_TRUE(area().countLabel()->text().endsWith(QChar(0x2026)));
}

TEST_F(SearchAreaTest, SortMenuAndArrangementToggle) {
  // Relevance is stored although there is no query, so the button and the checked entry must show
  // the effective option, newest, and the menu must not offer best match.
  historySortOptionProvider(*container).setState(HistorySortOption::relevance);
  EXPECT_EQ(area().sortButton()->text(), "Newest first");
  // The caller owns the menu, which is why it is deleted below after its actions have been used.
  QMenu* menu = area().buildSortMenu();
  QStringList labels;
  QString checked;
  for (QAction* a : menu->actions()) {
    labels << a->text();
    if (a->isChecked()) checked = a->text();
  }
  EXPECT_FALSE(labels.contains("Best match"));
  EXPECT_EQ(checked, "Newest first");
  menu->actions().at(1)->trigger();
  EXPECT_EQ(historySortOptionProvider(*container).state(), HistorySortOption::oldest);
  EXPECT_EQ(area().sortButton()->text(), "Oldest first");
  delete menu;

  area().gridToggle()->click();
  EXPECT_EQ(historyLayoutProvider(*container).state(), HistoryLayoutMode::grid);
  // Both buttons are checked, since a toggle that set one without releasing the other would mark
  // two arrangements as current.
  EXPECT_TRUE(area().gridToggle()->property("active").toBool());
  EXPECT_FALSE(area().listToggle()->property("active").toBool());
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

TEST(ElidedLabelTest, CutsWithAnEllipsisAndKeepsTheWholeText) {
  ElidedLabel label;
  label.show();
  label.setFullText(QStringLiteral("120 items found"));
  // The width is measured in the label's own font, so the whole text cannot fit whichever font the
  // platform supplies. Widening to 400 then brings the text back, which works only because the
  // label keeps the full string beside the cut one.
  label.resize(label.fontMetrics().horizontalAdvance(QStringLiteral("120 it")), 20);
  EXPECT_TRUE(label.text().endsWith(QStringLiteral("…")));
  EXPECT_EQ(label.fullText(), QStringLiteral("120 items found"));
  label.resize(400, 20);
  EXPECT_EQ(label.text(), QStringLiteral("120 items found"));
}

}  // namespace
}  // namespace korvel
