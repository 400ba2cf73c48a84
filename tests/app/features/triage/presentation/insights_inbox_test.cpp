// The insights inbox: its rows, search texts and ages, the tab and selection
// rules, the search area's counts and debounce, the list's stand-ins, and a
// selection reaching the review screen.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "core/widgets/elided_label.h"
#include "features/triage/presentation/views/triage_screen.h"
#include "features/triage/presentation/widgets/inbox/insight_inbox_entries.h"
#include "features/triage/presentation/widgets/inbox/insights_inbox_list.h"
#include "features/triage/presentation/widgets/inbox/insights_inbox_search_area.h"
#include "review_fixture.h"

namespace korvel::test {
namespace {

// Noon in a leap year: the date 40 days back, in the table below, crosses 29 February.
const QDateTime kNow(QDate(2024, 3, 21), QTime(12, 0, 0));

QStringList titles(const std::vector<InsightInboxEntry>& entries) {
  QStringList out;
  for (const InsightInboxEntry& e : entries) out << e.title;
  return out;
}

TEST(InsightInboxEntriesTest, AgesShortenByWholeUnits) {
  struct Case {
    qint64 secondsAgo;
    const char* text;
  };
  // Units are cut, not rounded: 59 minutes 59 seconds is still 59m, and 6 days 23 hours is 6d.
  // From seven days on the age becomes a month and day without leading zeros: 21 March less 7 days
  // is 3/14, less 40 days 2/10.
  for (const Case& c : std::initializer_list<Case>{
           {59, "now"},
           {-300, "now"},  // a time in the future
           {61, "1m"},
           {59 * 60 + 59, "59m"},
           {61 * 60, "1h"},
           {23 * 3600 + 59 * 60, "23h"},
           {6 * 86'400 + 23 * 3600, "6d"},
           {7 * 86'400, "3/14"},
           {40 * 86'400, "2/10"},
       })
    EXPECT_EQ(formatInsightRelative(kNow.addSecs(-c.secondsAgo), kNow), c.text) << c.secondsAgo;
}

TEST(InsightInboxEntriesTest, RowsOfNudgesAndThemes) {
  Nudge plain = makeNudge("n1", "Rust", "tag_pulse");
  plain.message = "Rust is busy";
  plain.createdAt = kNow.addSecs(-3 * 3600);
  Nudge summary = makeNudge("n2", "Go", "summarizer");
  // When a nudge has a summary, the summary's first two texts take the place of its label and
  // message in the row.
  summary.summaryBody = NudgeSummaryBody{"Go routines", "Channels everywhere", {}, {}, {}};
  TriageResult result;
  // Zig has six keywords and Lua has none, to show both forms of a theme's subtitle: the first
  // five keywords, or the number of clips where there are no keywords.
  result.atoms = {makeAtom("Zig", 2, {"comptime", "allocators", "build", "c", "interop", "wasm"}), makeAtom("Lua", 3)};

  const InsightInboxBuckets b = insightInboxBuckets({plain, summary}, AsyncValue<TriageResult>::data(result), "", kNow);
  ASSERT_EQ(b.nudgeEntries.size(), 2u);
  EXPECT_EQ(b.nudgeEntries[0].title, "Rust");
  EXPECT_EQ(b.nudgeEntries[0].subtitle, "Rust is busy");
  EXPECT_EQ(b.nudgeEntries[0].trailing, "3h");
  // A nudge is selected by its id, while a theme is selected by its label. The type keeps the two
  // apart.
  EXPECT_EQ(b.nudgeEntries[0].selection, (InsightInboxSelection{InsightInboxItemType::suggestion, "n1"}));
  EXPECT_FALSE(b.nudgeEntries[0].atom.has_value());
  EXPECT_EQ(b.nudgeEntries[1].title, "Go routines");
  EXPECT_EQ(b.nudgeEntries[1].subtitle, "Channels everywhere");
  ASSERT_EQ(b.atomEntries.size(), 2u);
  EXPECT_EQ(b.atomEntries[0].subtitle, "comptime, allocators, build, c, interop");
  EXPECT_EQ(b.atomEntries[0].trailing, "2");
  EXPECT_EQ(b.atomEntries[0].atom, result.atoms[0]);
  EXPECT_EQ(b.atomEntries[1].subtitle, "3 connected clips");

  // No themes while the result loads or has failed; the nudges stay.
  const auto loading = insightInboxBuckets({plain}, AsyncValue<TriageResult>::loading(), "", kNow);
  // A loading result counts as having no themes and not as an error, so callers can pass the state
  // on in whatever condition it is.
  EXPECT_TRUE(loading.atomEntries.empty());
  EXPECT_EQ(loading.nudgeEntries.size(), 1u);
}

TEST(InsightInboxEntriesTest, SearchMatchesJoinedTextsCaseInsensitively) {
  ThematicAtom zig = makeAtom("Zig", 0, {"Comptime"});
  ClipEvent clip = makeClip("z1", "Allocator notes", "filePath");
  clip.tag = QString("#Systems");
  zig.clips.push_back(clip);
  Nudge nudge = makeNudge("pulse-1", "Zig", "tag_pulse");
  nudge.kind = NudgeKind::synthesis;
  nudge.message = "Momentum Rising";
  // The theme is copied here and into the result below, so its clip has to be added before. This
  // copy is how a clip's text can find the nudge.
  nudge.atom = zig;
  TriageResult result;
  result.atoms = {zig, makeAtom("Lua")};
  const auto data = AsyncValue<TriageResult>::data(result);

  struct Case {
    const char* query;
    QStringList themes;
    QStringList nudges;
  };
  // A query is trimmed and lowercased, then looked for as one piece of text. "g comp" is found
  // because "Zig" and "Comptime" are joined with a space between them.
  for (const Case& c : std::initializer_list<Case>{
           {"", {"Zig", "Lua"}, {"Zig"}},
           {"   ", {"Zig", "Lua"}, {"Zig"}},         // blanks filter nothing
           {"  ALLOCATOR ", {"Zig"}, {"Zig"}},      // a clip's payload, trimmed and case-blind
           {"#systems", {"Zig"}, {}},               // tags find themes only
           {"filepath", {"Zig"}, {}},               // so do content types
           {"g comp", {"Zig"}, {}},                 // across a theme's label and its first keyword
           {"tag_pulse", {}, {"Zig"}},              // routine type
           {"synthesis", {}, {"Zig"}},              // kind name
           {"momentum rising", {}, {"Zig"}},        // message
           {"nothing like it", {}, {}},
       }) {
    // One call filters both lists, whichever tab is open; that is how each tab can show its own
    // count.
    const InsightInboxBuckets b = insightInboxBuckets({nudge}, data, c.query, kNow);
    EXPECT_EQ(titles(b.atomEntries), c.themes) << c.query;
    EXPECT_EQ(titles(b.nudgeEntries), c.nudges) << c.query;
  }
}

class InboxTest : public ReviewFixture {
 protected:
  // Themes and nudges share no title, so a title alone tells which kind of row was found. The data
  // is in place before a test builds the widgets.
  InboxTest() {
    TriageResult result;
    result.atoms = {makeAtom("Rust", 2, {"async"}), makeAtom("Go", 1, {"channels"})};
    deliver(result);
    add({nudge("n1", "Zig", "tag_pulse"), nudge("n2", "Lua", "pivot")});
  }
  // The page owns both widgets. The pointers kept in the fixture are only for access and do not
  // delete anything.
  void showInbox() {
    auto* page = new QWidget;
    auto* box = new QVBoxLayout(page);
    area = new InsightsInboxSearchArea(container, page);
    inbox = new InsightsInboxList(container, page);
    box->addWidget(area);
    box->addWidget(inbox, 1);
    put(page);
  }
  // Null when the open tab and the search do not list such a row. Look a row up again after each
  // change instead of keeping the pointer, since the list follows the state.
  InsightInboxTile* tile(const QString& title) {
    for (InsightInboxTile* t : inbox->tiles())
      if (t->entry().title == title) return t;
    return nullptr;
  }
  // A failed ASSERT leaves only this helper, not the test that called it, so the test runs on
  // after a missing row.
  void tap(const QString& title) {
    InsightInboxTile* t = tile(title);
    ASSERT_TRUE(t) << title.toStdString();
    QTest::mouseClick(t, Qt::LeftButton);
    QCoreApplication::processEvents();
  }
  std::optional<InsightInboxSelection> selected() { return selectedInsightInboxItemProvider(container).state(); }

  InsightsInboxSearchArea* area = nullptr;
  InsightsInboxList* inbox = nullptr;
};

TEST_F(InboxTest, CountsAndStatusFollowTheFilter) {
  showInbox();
  EXPECT_EQ(area->tabBar()->reviewTab()->count(), 2);
  EXPECT_EQ(area->tabBar()->nudgesTab()->count(), 2);
  EXPECT_EQ(area->countLabel()->fullText(), "2 items found");
  EXPECT_EQ(area->streamLabel()->fullText(), "Theme stream");
  EXPECT_EQ(area->field()->placeholderText(), "Search insights...");
  EXPECT_TRUE(area->tabBar()->reviewTab()->isActive());

  // The query is set from outside with the field out of focus; this test does not cover what
  // happens to a field being typed in.
  area->field()->clearFocus();
  insightInboxQueryProvider(container).setState("rust");
  // "rust" matches one theme and neither nudge. Both tabs' counts change at once, though only one
  // tab is open.
  EXPECT_EQ(area->tabBar()->reviewTab()->count(), 1);
  EXPECT_EQ(area->tabBar()->nudgesTab()->count(), 0);
  EXPECT_EQ(area->countLabel()->fullText(), "1 item found");
  EXPECT_EQ(inbox->tiles().size(), 1);
  EXPECT_EQ(area->field()->text(), "rust");  // a search set elsewhere reaches the field

  QTest::mouseClick(area->tabBar()->nudgesTab(), Qt::LeftButton);
  EXPECT_EQ(insightInboxTabProvider(container).state(), InsightInboxTab::nudges);
  // This text counts the open tab's rows, so it falls from 1 to 0 with the switch alone.
  EXPECT_EQ(area->countLabel()->fullText(), "0 items found");
  EXPECT_EQ(area->streamLabel()->fullText(), "Routine stream");
  EXPECT_EQ(area->field()->placeholderText(), "Search nudges...");
  EXPECT_EQ(insightInboxQueryProvider(container).state(), "rust");  // the search stays
  EXPECT_EQ(inbox->emptyTitle(), "No matching nudges");
}

TEST_F(InboxTest, TapsSelectDeselectAndClearTheOpenClip) {
  showInbox();
  // An open clip and a chosen keyword are set beforehand, so that the checks below show the tap
  // clearing them.
  selectedTriageClipProvider(container).setState(makeClip("open"));
  selectedTriageKeywordProvider(container).setState({"k"});
  tap("Rust");
  EXPECT_EQ(selected(), (InsightInboxSelection{InsightInboxItemType::atom, "Rust"}));
  // A theme is kept in two places, the inbox selection and the selected atom. The two have to be
  // set and cleared together.
  EXPECT_EQ(selectedTriageAtomProvider(container).state()->label, "Rust");
  EXPECT_FALSE(selectedTriageClipProvider(container).state().has_value());
  EXPECT_TRUE(selectedTriageKeywordProvider(container).state().isEmpty());
  EXPECT_TRUE(tile("Rust")->isSelected());
  EXPECT_FALSE(tile("Go")->isSelected());

  tap("Rust");  // a second tap deselects
  EXPECT_FALSE(selected().has_value());
  EXPECT_FALSE(selectedTriageAtomProvider(container).state().has_value());
  EXPECT_FALSE(tile("Rust")->isSelected());

  setInsightInboxTab(container, InsightInboxTab::nudges);
  tap("Zig");
  EXPECT_EQ(selected(), (InsightInboxSelection{InsightInboxItemType::suggestion, "n1"}));
  // A nudge fills only the inbox selection. A theme left in the other provider would make the two
  // disagree.
  EXPECT_FALSE(selectedTriageAtomProvider(container).state().has_value());
}

TEST_F(InboxTest, ArrowsMoveSelectionAndFocusTogetherAndTheListIsOneTabStop) {
  showInbox();
  // Collects the rows that the Tab key can reach. There should be exactly one at a time, and it
  // moves with the selection.
  const auto tabStops = [&] {
    QStringList out;
    for (InsightInboxTile* t : inbox->tiles())
      if (t->focusPolicy() & Qt::TabFocus) out << t->entry().title;
    return out;
  };
  EXPECT_EQ(tabStops(), QStringList{"Rust"}) << "with nothing selected, the first row";
  tile("Rust")->setFocus(Qt::OtherFocusReason);
  // Nothing is selected yet, so Down counts from the focused row: from "Rust" it goes to "Go".
  QTest::keyClick(tile("Rust"), Qt::Key_Down);
  EXPECT_EQ(selected(), (InsightInboxSelection{InsightInboxItemType::atom, "Go"}));
  EXPECT_TRUE(tile("Go")->isSelected());
  EXPECT_EQ(tabStops(), QStringList{"Go"});
  QTest::keyClick(tile("Go"), Qt::Key_Down);
  EXPECT_EQ(selected(), (InsightInboxSelection{InsightInboxItemType::atom, "Rust"})) << "Down on the last wraps";
  // Up on the first row wraps as well, to the last.
  QTest::keyClick(tile("Rust"), Qt::Key_Up);
  EXPECT_EQ(selected(), (InsightInboxSelection{InsightInboxItemType::atom, "Go"}));
  QTest::keyClick(tile("Go"), Qt::Key_Down, Qt::NoModifier);
  // Built by hand, because keyClick cannot mark a press as auto-repeat. If it counted, the
  // selection would go on from "Rust" to "Go".
  QKeyEvent held(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), /*autorep=*/true);
  QCoreApplication::sendEvent(tile("Rust"), &held);
  EXPECT_EQ(selected(), (InsightInboxSelection{InsightInboxItemType::atom, "Rust"})) << "a held arrow moves once";
  // "Rust" is already selected, so a tap on it deselects, just as a second click does.
  QTest::keyClick(tile("Rust"), Qt::Key_Return);
  EXPECT_FALSE(selected().has_value()) << "Enter taps the row, as a click";
}

TEST_F(InboxTest, SwitchingTabsClearsOnlyASelectionOfTheOtherKind) {
  showInbox();
  tap("Go");
  setInsightInboxTab(container, InsightInboxTab::insights);  // the same tab: kept
  EXPECT_TRUE(selected().has_value());
  setInsightInboxTab(container, InsightInboxTab::nudges);
  // A theme cannot stay selected under the nudges tab, so both the selection and the selected atom
  // are emptied.
  EXPECT_FALSE(selected().has_value());
  EXPECT_FALSE(selectedTriageAtomProvider(container).state().has_value());
  setInsightInboxTab(container, InsightInboxTab::insights);  // not restored
  EXPECT_FALSE(selected().has_value());
  EXPECT_FALSE(tile("Go")->isSelected());

  // The same rule the other way round: opening the nudges tab again keeps a nudge, and opening the
  // insights tab drops it.
  setInsightInboxTab(container, InsightInboxTab::nudges);
  tap("Lua");
  setInsightInboxTab(container, InsightInboxTab::nudges);
  EXPECT_TRUE(selected().has_value());
  setInsightInboxTab(container, InsightInboxTab::insights);
  EXPECT_FALSE(selected().has_value());
}

TEST_F(InboxTest, FastTypingSetsTheSearchOnce150MsAfterTheLastKey) {
  showInbox();
  QStringList set;
  // Records each change of the query, so the test sees how often it is set and not just its last
  // value.
  insightInboxQueryProvider(container).listen(&window, [&](const QString& q) { set << q; });
  area->field()->setFocus();
  QTest::keyClicks(area->field(), "ru");
  timers->advance(100);
  // Typing again starts the wait afresh. The next 149 ms bring the time since the first key to
  // 249, yet nothing is set until 150 ms after this last one.
  QTest::keyClicks(area->field(), "st ");
  timers->advance(149);
  EXPECT_TRUE(set.isEmpty());
  EXPECT_TRUE(area->isUpdatePending());
  timers->advance(1);
  // The blank at the end is kept in the query; the filter does the trimming, so the field and the
  // query hold the same text.
  EXPECT_EQ(set, QStringList{"rust "});  // as typed, not trimmed
  timers->advance(1000);
  EXPECT_EQ(set.size(), 1);

  // The clear button cancels what is pending and clears at once.
  QTest::keyClicks(area->field(), "x");
  // Only the empty text is recorded and "x" never is, so the waiting update was dropped and not
  // merely followed by the clearing.
  area->clearSearch();
  timers->advance(1000);
  EXPECT_EQ(set, (QStringList{"rust ", ""}));
  EXPECT_TRUE(area->field()->text().isEmpty());

  // A removed area sets nothing later.
  QTest::keyClicks(area->field(), "go");
  // Deleted while "go" is still waiting, so a timer that outlived the area would show up as a
  // third entry. Qt takes the area out of its parent, so the page does not delete it again. The
  // pointer must not be used after this.
  delete area;
  timers->advance(1000);
  EXPECT_EQ(set.size(), 2);
}

TEST_F(InboxTest, StandInsForAnEmptyList) {
  struct Case {
    InsightInboxTab tab;
    const char* query;
    const char* title;
    const char* hint;
  };
  showInbox();
  // The hints depend on the tab and on whether a search is active. Both texts are empty when rows
  // are listed, as in the last case.
  for (const Case& c : std::initializer_list<Case>{
           {InsightInboxTab::nudges, "zzz", "No matching nudges",
            "Nudges can also match routine names, messages, keywords, and source clips."},
           {InsightInboxTab::insights, "zzz", "No matching insights", "Try a theme label, keyword, or connected clip phrase."},
           {InsightInboxTab::insights, "  ", "", ""},  // blanks: the themes are listed
       }) {
    // Sets the tab directly and so passes by the selection rule of setInsightInboxTab. That makes
    // no difference here, as nothing is selected.
    insightInboxTabProvider(container).setState(c.tab);
    insightInboxQueryProvider(container).setState(c.query);
    EXPECT_EQ(inbox->emptyTitle(), c.title) << c.query;
    EXPECT_EQ(inbox->emptyHint(), c.hint) << c.query;
  }
  insightInboxQueryProvider(container).setState("");
  // With no search active, an empty list is described as having no nudges instead of no matches.
  list().clearAll();
  insightInboxTabProvider(container).setState(InsightInboxTab::nudges);
  EXPECT_EQ(inbox->emptyTitle(), "No active nudges");
  EXPECT_EQ(inbox->emptyHint(), "The routine engine will add nudges here when it finds something timely to act on.");
  // A result that arrived without themes is not a failure: the list says that there are none yet.
  deliver(TriageResult{});
  insightInboxTabProvider(container).setState(InsightInboxTab::insights);
  EXPECT_EQ(inbox->emptyTitle(), "No insights yet");
  EXPECT_EQ(inbox->emptyHint(), "Themes appear after the analytical pass groups related clips.");

  // A failed result: the empty list says so, on either tab.
  failStream("offline");
  // Both lists are empty by now, which is what lets the failure show on the nudges tab too. One
  // nudge is enough to bring the rows back.
  EXPECT_EQ(inbox->face(), InsightsInboxList::Face::failed);
  insightInboxTabProvider(container).setState(InsightInboxTab::nudges);
  EXPECT_EQ(inbox->face(), InsightsInboxList::Face::failed);
  add({nudge("n3", "Nim")});
  EXPECT_EQ(inbox->face(), InsightsInboxList::Face::entries);  // nudges do not depend on the result
}

TEST_F(InboxTest, WhileTheResultReloadsTheNudgesStayListed) {
  // The loading state is set before the widgets are built, so they have to cope with it from their
  // first reading.
  triageResultProvider(container).setState(AsyncValue<TriageResult>::loading());
  showInbox();
  EXPECT_EQ(inbox->face(), InsightsInboxList::Face::loading);  // no themes yet
  insightInboxTabProvider(container).setState(InsightInboxTab::nudges);
  EXPECT_EQ(inbox->face(), InsightsInboxList::Face::entries);
  list().clearAll();
  // With no nudges left and the result still pending, the list reports loading and does not claim
  // to be empty.
  EXPECT_EQ(inbox->face(), InsightsInboxList::Face::loading);
}

TEST_F(InboxTest, SelectingAnEntryOpensItsDetailInTheReviewScreen) {
  showInbox();
  // The screen and the inbox have no link to each other. They share the container, and the
  // selection stored there is what changes the screen's face.
  auto* screen = new TriageScreen(container, &window);
  column->addWidget(screen);
  QCoreApplication::processEvents();
  EXPECT_EQ(screen->face().kind, TriageFaceKind::hub);
  tap("Go");
  EXPECT_EQ(screen->face().kind, TriageFaceKind::themeDetail);
  EXPECT_EQ(screen->face().atom->label, "Go");
  setInsightInboxTab(container, InsightInboxTab::nudges);
  // Switching the tab dropped the theme, so the screen goes back to the face it has with nothing
  // selected.
  EXPECT_EQ(screen->face().kind, TriageFaceKind::hub);
  tap("Lua");
  EXPECT_EQ(screen->face().kind, TriageFaceKind::nudgeDetail);
  EXPECT_EQ(screen->face().nudge->id, "n2");
  // Removed here, while the container it was built on still exists.
  delete screen;
}

}  // namespace
}  // namespace korvel::test
