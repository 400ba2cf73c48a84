/*
 * Drives the clipboard history list through the fixture's provider container and database, then
 * checks what the user would see or keep. A typical test stores clips, waits until the expected
 * rows are listed, acts by key press, tap, menu action or provider write, and reads back the
 * selection, page limit, clipboard, undo stack or painted pixels. Rows arrive some time after a
 * write, so tests wait for them before using a row index, while key presses and taps change the
 * selection at once. Tests of the whole pane build their own root window around the same
 * container. The plain tests of snippet layout, web addresses, menu entries and highlighting need
 * no database.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "app/core/state/history_fixture.h"
#include "core/services/favicon_service.h"
#include "core/services/stitch_logo_service.h"
#include "core/state/app_state.h"
#include "core/state/clips_state.h"
#include "core/state/folder_state.h"
#include "core/state/settings_state.h"
#include "core/state/undo_state.h"
#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_snack_bar.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/highlight_text.h"
#include "core/widgets/history_item_delegate.h"
#include "core/widgets/history_list_pane.h"
#include "core/widgets/sidebar.h"

namespace korvel {
namespace {

using test::ClipSpec;

// The list is built on the fixture's container and held here, so that each test starts with a
// fresh one and can prepare clips, preferences or layout before it exists.
class HistoryListTest : public test::HistoryFixture {
 protected:
  // The list is created on the first call, often from inside showsRows(). Anything a test sets up
  // earlier is therefore in place when the list first reads its state. The fixed size of 320 by
  // 600 matters to the tests that scroll or measure tiles.
  ClipboardHistoryList& pane() {
    if (!pane_) {
      pane_ = std::make_unique<ClipboardHistoryList>(*container);
      pane_->resize(320, 600);
      pane_->show();
    }
    return *pane_;
  }
  void TearDown() override {
    // The list was built on *container, so it has to go before the base class tears the fixture
    // down.
    pane_.reset();
    HistoryFixture::TearDown();
  }
  // Waits for both conditions at once: the list page is the current one and its model has exactly
  // this many rows. The count is of loaded rows, not stored clips, so 120 stored clips show as 50
  // until a further page is asked for.
  bool showsRows(int rows) {
    return eventually([&] {
      return pane().currentPage() == pane().listView() && pane().listView()->model()->rowCount() == rows;
    });
  }
  // The event goes straight to the list view, not to the window's focus widget, and sendEvent
  // returns only once it is handled. That is why callers can check the selection on the next line.
  // sendEvent takes no ownership, so the event may live on the stack.
  void press(int key, bool repeat = false) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
    QCoreApplication::sendEvent(pane().listView(), &event);
  }
  // Gives nullopt when no clip is selected.
  std::optional<QString> selected() { return selectedClipIdProvider(*container).state(); }
  // The whole list pane (header, search area and list) filling `root`, in
  // `theme`, shown at `size`; its list.
  ClipboardHistoryList* showWholePane(QWidget& root, const KorvelThemeData& theme, QSize size) {
    // The caller keeps `root` on its own stack, so the sidebar in it is destroyed when the test
    // body ends, before TearDown() runs. The theme is set before the sidebar is built and shown.
    auto* host = new KorvelThemeHost(&root, false);
    host->setTheme(theme, false);
    auto* box = new QVBoxLayout(&root);
    box->setContentsMargins(0, 0, 0, 0);
    auto* sidebar = new Sidebar(*container, &root);
    box->addWidget(sidebar);
    root.resize(size);
    root.show();
    // The cast gives null if the sidebar's panel is some other widget, so callers assert on the
    // result before using it.
    return qobject_cast<ClipboardHistoryList*>(sidebar->panel());
  }
  static QString screenshotDir() {
    const QString dir = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/history";
    // QImage::save does not create directories, so the path is made first. mkpath also succeeds
    // when the directory is already there.
    QDir().mkpath(dir);
    return dir;
  }

  // Null until pane() is first called, and it stays null in tests that use showWholePane()
  // instead.
  std::unique_ptr<ClipboardHistoryList> pane_;
};

TEST_F(HistoryListTest, ShowsAPageAndScrollingLoadsTheNext) {
  addNumberedClips(120);
  ASSERT_TRUE(showsRows(50));
  QScrollBar* bar = pane().listView()->verticalScrollBar();
  // Without this the rest would prove nothing: a list that fits its view has a maximum of 0, and
  // setting the bar to it would cause no scroll notification.
  ASSERT_GT(bar->maximum(), 0);
  const int before = bar->maximum();
  bar->setValue(before);
  // Each notification inside the last 200 pixels asks for one more page.
  EXPECT_GE(searchLimitProvider(*container).state(), 100);
  // The limit rises at once, but the rows for it come from a later read, so only this check has to
  // wait.
  EXPECT_TRUE(eventually([&] { return pane().shownResults().size() >= 100u; }));
  EXPECT_GT(bar->value(), 0) << "a longer list keeps the scroll position";
}

TEST_F(HistoryListTest, EmptyHistoryAndSearchWithoutHitsShowTheEmptyState) {
  EXPECT_TRUE(eventually([&] { return pane().currentPage() == pane().emptyState(); }));
  const auto labels = pane().emptyState()->findChildren<QLabel*>();
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "Your history is empty"; }));
  EXPECT_NE(pane().emptyState()->findChild<QWidget*>("importContentButton"), nullptr);

  addClips({{"a", "alpha"}});
  ASSERT_TRUE(showsRows(1));
  // "zebra" does not occur in "alpha", so the list goes from one row to none while the history
  // itself is not empty. That difference decides which text and which button the empty page shows.
  searchQueryProvider(*container).set("zebra");
  EXPECT_TRUE(eventually([&] { return pane().currentPage() == pane().emptyState(); }));
  // Clips exist: the page says that nothing matches and offers to clear the search.
  auto* title = pane().emptyState()->findChild<QLabel*>("emptyStateTitle");
  EXPECT_EQ(title->text(), "No matching clips");
  EXPECT_EQ(pane().emptyState()->findChild<QLabel*>("emptyStateText")->text(),
            QStringLiteral("Nothing in your history matches \u201Czebra\u201D."));
  // isHidden() reports whether the widget itself was hidden, apart from whether its window is on
  // screen. The button still exists, as the first part of the test found it.
  EXPECT_TRUE(pane().emptyState()->findChild<QWidget*>("importContentButton")->isHidden());
  auto* clear = pane().emptyState()->findChild<QPushButton*>("clearSearchButton");
  ASSERT_FALSE(clear->isHidden());
  clear->click();
  // The click changes the query at once, and the row comes back after the next read. In Qt a null
  // string equals an empty one, so either form of a cleared query passes.
  EXPECT_EQ(searchQueryProvider(*container).state(), QString());
  EXPECT_TRUE(showsRows(1));
}

TEST_F(HistoryListTest, AFailedSearchSaysSoInsteadOfShowingNoMatches) {
  addClips({{"ja", QString::fromUtf16(u"東京都の天気予報")}});
  // The row is shown before the table is dropped, which proves that the plain listing works and
  // that the later failure belongs to the search.
  ASSERT_TRUE(showsRows(1));
  // With the table gone, the query set below has nothing to read from and the database reports an
  // error. The error page must pass that reason on, so its message is checked for the table's
  // name.
  test::awaitFuture(db().run([](DatabaseConnection& c) { return c.execute("DROP TABLE clip_search_trigram"); }));
  searchQueryProvider(*container).set(QString::fromUtf16(u"天気 予報"));
  ASSERT_TRUE(eventually([&] { return pane().currentPage() == pane().errorView(); }));
  EXPECT_EQ(pane().errorTitle()->text(), "The search failed");
  EXPECT_TRUE(pane().errorMessage()->text().contains("clip_search_trigram")) << pane().errorMessage()->text().toStdString();
}

TEST_F(HistoryListTest, ArrowKeysWrapAndEnterSelectsTheKeyboardPosition) {
  addNumberedClips(3);
  ASSERT_TRUE(showsRows(3));
  press(Qt::Key_Up);
  EXPECT_EQ(pane().keyboardSelectedIndex(), 2) << "Up on the first goes to the last";
  EXPECT_EQ(selected(), QString("clip-2"));
  press(Qt::Key_Down);
  EXPECT_EQ(pane().keyboardSelectedIndex(), 0) << "Down on the last goes to the first";
  EXPECT_EQ(selected(), QString("clip-0"));
  // The position is 0 here. If the repeat were taken as a new press, it would move to 1.
  press(Qt::Key_Down, /*repeat=*/true);
  EXPECT_EQ(pane().keyboardSelectedIndex(), 0) << "repeats are ignored";

  // The selection and the keyboard position are kept apart: the tap makes clip-2 the selection
  // while the position stays at 0. Enter then selects the row at the position, so clip-0 replaces
  // clip-2.
  pane().tapItem(2);
  EXPECT_EQ(selected(), QString("clip-2"));
  EXPECT_EQ(pane().keyboardSelectedIndex(), 0) << "a tap on a row leaves the keyboard position";
  press(Qt::Key_Return);
  EXPECT_EQ(selected(), QString("clip-0"));
  pane().tapItem(0);
  EXPECT_EQ(selected(), std::nullopt) << "tapping the selected row clears the selection";
}

TEST_F(HistoryListTest, LinkClipsShowTheirSitesCachedFavicon) {
  // The logo lookups stay on this machine: a refused address answers at once.
  PreferenceStore::shared().setString(kFaviconLookupBaseKey, "http://127.0.0.1:9");
  PreferenceStore::shared().setString(kIconLookupBaseKey, "http://127.0.0.1:9");
  // Two sites with a cached icon (a plain colour each) that their links' metadata names, one without.
  ASSERT_TRUE(QDir().mkpath(faviconCacheDir()));
  // Saves a plain icon under the name the favicon service derives from the host, and returns the
  // path so that the link's metadata can point to it. The derived name is optional and is
  // dereferenced unchecked, so the host must be one that yields a name.
  const auto cacheIcon = [](const QString& host, QColor colour) {
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(colour);
    const QString file = faviconCacheDir() + "/" + *FaviconService::cacheFileName(host);
    EXPECT_TRUE(icon.save(file, "PNG"));
    return file;
  };
  const QString red = cacheIcon("news.example.org", QColor(220, 30, 30));
  const QString blue = cacheIcon("docs.example.com", QColor(30, 60, 220));
  // The fourth field sets the order of the rows: 0, 60, 120 and 180 put "red" in row 0, "blue" in
  // row 1, "plain" in row 2 and "note" in row 3. The last one mentions a host that has a cached
  // icon but is not given the link kind.
  addClips({{"red", "https://news.example.org/story/1", std::nullopt, 0, "url"},
            {"blue", "https://docs.example.com/guide", std::nullopt, 60, "url"},
            {"plain", "https://nothing-cached.example.net/", std::nullopt, 120, "url"},
            {"note", "news.example.org is a text here", std::nullopt, 180}});
  // Only the two sites with an icon get a metadata row. The rows are written before showsRows()
  // creates the list, so its first read can already find them.
  for (const auto& [id, file] : {std::pair{QString("red"), red}, std::pair{QString("blue"), blue}}) {
    UrlMetadataCompanion row;
    row.clipId = id;
    row.faviconUrl = file;
    test::awaitFuture(db().insert(row));
  }
  ASSERT_TRUE(showsRows(4));
  QListView* view = pane().listView();
  // Reads the pixel 23 pixels in from the row's left and top edges. The grabbed image is in device
  // pixels while visualRect is not, so the point is scaled: at a ratio of 2, a row starting at 0
  // is read at pixel 46.
  const auto iconCentre = [&](int row) {
    const QImage shot = view->viewport()->grab().toImage();
    const QRect r = view->visualRect(view->model()->index(row, 0));
    const qreal ratio = shot.devicePixelRatioF();
    return shot.pixelColor(QPoint(qRound((r.left() + 14 + 9) * ratio), qRound((r.top() + 14 + 9) * ratio)));
  };
  // A row can appear before its icon is painted, so the colour is polled with a new grab each
  // time.
  EXPECT_TRUE(eventually([&] { return iconCentre(0) == QColor(220, 30, 30); }));
  EXPECT_TRUE(eventually([&] { return iconCentre(1) == QColor(30, 60, 220); }));
  EXPECT_NE(iconCentre(2), QColor(220, 30, 30));
  EXPECT_NE(iconCentre(2), QColor(30, 60, 220));
  EXPECT_NE(iconCentre(3), QColor(220, 30, 30)) << "only link clips show a favicon";

  QTest::qWait(100);  // the uncached site's lookup is refused: its letter tile
  ASSERT_TRUE(pane().grab().toImage().save(screenshotDir() + "/history-list-favicons.png"));
  // Removes the icons so that later tests do not find them in the cache.
  QDir(faviconCacheDir()).removeRecursively();
}

TEST_F(HistoryListTest, WrappingScrollsTheChosenClipIntoView) {
  addNumberedClips(50);
  ASSERT_TRUE(showsRows(50));
  QScrollBar* bar = pane().listView()->verticalScrollBar();
  ASSERT_EQ(bar->value(), 0);
  QListView* view = pane().listView();
  // The whole row must lie inside the viewport; one that is cut off at an edge does not count as
  // visible.
  const auto visible = [view](int row) {
    return view->viewport()->rect().contains(view->visualRect(view->model()->index(row, 0)));
  };
  press(Qt::Key_Up);
  EXPECT_EQ(selected(), QString("clip-49"));
  // Reaching the end also asks for another page; the clip stays in view.
  EXPECT_TRUE(eventually([&] { return bar->value() > 0 && visible(49); }))
      << bar->value() << "/" << bar->maximum() << " row " << view->visualRect(view->model()->index(49, 0)).y()
      << " viewport " << view->viewport()->height() << " rows " << view->model()->rowCount();
  // Only 50 clips are stored, so the extra page adds no rows and row 49 is still the last. Down
  // therefore wraps to row 0.
  press(Qt::Key_Down);
  EXPECT_EQ(selected(), QString("clip-0"));
  EXPECT_TRUE(eventually([&] { return visible(0); }));
}

TEST_F(HistoryListTest, GridTileTapMovesThePositionAndKeepsTheSelection) {
  addNumberedClips(4);
  // Set before the first call to pane(), so the list is created with the grid layout already
  // chosen.
  historyLayoutProvider(*container).setLayout(HistoryLayoutMode::grid);
  ASSERT_TRUE(showsRows(4));
  pane().tapItem(3);
  // In the list layout a second tap on the selected row clears the selection. In the grid it must
  // stay.
  pane().tapItem(3);
  EXPECT_EQ(selected(), QString("clip-3"));
  EXPECT_EQ(pane().keyboardSelectedIndex(), 3);
}

TEST_F(HistoryListTest, OneClipIgnoresArrowsAndShrinkingClampsThePosition) {
  addNumberedClips(10);
  ASSERT_TRUE(showsRows(10));
  // Position 8 is valid among ten rows but lies past the end once three are left, so it has to be
  // pulled back to 2, the new last row.
  pane().setKeyboardSelectedIndex(8);
  test::awaitFuture(db().run([](DatabaseConnection& c) {
    return c.execute("UPDATE clip_events SET is_archived = 1 WHERE id NOT IN ('clip-0','clip-1','clip-2')");
  }));
  // Plain SQL reports no write; a table-layer write makes the list re-read.
  addClips({{"kept", "x", std::nullopt, 9999, "text", true}});
  // Ten clips less the seven just archived leave three. The clip added to trigger the read is not
  // listed, or there would be four.
  ASSERT_TRUE(showsRows(3));
  // The position is corrected after the rows change, so it may still be 8 for a moment.
  EXPECT_TRUE(eventually([&] { return pane().keyboardSelectedIndex() == 2; }));

  test::awaitFuture(db().run([](DatabaseConnection& c) {
    return c.execute("UPDATE clip_events SET is_archived = 1 WHERE id <> 'clip-1'");
  }));
  addClips({{"kept2", "x", std::nullopt, 9999, "text", true}});
  ASSERT_TRUE(showsRows(1));
  QCoreApplication::processEvents();  // the end-of-frame clamp
  EXPECT_EQ(pane().keyboardSelectedIndex(), 0);
  // Starts from no selection, so that any selection made by the two arrow presses would show up in
  // the last check.
  selectedClipIdProvider(*container).setState(std::nullopt);
  press(Qt::Key_Down);
  press(Qt::Key_Up);
  EXPECT_EQ(pane().keyboardSelectedIndex(), 0);
  EXPECT_EQ(selected(), std::nullopt) << "with one clip the arrows select nothing";
}

TEST_F(HistoryListTest, DeleteArchivesClearsOnlyItsOwnSelectionAndUndoBringsItBack) {
  addClips({{"a", "alpha"}, {"b", "beta", std::nullopt, 60}});
  const qint64 folder = test::awaitFuture(db().createCollection("Work", 0));
  // Membership in a folder is recorded so that the undo below can be checked for restoring it
  // along with the clip.
  test::awaitFuture(db().addClipToCollection("a", folder));
  ASSERT_TRUE(showsRows(2));
  selectedClipIdProvider(*container).setState(QString("a"));
  // The clip is copied out of the results, because the delete makes the list replace them.
  ClipEvent b = pane().shownResults()[1].clip;
  test::awaitFuture(pane().runMenuAction("delete", b));
  EXPECT_EQ(selected(), QString("a")) << "deleting another clip keeps the selection";
  // "a" sorts before "b", so it is at index 0 whether or not the list has already dropped "b". No
  // wait is needed here.
  ClipEvent a = pane().shownResults()[0].clip;
  test::awaitFuture(pane().runMenuAction("delete", a));
  EXPECT_EQ(selected(), std::nullopt);
  EXPECT_TRUE(eventually([&] { return pane().currentPage() == pane().emptyState(); }));
  const auto row = test::awaitFuture(db().getClipById("a"));
  ASSERT_TRUE(row.has_value()) << "the clip is archived, not removed";
  EXPECT_TRUE(row->isArchived);

  // Each delete is one step of the window's undo, as from the toolbar.
  UndoNotifier& undo = undoProvider(*container);
  // One step for "b" and one for "a". Undo takes back only the latter, which is why a single row
  // returns and why redo empties the list again.
  ASSERT_EQ(undo.state().undoStack.size(), 2);
  EXPECT_EQ(undo.state().undoStack.last().label, "Delete Clip");
  test::awaitFuture(undo.undo());
  ASSERT_TRUE(showsRows(1));
  EXPECT_EQ(pane().shownResults()[0].clip.id, "a");
  EXPECT_EQ(test::awaitFuture(db().getCollectionsForClip("a")), std::vector<qint64>{folder})
      << "it comes back in its folder";
  test::awaitFuture(undo.redo());
  EXPECT_TRUE(eventually([&] { return pane().currentPage() == pane().emptyState(); }));
}

TEST_F(HistoryListTest, ContextMenuOffersTheEntriesAndFilesIntoFolders) {
  addClips({{"a", "https://example.com/page"}});
  const qint64 folder = test::awaitFuture(db().createCollection("Work", 0));
  ASSERT_TRUE(showsRows(1));
  // The menu's folder entries come from the loaded collections, so opening it sooner could leave
  // out "Work".
  EXPECT_TRUE(eventually([&] { return collectionsProvider(*container).state().hasData(); }));
  // The menu is only built here, not opened, and the test has to delete it.
  QMenu* menu = pane().contextMenuForRow(0);
  ASSERT_NE(menu, nullptr);
  QStringList labels;
  for (QAction* action : menu->actions()) labels << (action->isSeparator() ? "--" : action->text());
  EXPECT_EQ(labels, (QStringList{"Copy", "Open in Browser", "--", "Move to Folder: Work", "--", "Share", "Delete"}));
  delete menu;

  // A folder entry carries the folder's id in its action name, so a folder with id 1 is filed with
  // "folder:1".
  test::awaitFuture(pane().runMenuAction(QStringLiteral("folder:%1").arg(folder), pane().shownResults()[0].clip));
  EXPECT_EQ(test::awaitFuture(db().getCollectionsForClip("a")), std::vector<qint64>{folder});
  // The part after the colon is not a number. The call still has to finish, and the copy after it
  // still has to work.
  test::awaitFuture(pane().runMenuAction("folder:nonsense", pane().shownResults()[0].clip));
  test::awaitFuture(pane().runMenuAction("copy", pane().shownResults()[0].clip));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://example.com/page");
}

// A folder's "&" is part of its name, not the mark of a shortcut letter.
TEST_F(HistoryListTest, AnAmpersandInAFolderNameShowsAsWritten) {
  addClips({{"a", "token notes"}});
  test::awaitFuture(db().createCollection("Secrets & keys", 0));
  ASSERT_TRUE(showsRows(1));
  EXPECT_TRUE(eventually([&] { return collectionsProvider(*container).state().hasData(); }));
  QMenu* menu = pane().contextMenuForRow(0);
  ASSERT_NE(menu, nullptr);
  const QList<QAction*> actions = menu->actions();
  // QAction derives iconText from its text when none is set, dropping a single "&" and turning
  // "&&" into "&". The name comes out whole only if its "&" was doubled in the text.
  const auto entry = std::find_if(actions.begin(), actions.end(),
                                  [](QAction* a) { return a->iconText().startsWith("Move to Folder"); });
  ASSERT_NE(entry, actions.end());
  EXPECT_EQ((*entry)->iconText(), "Move to Folder: Secrets & keys");
  // An "&" that was not doubled would make the character after it a shortcut, and mnemonic() would
  // then return a key.
  EXPECT_TRUE(QKeySequence::mnemonic((*entry)->text()).isEmpty());
  delete menu;
}

TEST_F(HistoryListTest, ShareCopiesThePayloadAndSaysSo) {
  addClips({{"a", "https://example.com/page"}});
  ASSERT_TRUE(showsRows(1));
  QMenu* menu = pane().contextMenuForRow(0);
  ASSERT_NE(menu, nullptr);
  const QList<QAction*> actions = menu->actions();
  const auto share = std::find_if(actions.begin(), actions.end(), [](QAction* a) { return a->text() == "Share"; });
  ASSERT_NE(share, actions.end());
  EXPECT_TRUE((*share)->isEnabled());
  // The actions belong to the menu, so `share` must not be used after this.
  delete menu;

  // Empties the clipboard so that the text found below can only have come from the share action.
  QGuiApplication::clipboard()->clear();
  test::awaitFuture(pane().runMenuAction("share", pane().shownResults()[0].clip));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://example.com/page");
  KorvelSnackBar* message = currentSnackBar(&pane());
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->message(), "Copied to clipboard");
}

TEST_F(HistoryListTest, ANewSearchSortOrViewOpensAtTheTopWithoutAskingForAPage) {
  addNumberedClips(120);
  ASSERT_TRUE(showsRows(50));
  QScrollBar* bar = pane().listView()->verticalScrollBar();
  // An ASSERT inside a lambda leaves only the lambda, not the test, so the loop goes on to its
  // other changes after a failure here.
  const auto scrolledDown = [&] {
    bar->setValue(bar->maximum() / 2);  // well before the paging band
    ASSERT_GT(bar->value(), 0);
    ASSERT_EQ(searchLimitProvider(*container).state(), 50);
  };
  // The changes add up: the sort is changed with the query still set, and the view with both. Each
  // one must leave enough rows for the next round to scroll.
  const std::vector<std::pair<const char*, std::function<void()>>> changes{
      {"query", [&] { searchQueryProvider(*container).set("number"); }},
      {"sort", [&] { historySortOptionProvider(*container).setState(HistorySortOption::oldest); }},
      {"view", [&] { selectedViewProvider(*container).select(ViewType::settings); }},
  };
  for (const auto& [what, change] : changes) {
    scrolledDown();
    change();
    EXPECT_TRUE(eventually([&] { return pane().currentPage() == pane().listView(); })) << what;
    // The list page is already current before the change, so the check above can pass at once.
    // Pending work gets its turn here before the scroll position is read.
    settle();
    EXPECT_EQ(bar->value(), 0) << what;
    EXPECT_EQ(searchLimitProvider(*container).state(), 50) << what << ": the jump to the top asks for no page";
  }
}

TEST_F(HistoryListTest, GridTilesKeepEvenInsetsWithAndWithoutAScrollBar) {
  historyLayoutProvider(*container).setLayout(HistoryLayoutMode::grid);
  QListView* view = nullptr;
  // The painted tile of a row, in the view's coordinates.
  const auto tile = [&](int row) {
    // visualRect is relative to the viewport. Moving it by the viewport's position gives the
    // view's coordinates, so any margin around the viewport counts towards the insets measured
    // below.
    const QRect cell = view->visualRect(view->model()->index(row, 0)).translated(view->viewport()->pos());
    // The tile is painted 6 pixels inside its cell on each side, so two neighbouring cells leave 6
    // + 6 = 12 pixels between their tiles.
    return cell.adjusted(6, 6, -6, -6);
  };
  for (int clips : {2, 40}) {
    // The second round adds 40 clips numbered from 2 on, next to clips 0 and 1, which makes 42.
    // Two tiles fit the view without a scroll bar and 42 do not.
    addNumberedClips(clips, clips == 2 ? 0 : 2);
    ASSERT_TRUE(showsRows(clips == 2 ? 2 : 42));
    view = pane().listView();
    settle();
    const bool barShown = view->verticalScrollBar()->isVisible();
    EXPECT_EQ(barShown, clips != 2);
    const int room = view->width() - (barShown ? view->verticalScrollBar()->width() : 0);
    EXPECT_EQ(tile(0).left(), 12) << clips;
    EXPECT_EQ(tile(1).top(), tile(0).top()) << "two tiles to a row";
    // QRect::right() is the last pixel inside the rectangle, hence the extra 1. A tile covering 12
    // to 153 and a next one starting at 166 give 166 - 153 - 1 = 12.
    EXPECT_EQ(tile(1).left() - tile(0).right() - 1, 12) << "12 pixels between tiles";
    const int right = room - tile(1).right() - 1;
    EXPECT_GE(right, 12) << clips;
    EXPECT_LE(right, 14) << clips << ": no room kept for a scroll bar that is not there";
    // Allows for whole pixels: a tile 142 wide and 89 high has a ratio of about 1.596.
    EXPECT_NEAR(double(tile(0).width()) / tile(0).height(), 1.6, 0.05);
  }
}

TEST(SnippetLayoutTest, TwoLinesAtMostTheSecondCutAndNothingClipped) {
  QFont font;
  font.setPixelSize(13);
  const QString longer = "The [[budget]] review moves the design sprint to March and asks finance for the updated "
                         "[[budget]] forecast before Friday so that the hiring plan can follow";
  const SnippetLayout cut(longer, font, 200, 2, Qt::cyan, false);
  ASSERT_EQ(cut.lineCount(), 2);
  EXPECT_TRUE(cut.isElided());
  // U+2026 is the single ellipsis character, so three full stops would not pass.
  EXPECT_TRUE(cut.lineTexts()[1].endsWith(QChar(0x2026)));
  // The marks only tell the layout what to highlight. They must be gone from the text it draws.
  EXPECT_FALSE(cut.lineTexts().join(' ').contains("[["));
  // The height is the laid-out lines' own, heavy spans included.
  EXPECT_GE(cut.height(), 2 * QFontMetrics(font).height() - 1);

  const SnippetLayout shortOne("a [[short]] hit", font, 200, 2, Qt::cyan, false);
  EXPECT_EQ(shortOne.lineTexts(), QStringList{"a short hit"});
  EXPECT_FALSE(shortOne.isElided());

  // One long word breaks anywhere instead of running out of the row.
  const SnippetLayout word(QString(80, 'w'), font, 120, 2, Qt::cyan, false, false);
  ASSERT_EQ(word.lineCount(), 2);
  EXPECT_TRUE(word.isElided());

  // A passage that ends on its hit (the engine's window is not centred on
  // it) starts a few words before the hit instead, so the row shows it.
  const QString late = "...dissolve in the minimum volume of hot ethanol near boiling, filter hot to remove insoluble "
                       "[[impurities]] and let it cool";
  const SnippetLayout hit(late, font, 230, 2, Qt::cyan, false);
  ASSERT_EQ(hit.lineCount(), 2);
  EXPECT_TRUE(hit.lineTexts().join(' ').contains("impurities")) << hit.lineTexts().join('|').toStdString();
  EXPECT_TRUE(hit.lineTexts().front().startsWith(QChar(0x2026))) << hit.lineTexts().join('|').toStdString();
  // The word could be in the text without being highlighted, so the layout must also report an
  // area for it.
  EXPECT_FALSE(hit.markedAreas({0, 0}).isEmpty());
}

TEST(ClipContextMenu, WebAddressNeedsSchemeAndPath) {
  struct Case {
    QString payload;
    bool web;
  };
  // Each refused case breaks one thing: no slash after the host, text before the address, another
  // scheme, or spaces inside it.
  for (const Case& c : std::vector<Case>{{"https://example.com/a", true},
                                          {"http://example.com/", true},
                                          {"https://example.com", false},
                                          {"see https://example.com/a", false},
                                          {"ftp://example.com/a", false},
                                          {"https://exa mple.com/a b", false}}) {
    EXPECT_EQ(isWebAddress(c.payload), c.web) << c.payload.toStdString();
  }
  ClipEvent text;
  text.payload = "plain";
  // Plain text gets no browser entry, and without folders the folder section goes together with
  // its divider. The link with one folder in the menu test above has two dividers.
  const auto entries = clipContextMenuEntries(text, std::vector<Collection>{});
  QStringList labels;
  for (const auto& e : entries) labels << (e.isDivider() ? "--" : e.label);
  EXPECT_EQ(labels, (QStringList{"Copy", "--", "Share", "Delete"})) << "no folders: one divider";
}

TEST(HighlightedText, MarkedSpansAreBoldAndMarkupIsEscaped) {
  // A "[[" with no closing "]]" is ordinary text, so it stays in the last unmarked span with its
  // brackets.
  const auto spans = highlightSpans("a [[one]] b [[two]] c [[open");
  EXPECT_EQ(spans, (std::vector<HighlightSpan>{{"a ", false}, {"one", true}, {" b ", false}, {"two", true},
                                               {" c [[open", false}}));
  const QString html = highlightedHtml("<b>x</b> [[<i>y</i>]]", QColor(Qt::red), true);
  // The tags in the input must come out escaped, both outside the marks and inside them. The bold
  // look therefore has to come from a style and not from a <b> tag, or this check would fail.
  EXPECT_FALSE(html.contains("<b>"));
  EXPECT_FALSE(html.contains("<i>"));
  EXPECT_FALSE(html.contains("[["));
  EXPECT_TRUE(html.contains("font-weight:900"));
}

TEST_F(HistoryListTest, ScreenshotOfFiftyMixedClips) {
  std::vector<ClipSpec> clips;
  const QStringList kinds{"text", "url", "imagePath", "filePath"};
  // The kind repeats every 4 clips and the "research" value every 3, so each pairing turns up
  // within 12 rows. Clip 0 is a text with it, and clip 1 a link without it.
  for (int i = 0; i < 50; ++i) {
    const QString kind = kinds[i % 4];
    QString payload = kind == "url"        ? QStringLiteral("https://news.example.org/story/%1").arg(i)
                      : kind == "imagePath" ? QStringLiteral("/home/me/Pictures/shot-%1.png").arg(i)
                      : kind == "filePath"  ? QStringLiteral("/home/me/Documents/report-%1.pdf").arg(i)
                                            : QStringLiteral("Meeting notes %1: follow up on the budget").arg(i);
    clips.push_back({QStringLiteral("m%1").arg(i), payload, i % 3 == 0 ? std::optional<QString>("research") : std::nullopt,
                     qint64{i} * 1800, kind});
  }
  addClips(clips);
  QWidget root;
  auto* list = showWholePane(root, KorvelTheme::darkThemeForVariant(ThemeVariant::astra), {340, 760});
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(eventually([&] { return list->listView()->model() && list->listView()->model()->rowCount() == 50; }));
  root.resize(340, 760);  // the window set-up on first show picks its own size
  selectedClipIdProvider(*container).setState(QString("m1"));
  // Lets the new selection reach the widgets before the picture is taken.
  QCoreApplication::processEvents();
  const QString dir = screenshotDir();
  ASSERT_TRUE(root.grab().toImage().save(dir + "/history-list-dark.png"));
  historyLayoutProvider(*container).setLayout(HistoryLayoutMode::grid);
  QCoreApplication::processEvents();
  ASSERT_TRUE(root.grab().toImage().save(dir + "/history-grid-dark.png"));
}

// Hits in scripts with vowel signs and vowel marks, found by a query written
// without them: the highlight takes in the whole word with its marks.
TEST_F(HistoryListTest, ScreenshotsOfHindiAndArabicHits) {
  addClips({{"hi-1", QString::fromUtf16(u"नमस्ते दुनिया, आज मौसम बहुत अच्छा है और हम बाज़ार जा रहे हैं"), std::nullopt, 60},
            {"hi-2", QString::fromUtf16(u"सुबह की सैर के बाद सबको नमस्ते कहा"), std::nullopt, 120},
            {"hi-3", QString::fromUtf16(u"किताब पढ़ना मुझे पसंद है"), std::nullopt, 180},
            {"ar-1", QString::fromUtf16(u"اَلْكِتَابُ عَلَى الطَّاوِلَةِ بِجَانِبِ النَّافِذَةِ"), std::nullopt, 240},
            {"ar-2", QString::fromUtf16(u"قرأت الكتاب الجديد في المكتبة العامة أمس"), std::nullopt, 300},
            {"ar-3", QString::fromUtf16(u"مرحبا بالعالم العربي"), std::nullopt, 360}});
  QWidget root;
  // At the window's least size.
  auto* list = showWholePane(root, KorvelTheme::lightThemeForVariant(ThemeVariant::astra), {340, 420});
  ASSERT_NE(list, nullptr);
  const QString dir = screenshotDir();
  // The ids are in sorted order because the shown ids are sorted before comparing; the order of
  // the hits is not tested. The Arabic query has no vowel marks, yet the marked word is expected
  // with them.
  const struct {
    const char16_t* query;
    QStringList ids;
    const char16_t* marked;
    const char* file;
  } searches[] = {
      {u"नमस्ते", {"hi-1", "hi-2"}, u"[[नमस्ते]]", "history-search-hindi.png"},
      {u"الكتاب", {"ar-1", "ar-2"}, u"[[اَلْكِتَابُ]]", "history-search-arabic.png"},
  };
  auto* field = root.findChild<QLineEdit*>("historySearchField");
  ASSERT_NE(field, nullptr);
  for (const auto& search : searches) {
    // The last search is cleared by the field's own button (selecting its
    // text would keep a word the library knows as a keyword pill), then the
    // query is typed through the input method, as a user does.
    const QList<QAction*> actions = field->actions();
    // The button is looked up by its tooltip and must exist in the first round too, when the field
    // is still empty.
    const auto clear = std::find_if(actions.begin(), actions.end(),
                                    [](const QAction* action) { return action->toolTip() == "Clear"; });
    ASSERT_NE(clear, actions.end());
    (*clear)->trigger();
    QInputMethodEvent typed;
    typed.setCommitString(QString::fromUtf16(search.query));
    QCoreApplication::sendEvent(field, &typed);
    QStringList shown;
    ASSERT_TRUE(eventually([&] {
      // The lambda runs once per poll, so ids from the previous try have to be dropped. The list
      // lives outside it so that the failure message can print the last try.
      shown.clear();
      for (const ClipSearchResult& result : list->shownResults()) shown << result.clip.id;
      shown.sort();
      return shown == search.ids;
    })) << search.file << " shows " << shown.join(u' ').toStdString();
    // One result with the marked word is enough. A result without a snippet counts as empty text
    // and cannot match.
    const bool marked = std::any_of(list->shownResults().begin(), list->shownResults().end(), [&](const auto& r) {
      return r.snippet.value_or(QString()).contains(QString::fromUtf16(search.marked));
    });
    EXPECT_TRUE(marked) << search.file;
    QCoreApplication::processEvents();
    ASSERT_TRUE(root.grab().toImage().save(dir + '/' + search.file));
  }
}

// A word of Chinese or Japanese deep inside an English text is found through
// the index of scripts written without spaces, whose snippet once began at
// the text's start: the row's two lines showed the English before it and no hit.
TEST_F(HistoryListTest, AHitDeepInsideAMostlyEnglishTextIsInTheRowsLines) {
  addClips({{"ja-en", QString::fromUtf16(u"Minutes. We met the client today to review the quarterly roadmap, the "
                                         u"budget, the hiring plan and the launch checklist for the new office. Then "
                                         u"we walked through the support queue, the open invoices, the renewal dates "
                                         u"and the travel plans for the spring conference, and the design team showed "
                                         u"the new onboarding screens. At the end the team agreed that the contract "
                                         u"with the 東京 partners goes out on Friday."),
             std::nullopt, 60},
            {"en", QString("A note about the quarterly roadmap"), std::nullopt, 120}});
  QWidget root;
  auto* list = showWholePane(root, KorvelTheme::lightThemeForVariant(ThemeVariant::astra), {340, 420});
  ASSERT_NE(list, nullptr);
  auto* field = root.findChild<QLineEdit*>("historySearchField");
  ASSERT_NE(field, nullptr);
  QInputMethodEvent typed;
  typed.setCommitString(QString::fromUtf16(u"東京"));
  QCoreApplication::sendEvent(field, &typed);
  // Both clips are listed while there is no query, so a single result shows that the search has
  // taken effect.
  ASSERT_TRUE(eventually([&] { return list->shownResults().size() == 1; }));
  QCoreApplication::processEvents();

  QListView* view = nullptr;
  // The window may hold other list views, so the history list is recognised by its delegate, and
  // it must be visible.
  for (QListView* candidate : root.findChildren<QListView*>())
    if (qobject_cast<HistoryItemDelegate*>(candidate->itemDelegate()) && candidate->isVisible()) view = candidate;
  ASSERT_NE(view, nullptr);
  const QModelIndex index = view->model()->index(0, 0);
  const QRect cell = view->visualRect(index);
  int hits = 0;
  // The delegate is asked where it would draw each part of the row, with the font the view uses,
  // so the check does not depend on reading pixels.
  for (const HistoryItemDelegate::Part& part :
       qobject_cast<HistoryItemDelegate*>(view->itemDelegate())->partsOf(cell, index, view->viewport()->font())) {
    if (part.what != "hit") continue;
    ++hits;
    EXPECT_TRUE(cell.contains(part.area)) << "a hit drawn outside its row";
  }
  // A count of 0 would mean that the word was found but cut from the row's lines. The snippet is
  // printed to show where the passage began.
  EXPECT_EQ(hits, 1) << list->shownResults().front().snippet.value_or(QString()).toStdString();

  ASSERT_TRUE(root.grab().toImage().save(screenshotDir() + "/history-search-cjk-in-english.png"));
}

}  // namespace
}  // namespace korvel
