/*
 * Tests the navigation rail and its folder list against a real database and the shared view
 * providers. The pure helpers for ordering, names and colours come first; the fixture then builds
 * one rail on first use. Folder changes go to the database and come back to the tiles later, so
 * tests wait for the tiles with eventually(), whereas a click on a view entry is checked at once.
 * Where nothing should happen, settle() gives an unwanted write time to appear before the check.
 */
#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include "app/core/state/history_fixture.h"
#include "core/state/app_state.h"
#include "core/state/folder_state.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/create_folder_dialog.h"
#include "core/widgets/navigation_sidebar.h"
#include "core/widgets/navigation_tile.h"

namespace korvel {
namespace {

TEST(FolderOrderTest, AFolderMovesToTheListPositionItIsDroppedAt) {
  const std::vector<qint64> ids{1, 2, 3};
  struct Case {
    int from, to;
    std::vector<qint64> order;
  };
  // The target is a gap in the list as it stands before the move, so it shifts down by one once a
  // folder in front of it is taken out. Moving 0 to 3 leaves {2, 3} and inserts at 2, giving {2,
  // 3, 1}; moving 0 to 1 inserts at 0 and changes nothing. A source outside the list leaves the
  // order as it was.
  for (const Case& c : std::vector<Case>{{0, 3, {2, 3, 1}},   // first to the end
                                          {2, 0, {3, 1, 2}},   // last to the front
                                          {0, 1, {1, 2, 3}},   // onto its own place
                                          {1, 3, {1, 3, 2}},
                                          {5, 0, {1, 2, 3}}})  // no such folder
    EXPECT_EQ(reorderedFolderIds(ids, c.from, c.to), c.order) << c.from << "->" << c.to;
}

TEST(FolderInputTest, NamesAreTrimmedAndColoursAreArgb) {
  EXPECT_EQ(folderNameFromInput("  Work  "), "Work");
  EXPECT_EQ(folderNameFromInput("   "), "");
  EXPECT_EQ(folderColorValue(QColor::fromRgba(0xFF0BFFFF)), qint64{0xFF0BFFFF});
  // With the alpha byte 0x80 the value is past the largest signed 32-bit number, so going through
  // an int on the way to qint64 would make it negative.
  EXPECT_EQ(folderColorValue(QColor::fromRgba(0x80CCFF00)), qint64{0x80CCFF00}) << "never negative";
}

class NavigationSidebarTest : public test::HistoryFixture {
 protected:
  void TearDown() override {
    // The rail was built on the fixture's container and must be gone before the base class tears
    // down.
    rail_.reset();
    HistoryFixture::TearDown();
  }
  NavigationSidebar& rail() {
    if (!rail_) {
      rail_ = std::make_unique<NavigationSidebar>(*container);
      rail_->resize(NavigationSidebar::kWidth, 700);
      rail_->show();
    }
    return *rail_;
  }
  // Reads the stored folders straight from the database, by order index and then id, so a test can
  // tell what was saved from what the tiles show.
  std::vector<Collection> folders() {
    return test::awaitFuture(db().select<CollectionsTable>(QString(), {}, QStringLiteral("ORDER BY order_index, id")));
  }
  bool showsFolders(int n) {
    return eventually([&] { return rail().foldersList()->tiles().size() == n; });
  }
  std::unique_ptr<NavigationSidebar> rail_;
};

TEST_F(NavigationSidebarTest, ViewEntriesSwitchViewsAndShowWhichIsCurrent) {
  QStringList labels;
  for (NavigationTile* tile : rail().viewTiles()) labels << tile->text();
  EXPECT_EQ(labels, (QStringList{"History", "Discovery", "Review", "Brief Studio"}));
  EXPECT_TRUE(rail().viewTiles().first()->data().isSelected);
  // Entry 2 is labelled "Review" and selects ViewType::triage; the label and the enum name differ.
  rail().viewTiles().at(2)->click();
  EXPECT_EQ(selectedViewProvider(*container).state(), ViewType::triage);
  EXPECT_TRUE(rail().viewTiles().at(2)->data().isSelected);
  EXPECT_FALSE(rail().viewTiles().at(0)->data().isSelected);
}

TEST_F(NavigationSidebarTest, NoFoldersShowsTheHintAndNewFolderStoresTheTrimmedNameAndTheAccent) {
  ASSERT_TRUE(eventually([&] { return rail().foldersList()->emptyHint()->isVisible(); }));
  CreateFolderDialog* dialog = rail().showCreateFolderDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "New Folder");

  // Nothing but blanks creates nothing, and the dialog stays.
  dialog->nameField()->setText("    ");
  dialog->submit();
  settle();
  EXPECT_TRUE(folders().empty());
  EXPECT_TRUE(dialog->isVisible());

  // Submitting may close and delete the dialog. The QPointer turns null in that case, so it is
  // tested before isVisible(), and the raw pointer is not used after the Return key.
  QPointer<CreateFolderDialog> open = dialog;
  dialog->nameField()->setText("  Research notes ");
  QTest::keyClick(dialog->nameField(), Qt::Key_Return);
  ASSERT_TRUE(eventually([&] { return open.isNull() || !open->isVisible(); }));
  const std::vector<Collection> stored = folders();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].name, "Research notes");
  EXPECT_EQ(stored[0].colorValue, folderColorValue(korvelColors(&rail()).accent));
  ASSERT_TRUE(showsFolders(1));
  EXPECT_FALSE(rail().foldersList()->emptyHint()->isVisible());
}

TEST_F(NavigationSidebarTest, MovingTheFirstOfThreeFoldersToTheEndRewritesTheOrder) {
  for (const char* name : {"one", "two", "three"}) test::awaitFuture(db().createCollection(name, 0));
  ASSERT_TRUE(showsFolders(3));
  // Position 3 is the gap after the last of three folders, as in the ordering test above.
  test::awaitFuture(rail().foldersList()->reorder(0, 3));
  const std::vector<Collection> stored = folders();
  ASSERT_EQ(stored.size(), 3u);
  QStringList names;
  QList<qint64> indexes;
  for (const Collection& c : stored) {
    names << c.name;
    indexes << c.orderIndex;
  }
  EXPECT_EQ(names, (QStringList{"two", "three", "one"}));
  // The indexes are written anew for the whole list, without gaps or repeats, not just for the
  // folder that moved.
  EXPECT_EQ(indexes, (QList<qint64>{0, 1, 2}));
  ASSERT_TRUE(eventually([&] { return rail().foldersList()->tiles().first()->text() == "two"; }));
}

TEST_F(NavigationSidebarTest, AClipDroppedOnAFolderIsLinkedOnce) {
  addClips({{"c1", "alpha"}});
  const qint64 folder = test::awaitFuture(db().createCollection("Work", 0));
  ASSERT_TRUE(showsFolders(1));
  NavigationTile* tile = rail().foldersList()->tiles().first();
  tile->acceptClip("c1");
  // The list may replace its tiles when the count changes, so the pointer is dropped here and the
  // tile is looked up again on each poll. The isEmpty() test covers a moment without tiles.
  tile = nullptr;
  ASSERT_TRUE(eventually([&] {
    const auto& tiles = rail().foldersList()->tiles();
    return !tiles.isEmpty() && tiles.first()->data().count == 1;
  }));
  rail().foldersList()->tiles().first()->acceptClip("c1");
  // A second link would be written after the call returns, so the rows are counted only once
  // things have settled.
  settle();
  const auto rows = test::awaitFuture(db().select<CollectionItemsTable>(QStringLiteral("collection_id = ?"), {folder}));
  EXPECT_EQ(rows.size(), 1u) << "a clip already in the folder is not added twice";

  // Text dragged in from another program is no clip: the tile leaves it to the window.
  QMimeData outside;
  outside.setText("/home/me/notes.txt");
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &outside, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(rail().foldersList()->tiles().first(), &enter);
  EXPECT_FALSE(enter.isAccepted());
}

TEST_F(NavigationSidebarTest, AFolderOpensInTheFoldersViewAndTheSectionCollapses) {
  const qint64 folder = test::awaitFuture(db().createCollection("Work", 0));
  ASSERT_TRUE(showsFolders(1));
  rail().foldersList()->tiles().first()->click();
  EXPECT_EQ(selectedViewProvider(*container).state(), ViewType::folders);
  EXPECT_EQ(selectedCollectionIdProvider(*container).state(), folder);
  // Opening a folder sets both the view and the folder id. The folder tile then shows as selected
  // and the view entries do not, so the rail marks one place at a time.
  ASSERT_TRUE(eventually([&] { return rail().foldersList()->tiles().first()->data().isSelected; }));
  for (NavigationTile* tile : rail().viewTiles()) EXPECT_FALSE(tile->data().isSelected) << tile->text().toStdString();

  // Collapsing hides the list alone; the header and the new folder button stay within reach.
  areFoldersCollapsedProvider(*container).toggle();
  EXPECT_FALSE(rail().foldersList()->isVisible());
  EXPECT_TRUE(rail().foldersHeader()->isVisible());
  EXPECT_TRUE(rail().newFolderButton()->isVisible());
}

}  // namespace
}  // namespace korvel
