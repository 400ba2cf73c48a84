// The library pane on its own: its two forms, the sections' flags, counts
// and notes, the sort menus, the item cards with their badges, buttons,
// detail dialog and drag, the ticker and the search fields.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "core/widgets/clamped_text.h"
#include "core/widgets/toolbar_menu.h"
#include "features/brief_studio/presentation/widgets/brief_drag_data.h"
#include "features/brief_studio/presentation/widgets/library_asset_card.h"
#include "features/brief_studio/presentation/widgets/library_pane.h"
#include "features/brief_studio/presentation/widgets/looping_ticker_text.h"
#include "support/app_test_environment.h"

namespace korvel::test {
namespace {

// Drives the library pane with plain data and callbacks, without a repository behind it. A test
// changes `data`, hands it over with setData and reads the widgets, while user actions come back
// through callbacks that only record them. Nothing feeds a recorded action back into the pane, so
// a chosen sort or an added item changes the display only when the test sets new data. Sections
// start collapsed and have cards only while open, so tests that need cards open the section first.
BriefLibraryAsset asset(const QString& key, const QString& title, const QString& contentType = QStringLiteral("text")) {
  BriefLibraryAsset a;
  a.key = key;
  // The key's prefix picks the section: "clip:1" belongs to Clips, and a key with another start,
  // such as "research:1:...", to Research.
  a.section = key.startsWith("clip:") ? QStringLiteral("Clips") : QStringLiteral("Research");
  a.title = title;
  a.content = title + QStringLiteral(" in full.\nSecond line.");
  a.preview = title + QStringLiteral(" preview");
  a.icon = QStringLiteral("text");
  a.metadata = OrderedJson{{"contentType", contentType.toStdString()}};
  return a;
}

class LibraryPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every callback writes into a list of the fixture, so a test can check both the values and
    // how often they were reported.
    LibraryPaneCallbacks callbacks;
    callbacks.setClipQuery = [this](const QString& q) { clipQueries << q; };
    callbacks.setResearchQuery = [this](const QString& q) { researchQueries << q; };
    callbacks.setClipSort = [this](HistorySortOption o) { clipSorts.push_back(o); };
    callbacks.setResearchSort = [this](BriefResearchSortOption o) { researchSorts.push_back(o); };
    callbacks.add = [this](const BriefLibraryAsset& a) { added << a.key; };
    window.resize(900, 700);
    // The window is the pane's parent and deletes it, so the fixture keeps only a plain pointer.
    pane = new LibraryPane(callbacks, &window);
    // One pixel below the limit of 600, so tests begin in the stacked form unless they set another
    // width.
    pane->setGeometry(0, 0, 599, 700);
    window.show();
    data.clips = LibraryItems::data({asset("clip:1", "Budget"), asset("clip:2", "Roadmap")});
    data.research = LibraryItems::data({asset("research:1:https://a.org", "Solar farms")});
    pane->setData(data);
  }
  QStringList labels(ToolbarMenu* menu) {
    QStringList out;
    for (ToolbarMenuRow* row : menu->rows()) out << row->text();
    return out;
  }
  // Gives the text of the first row with a check mark, or an empty string if no row has one.
  QString checked(ToolbarMenu* menu) {
    for (ToolbarMenuRow* row : menu->rows())
      if (row->hasCheckMark()) return row->text();
    return {};
  }

  QWidget window;
  LibraryPane* pane = nullptr;
  LibraryPaneData data;
  QStringList clipQueries;
  QStringList researchQueries;
  std::vector<HistorySortOption> clipSorts;
  std::vector<BriefResearchSortOption> researchSorts;
  QStringList added;
};

TEST_F(LibraryPaneTest, Below600PixelsItStacksFrom600ItStandsSideBySide) {
  // 599 and 600 sit on either side of the limit. The order makes the same pane change form at each
  // step, from narrow to wide, back and to wide again, so both directions are tried.
  for (int width : {599, 600, 340, 1000}) {
    pane->setGeometry(0, 0, width, 700);
    // Lets the pending layout work finish before positions are read.
    QCoreApplication::processEvents();
    const bool narrow = width < 600;
    EXPECT_EQ(pane->isNarrow(), narrow) << width;
    // The positions are mapped to the pane because y values can be compared only in one common
    // coordinate system. Equal tops mean side by side; different tops mean stacked.
    const QPoint clips = pane->clipsBox()->mapTo(pane, QPoint(0, 0));
    const QPoint research = pane->researchBox()->mapTo(pane, QPoint(0, 0));
    EXPECT_EQ(clips.y() == research.y(), !narrow) << width;
    EXPECT_EQ(pane->clipsSection()->fillsColumn(), !narrow) << width;
    const QPoint clipSection = pane->clipsSection()->mapTo(pane, QPoint(0, 0));
    const QPoint researchSection = pane->researchSection()->mapTo(pane, QPoint(0, 0));
    EXPECT_EQ(clipSection.y() == researchSection.y(), !narrow) << width;
  }
}

TEST_F(LibraryPaneTest, SectionsStartCollapsedAndOpenByTheirOwnSearchBoxOrHeader) {
  for (LibrarySection* section : {pane->clipsSection(), pane->researchSection()}) {
    EXPECT_FALSE(section->isExpanded());
    EXPECT_EQ(section->noteText(), "Section collapsed. Click the header or press Enter on its arrow to expand.");
    // The clips are already in the data here, but a collapsed section makes no cards for them.
    EXPECT_TRUE(section->cards().isEmpty());
  }
  // Return or Down in a search box opens the section that belongs to it and leaves the other one
  // as it is.
  QTest::keyClick(pane->clipsBox()->field(), Qt::Key_Return);
  EXPECT_TRUE(pane->clipsSection()->isExpanded());
  EXPECT_FALSE(pane->researchSection()->isExpanded());
  EXPECT_EQ(pane->clipsSection()->cards().size(), 2);
  QTest::keyClick(pane->researchBox()->field(), Qt::Key_Down);
  EXPECT_TRUE(pane->researchSection()->isExpanded());
  // The flags survive a switch of form; a tap on the header closes.
  pane->setGeometry(0, 0, 800, 700);
  QCoreApplication::processEvents();
  EXPECT_TRUE(pane->clipsSection()->isExpanded());
  QTest::mouseClick(pane->clipsSection()->header(), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_FALSE(pane->clipsSection()->isExpanded());
  // Closing takes the cards away again, so pointers to them must not be kept across a toggle.
  EXPECT_TRUE(pane->clipsSection()->cards().isEmpty());
}

// The trimmed query decides between the "Latest" and "Results" titles: " ada " counts as a search,
// three blanks do not. The count is shown only for a loaded list, where even 0 appears; loading
// and failure hide it.
TEST_F(LibraryPaneTest, TitlesCountsAndNotesFollowTheListAndTheSearch) {
  struct Case {
    LibraryItems clips;
    QString query;
    QString title;
    QString count;  // "" when hidden
    QString note;
  };
  const std::vector<Case> cases{
      {LibraryItems::data({}), "", "Latest Clips", "0", "No clips captured yet."},
      {LibraryItems::data({}), " ada ", "Clipboard Results", "0", "No clipboard items matched your search."},
      {LibraryItems::data({}), "   ", "Latest Clips", "0", "No clips captured yet."},
      {LibraryItems::loading(), "", "Latest Clips", "", ""},
      {LibraryItems::failure(nullptr, "locked"), "", "Latest Clips", "", "Unable to load assets: locked"},
      {LibraryItems::data({asset("clip:1", "Budget")}), "", "Latest Clips", "1", ""},
  };
  // Opened once before the loop, because a collapsed section shows its own note instead of those
  // in the table. New data leaves it open.
  pane->clipsSection()->toggle();
  for (const Case& c : cases) {
    data.clips = c.clips;
    data.clipQuery = c.query;
    pane->setData(data);
    LibrarySection* section = pane->clipsSection();
    EXPECT_EQ(section->titleText(), c.title) << c.title.toStdString();
    // A hidden pill is read as an empty string, which matches the empty count in the table.
    // isVisibleTo asks about the pill within its section, whatever the state of the window around
    // it.
    EXPECT_EQ(section->countPill()->isVisibleTo(section) ? section->countPill()->text() : QString(), c.count);
    EXPECT_EQ(section->noteText(), c.note) << c.note.toStdString();
  }
  EXPECT_EQ(pane->researchSection()->titleText(), "Latest Research");
  data.researchQuery = "farm";
  data.research = LibraryItems::data({});
  pane->setData(data);
  // The section is opened only after the data was set, so here the note has to come from data that
  // arrived while it was collapsed.
  pane->researchSection()->toggle();
  EXPECT_EQ(pane->researchSection()->titleText(), "Research Results");
  EXPECT_EQ(pane->researchSection()->noteText(), "No research items matched your search.");
}

TEST_F(LibraryPaneTest, TheClipSortOffersBestMatchOnlyWithASearch) {
  // The stored sort is "Best match", which has no meaning without a search. The menu then leaves
  // that entry out and checks "Newest first" instead.
  data.clipSort = HistorySortOption::relevance;
  pane->setData(data);
  ToolbarMenu* menu = pane->clipSortButton()->openMenu();
  EXPECT_EQ(menu->rows().size(), 8);
  EXPECT_EQ(labels(menu).first(), "Newest first");
  EXPECT_EQ(checked(menu), "Newest first");
  EXPECT_EQ(pane->clipSortButton()->iconKey(), "arrow_down_circle");
  EXPECT_EQ(pane->clipSortButton()->toolTip(), "Sort clips");
  EXPECT_EQ(menu->rows().first()->sizeHint().height(), 48);
  // Index 2 is "Title A-Z", after the newest and oldest entries.
  menu->rows().at(2)->click();
  ASSERT_EQ(clipSorts.size(), 1u);
  EXPECT_EQ(clipSorts[0], HistorySortOption::titleAsc);

  // The click above was only recorded, so the data still holds the relevance sort. With a search
  // text it takes effect, and the menu grows from eight entries to nine.
  data.clipQuery = "budget";
  pane->setData(data);
  // Opened again after the new data, since the list of entries depends on the query.
  menu = pane->clipSortButton()->openMenu();
  EXPECT_EQ(labels(menu), (QStringList{"Best match", "Newest first", "Oldest first", "Title A-Z", "Title Z-A",
                                       "Source A-Z", "Source Z-A", "Type A-Z", "Type Z-A"}));
  EXPECT_EQ(checked(menu), "Best match");
  EXPECT_EQ(pane->clipSortButton()->iconKey(), "auto_awesome");
  menu->close();

  data.researchSort = BriefResearchSortOption::typeDesc;
  pane->setData(data);
  menu = pane->researchSortButton()->openMenu();
  // The research menu has no "Best match", so its eight entries do not depend on a search.
  EXPECT_EQ(labels(menu), (QStringList{"Newest first", "Oldest first", "Title A-Z", "Title Z-A", "Source A-Z",
                                       "Source Z-A", "Type A-Z", "Type Z-A"}));
  EXPECT_EQ(checked(menu), "Type Z-A");
  EXPECT_EQ(pane->researchSortButton()->iconKey(), "text_rotation_none");
}

TEST_F(LibraryPaneTest, AnItemInTheBriefIsMarkedAndCannotBeAddedAgain) {
  // `keys` lists the items the brief already holds; here the first card matches and the second
  // does not.
  data.keys = {QStringLiteral("clip:1")};
  pane->setData(data);
  pane->clipsSection()->toggle();
  const QList<LibraryAssetCard*> cards = pane->clipsSection()->cards();
  ASSERT_EQ(cards.size(), 2);
  LibraryAssetCard* held = cards[0];
  LibraryAssetCard* free = cards[1];

  QStringList badges;
  for (AssetMetaIcon* badge : held->shell()->badges()) badges << badge->toolTip();
  // The third badge exists only for an item in the brief; the free card has the first two kinds
  // alone.
  EXPECT_EQ(badges, (QStringList{"text", "Clips", "Already in this brief"}));
  EXPECT_EQ(held->shell()->badges().last()->iconKey(), "check_circle");
  EXPECT_EQ(free->shell()->badges().size(), 2);
  EXPECT_FALSE(held->shell()->addButton()->isEnabled());
  EXPECT_EQ(held->shell()->addButton()->toolTip(), "Already added");
  // Clicking a disabled button does nothing, so no callback may arrive.
  held->shell()->addButton()->click();
  EXPECT_TRUE(added.isEmpty());

  // The caller owns the drag data. For an item already in the brief it carries no asset key, so
  // dragging gives no second way to add it.
  std::unique_ptr<QMimeData> heldDrag(held->dragData());
  EXPECT_FALSE(briefAssetKey(heldDrag.get()).has_value());
  std::unique_ptr<QMimeData> freeDrag(free->dragData());
  EXPECT_EQ(briefAssetKey(freeDrag.get()), std::optional<QString>("clip:2"));
  // The pixmap's width counts device pixels; dividing by the pixel ratio gives the logical width
  // that the limit is stated in. The extra 20 leaves room around the face.
  EXPECT_LE(free->dragPixmap().width() / free->dragPixmap().devicePixelRatio(), LibraryAssetCard::kDragFaceMaxWidth + 20);

  std::unique_ptr<QDialog> heldDetail(held->makeDetailDialog());
  auto* heldAdd = heldDetail->findChild<QPushButton*>("detailAddButton");
  EXPECT_EQ(heldAdd->text(), "Added");
  EXPECT_FALSE(heldAdd->isEnabled());
  EXPECT_TRUE(heldDetail->findChild<QLabel*>("alreadyAddedChip"));

  free->shell()->addButton()->click();
  EXPECT_EQ(added, QStringList{"clip:2"});
  // The free card can still be added after the click above, because the callback does not change
  // the data. That is why the same key is recorded twice below.
  QDialog* freeDetail = free->makeDetailDialog();
  EXPECT_FALSE(freeDetail->findChild<QLabel*>("alreadyAddedChip"));
  EXPECT_FALSE(freeDetail->findChild<QPushButton*>("detailRevealButton")) << "only a secret waits for Reveal";
  EXPECT_LE(freeDetail->width(), 820);
  // Shown first, so that being invisible after the click proves that adding closed the dialog.
  freeDetail->show();
  freeDetail->findChild<QPushButton*>("detailAddButton")->click();
  EXPECT_EQ(added, (QStringList{"clip:2", "clip:2"}));
  EXPECT_FALSE(freeDetail->isVisible());
  // The dialog still exists after it closes, and the caller has to delete it.
  delete freeDetail;
}

// "+" pressed from the keyboard: the card's button turns into "Already
// added", and the keyboard stays on the card (its next button) rather than
// jumping to whatever control follows in the window.
TEST_F(LibraryPaneTest, AddingFromTheKeyboardKeepsTheFocusOnTheCard) {
  pane->clipsSection()->toggle();
  window.activateWindow();
  // Keyboard focus is given only within an active window, so the test has to wait for it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  LibraryAssetCard* card = pane->clipsSection()->cards().at(1);
  QAbstractButton* add = card->shell()->addButton();
  add->setFocus(Qt::TabFocusReason);
  QTest::keyClick(add, Qt::Key_Space);
  ASSERT_EQ(added, QStringList{"clip:2"});
  // Does what the application would do after an add: the item comes back as part of the brief,
  // which disables the focused button.
  data.keys = {QStringLiteral("clip:2")};
  pane->setData(data);
  // The card must be the same object as before. A rebuilt card would have taken the focused button
  // with it, and the pointers used below would dangle.
  ASSERT_EQ(pane->clipsSection()->cards().at(1), card);
  EXPECT_FALSE(add->isEnabled());
  // A disabled button cannot keep the focus, so the card has to hand it on to its preview button.
  EXPECT_EQ(QApplication::focusWidget(), card->shell()->previewButton());
}

// An item from a sensitive clip opens to its kind, not its text; its detail
// shows the text only after the user asks.
TEST_F(LibraryPaneTest, ASensitiveItemKeepsItsTextBackUntilRevealed) {
  BriefLibraryAsset secret = asset("clip:9", "Password \u00B7 DB_PAS\u2026");
  secret.content = QStringLiteral("DB_PASSWORD=Tr4mSecret");
  // This flag in the metadata is what makes the card hold its text back; the other fields are
  // those of an ordinary item.
  secret.metadata["sensitive"] = true;
  data.clips = LibraryItems::data({secret});
  pane->setData(data);
  pane->clipsSection()->toggle();
  LibraryAssetCard* card = pane->clipsSection()->cards().at(0);
  card->shell()->previewButton()->click();
  QCoreApplication::processEvents();
  // Opening the preview gives the kind and a hint where an ordinary item shows its content.
  EXPECT_EQ(card->shell()->contentText()->text(),
            "Password held back. Added to a brief, it stays masked until revealed.");

  std::unique_ptr<QDialog> detail(card->makeDetailDialog());
  auto* text = detail->findChild<QPlainTextEdit*>("detailContent");
  ASSERT_TRUE(text);
  EXPECT_FALSE(text->toPlainText().contains("Tr4mSecret"));
  auto* reveal = detail->findChild<QPushButton*>("detailRevealButton");
  ASSERT_TRUE(reveal);
  // Revealing fills the same text field rather than opening another one, so the pointer found
  // before stays in use.
  reveal->click();
  EXPECT_EQ(text->toPlainText(), "DB_PASSWORD=Tr4mSecret");
}

TEST_F(LibraryPaneTest, APreviewOpensByItsTitleAndOnlyATitleTooLongGlides) {
  // "Budget" fits its line, while the other title runs to 136 characters, so the two cards cover
  // both cases at the same width.
  data.clips = LibraryItems::data({asset("clip:1", "Budget"),
                                   asset("clip:2", QStringLiteral("A very long title that cannot fit ").repeated(4))});
  pane->setData(data);
  pane->clipsSection()->toggle();
  LibraryAssetCard* shortCard = pane->clipsSection()->cards()[0];
  LibraryAssetCard* longCard = pane->clipsSection()->cards()[1];
  QCoreApplication::processEvents();
  QWidget* title = shortCard->shell()->titleArea();
  // The click is sent to the card at a point over its title, so the card itself has to take a
  // click there as a wish to open the preview.
  QTest::mouseClick(shortCard, Qt::LeftButton, {}, title->mapTo(shortCard, QPoint(5, 5)));
  EXPECT_TRUE(shortCard->isExpanded());
  EXPECT_TRUE(shortCard->shell()->contentText()->isVisibleTo(shortCard));
  EXPECT_EQ(shortCard->shell()->previewButton()->toolTip(), "Collapse preview");
  // An open card gives the preview text three lines, a closed one two, as the end of the test
  // shows.
  EXPECT_EQ(shortCard->shell()->previewText()->maxLines(), 3);
  QCoreApplication::processEvents();
  EXPECT_FALSE(shortCard->shell()->ticker()->isScrolling());
  EXPECT_FALSE(shortCard->shell()->ticker()->isMoving());  // a title that fits costs no frames

  longCard->shell()->previewButton()->click();
  QCoreApplication::processEvents();
  LoopingTickerText* ticker = longCard->shell()->ticker();
  ASSERT_TRUE(ticker->isScrolling());
  EXPECT_TRUE(ticker->isMoving());
  // The shift grows with time, so the test polls for a larger value instead of expecting a fixed
  // distance.
  const double before = ticker->shift();
  EXPECT_TRUE(waitUntil([&] { return ticker->shift() > before; }));
  longCard->shell()->previewButton()->click();
  EXPECT_FALSE(longCard->isExpanded());
  EXPECT_EQ(longCard->shell()->previewText()->maxLines(), 2);
}

TEST_F(LibraryPaneTest, SearchFieldsReportEveryEditAndTheClearButtonEmptiesThem) {
  LibrarySearchField* field = pane->clipsBox()->field();
  EXPECT_EQ(field->placeholderText(), "Search history");
  EXPECT_EQ(pane->researchBox()->field()->placeholderText(), "Search research");
  EXPECT_FALSE(field->isClearShown());
  QTest::keyClicks(field, "ab");
  // Each keystroke reports the whole text so far, not just the new letter.
  EXPECT_EQ(clipQueries, (QStringList{"a", "ab"}));
  EXPECT_TRUE(field->isClearShown());
  field->clearSearch();
  EXPECT_EQ(field->text(), "");
  // Clearing is reported like any other edit, as an empty query, and makes the third entry in the
  // list.
  EXPECT_EQ(clipQueries.last(), "");
  EXPECT_FALSE(field->isClearShown());
  // A search set elsewhere is taken, the cursor at its end.
  data.clipQuery = "from outside";
  pane->setData(data);
  EXPECT_EQ(field->text(), "from outside");
  EXPECT_EQ(field->cursorPosition(), 12);
  // Still three: a text that comes in with the data is not reported back, or the pane would answer
  // each update with a query of its own.
  EXPECT_EQ(clipQueries.size(), 3);
}

}  // namespace
}  // namespace korvel::test
