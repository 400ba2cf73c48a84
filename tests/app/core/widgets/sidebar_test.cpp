#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QTest>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>

#include "app/core/state/history_fixture.h"
#include "core/state/clips_state.h"
#include "core/state/folder_state.h"
#include "core/state/settings_state.h"
#include "core/widgets/add_content_sheet.h"
#include "core/widgets/discovery_history_panel.h"
#include "core/widgets/history_list_pane.h"
#include "core/widgets/history_search_area.h"
#include "core/widgets/resource_picker.h"
#include "core/widgets/sidebar.h"

namespace korvel {
namespace {

TEST(SidebarTitle, PerViewAndFolder) {
  const std::vector<Collection> folders{{.id = 3, .name = "Work"}, {.id = 3, .name = "Later"}};
  struct Case {
    ViewType view;
    std::optional<qint64> folder;
    std::optional<std::vector<Collection>> list;
    QString title;
  };
  for (const Case& c : std::vector<Case>{
           {ViewType::clipboard, {}, {}, "History"},
           {ViewType::settings, {}, {}, "Settings"},
           {ViewType::discovery, {}, {}, "Discovery"},
           {ViewType::briefStudio, {}, {}, "Brief Studio"},
           {ViewType::triage, {}, {}, "Review"},
           {ViewType::dnaSettings, {}, {}, "Workspace Map"},
           {ViewType::taxonomy, {}, {}, "Taxonomy"},
           {ViewType::folders, {}, folders, "Folders"},
           {ViewType::folders, 3, std::nullopt, "Folders"},
           {ViewType::folders, 9, folders, "Folders"},
           {ViewType::folders, 3, folders, "Work"},
       })
    EXPECT_EQ(sidebarTitle(c.view, c.folder, c.list), c.title) << static_cast<int>(c.view);
}

class SidebarTest : public test::HistoryFixture {
 protected:
  Sidebar& pane() {
    if (!pane_) {
      pane_ = std::make_unique<Sidebar>(*container);
      pane_->resize(320, 700);
      pane_->show();
    }
    return *pane_;
  }
  void TearDown() override {
    pane_.reset();
    HistoryFixture::TearDown();
  }
  void select(ViewType view) {
    selectedViewProvider(*container).select(view);
    QCoreApplication::processEvents();
  }
  std::unique_ptr<Sidebar> pane_;
};

TEST_F(SidebarTest, HeaderFollowsTheRailAndTheView) {
  isNavigationSidebarVisibleProvider(*container).setState(false);
  EXPECT_EQ(pane().headerLeftInset(), 80);
  ASSERT_NE(pane().showFoldersButton(), nullptr);
  isNavigationSidebarVisibleProvider(*container).setState(true);
  EXPECT_EQ(pane().headerLeftInset(), 16);
  EXPECT_EQ(pane().showFoldersButton(), nullptr);

  EXPECT_EQ(pane().titleLabel()->text(), "History");
  EXPECT_NE(qobject_cast<SidebarSearchArea*>(pane().searchArea()), nullptr);
  EXPECT_NE(qobject_cast<ClipboardHistoryList*>(pane().panel()), nullptr);
  EXPECT_EQ(pane().headerAction(), nullptr);

  QWidget* list = pane().panel();
  select(ViewType::settings);
  EXPECT_EQ(pane().titleLabel()->text(), "Settings");
  EXPECT_EQ(pane().searchArea(), nullptr) << "only the history view has the history search";
  EXPECT_EQ(pane().panel(), list) << "the same panel keeps its state";

  select(ViewType::briefStudio);
  EXPECT_NE(pane().headerAction(), nullptr);
  EXPECT_EQ(pane().headerAction()->toolTip(), "New Brief");

  select(ViewType::discovery);
  EXPECT_EQ(pane().titleLabel()->text(), "Discovery");
  EXPECT_NE(qobject_cast<DiscoveryHistoryPanel*>(pane().panel()), nullptr);
  EXPECT_EQ(pane().headerAction(), nullptr);

  const qint64 folder = test::awaitFuture(db().createCollection("Research", 0));
  select(ViewType::folders);
  selectedCollectionIdProvider(*container).setState(folder);
  EXPECT_TRUE(eventually([&] { return pane().titleLabel()->text() == "Research"; }));
}

TEST_F(SidebarTest, DownFromTheSearchEntersTheListWhereCtrlCAndTheMenuKeyReachTheClip) {
  addClips({{"a", "alpha one note"}, {"b", "alpha two note", std::nullopt, 60},
            {"c", "alpha three note", std::nullopt, 120}, {"d", "beta", std::nullopt, 180}});
  auto* search = qobject_cast<SidebarSearchArea*>(pane().searchArea());
  auto* list = qobject_cast<ClipboardHistoryList*>(pane().panel());
  ASSERT_TRUE(search && list);
  pane().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&pane()));
  ASSERT_TRUE(eventually([&] { return list->shownResults().size() == 4u; }));

  search->field()->setFocus();
  QTest::keyClicks(search->field(), "alpha");
  ASSERT_TRUE(search->isCommitPending());
  QTest::keyClick(search->field(), Qt::Key_Down);
  EXPECT_FALSE(search->isCommitPending()) << "Down makes the typed text the search at once";
  ASSERT_TRUE(eventually([&] { return list->shownResults().size() == 3u && selectedClipIdProvider(*container).state(); }));
  EXPECT_TRUE(list->listView()->hasFocus());
  EXPECT_EQ(selectedClipIdProvider(*container).state(), list->shownResults()[0].clip.id) << "the first hit";

  QTest::keyClick(list->listView(), Qt::Key_Down);
  QTest::keyClick(list->listView(), Qt::Key_Down);
  const ClipEvent third = list->shownResults()[2].clip;
  EXPECT_EQ(selectedClipIdProvider(*container).state(), third.id);
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(list->listView(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_TRUE(eventually([&] { return QGuiApplication::clipboard()->text() == third.payload; }));

  // The Menu key comes as a keyboard context-menu event aimed at the list's
  // corner; Shift+F10 as a key. Both open the menu of the selected clip, at its row.
  const QRect thirdRow = list->listView()->visualRect(list->listView()->model()->index(2, 0));
  const int rowMiddle = list->listView()->viewport()->mapToGlobal(thirdRow.center()).y();
  QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(1, 1), QCursor::pos());
  QCoreApplication::sendEvent(list->listView(), &menuKey);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr) << "the Menu key opens the clip's menu";
  EXPECT_EQ(menu->activeAction()->text(), "Copy");
  EXPECT_NEAR(menu->geometry().top(), rowMiddle, 2) << "at the selected clip's row";
  menu->close();
  QTest::keyClick(list->listView(), Qt::Key_F10, Qt::ShiftModifier);
  menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  EXPECT_NEAR(menu->geometry().top(), rowMiddle, 2);
  menu->close();

  // Back by Shift+Tab and in again by Tab: the keyboard starts from the selection.
  selectedClipIdProvider(*container).setState(list->shownResults()[1].clip.id);
  search->field()->setFocus(Qt::BacktabFocusReason);
  list->listView()->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(list->keyboardSelectedIndex(), 1);
  QTest::keyClick(list->listView(), Qt::Key_Down);
  EXPECT_EQ(selectedClipIdProvider(*container).state(), list->shownResults()[2].clip.id);

  // As fast as a key tool types: all three Downs before the search's results are in.
  selectedClipIdProvider(*container).setState(std::nullopt);
  search->field()->setFocus();
  search->field()->clear();
  QTest::keyClicks(search->field(), "note");
  for (int i = 0; i < 3; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_TRUE(eventually([&] { return selectedClipIdProvider(*container).state() == list->shownResults()[2].clip.id; }))
      << "the steps count from the first hit once it is there";
}

TEST_F(SidebarTest, DiscoveryHistorySelectsAndDeselectsSavedSearches) {
  select(ViewType::discovery);
  auto* panel = qobject_cast<DiscoveryHistoryPanel*>(pane().panel());
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(eventually([&] { return panel->phase() == "empty"; }));
  const qint64 first = test::awaitFuture(db().saveSearch("rust async", std::nullopt));
  EXPECT_TRUE(eventually([&] { return panel->phase() == "list" && panel->list()->count() == 1; }));

  SavedSearch search;
  search.id = first;
  search.query = "rust async";
  panel->handleSearchTap(search);
  EXPECT_EQ(selectedSavedSearchIdProvider(*container).state(), first);
  EXPECT_EQ(searchQueryProvider(*container).state(), "rust async");
  panel->handleSearchTap(search);
  EXPECT_EQ(selectedSavedSearchIdProvider(*container).state(), std::nullopt);
  EXPECT_EQ(searchQueryProvider(*container).state(), "");
}

// Rows and tiles keep the same room from both sides of the pane, also beside a long query.
TEST_F(SidebarTest, SavedSearchesKeepEvenMarginsFromThePanesSides) {
  select(ViewType::discovery);
  auto* panel = qobject_cast<DiscoveryHistoryPanel*>(pane().panel());
  ASSERT_NE(panel, nullptr);
  const QString longQuery =
      QStringLiteral("schedulers of asynchronous runtimes compared across languages and their work stealing queues, "
                     "injection queues, local run queues and the slots that keep the newest task close at hand");
  test::awaitFuture(db().saveSearch(longQuery, std::nullopt));
  test::awaitFuture(db().saveSearch("tokio", std::nullopt));
  ASSERT_TRUE(eventually([&] { return panel->phase() == "list" && panel->list()->count() == 2; }));
  ASSERT_GT(panel->list()->fontMetrics().horizontalAdvance(longQuery), panel->width()) << "a query too long for the pane";
  for (const HistoryLayoutMode mode : {HistoryLayoutMode::list, HistoryLayoutMode::grid}) {
    test::awaitFuture(historyLayoutProvider(*container).setLayout(mode));
    QCoreApplication::processEvents();
    QListWidget* list = panel->list();
    int left = panel->width();
    int right = panel->width();
    for (int row = 0; row < list->count(); ++row) {
      const QRect item = list->visualItemRect(list->item(row));
      const QRect inPanel(list->viewport()->mapTo(panel, item.topLeft()), item.size());
      left = std::min(left, inPanel.left());
      right = std::min(right, panel->width() - 1 - inPanel.right());
      if (mode == HistoryLayoutMode::grid) {
        EXPECT_EQ(item.top(), 0) << "two tiles share the first row";
      }
    }
    const char* name = mode == HistoryLayoutMode::list ? "list" : "grid";
    EXPECT_GE(left, 12) << name;
    EXPECT_NEAR(right, left, 2) << name;
  }
}

TEST(AddContentSheet, ClipboardPreview) {
  EXPECT_EQ(previewClipboard(std::nullopt), "Clipboard is empty");
  EXPECT_EQ(previewClipboard(QString(" \n\t ")), "Clipboard is empty");
  EXPECT_EQ(previewClipboard(QString(140, 'a')), QString(140, 'a'));
  EXPECT_EQ(previewClipboard(QString(141, 'a')), QString(140, 'a') + "...");
  EXPECT_EQ(previewClipboard("  hi  "), "hi");
  // A secret on the clipboard is named by its kind.
  EXPECT_EQ(previewClipboard(QString("password: hunter2")), "Password");
  EXPECT_EQ(previewClipboard(QString("ghp_R2d2C3poX4wingY5anakin6Luke7Leia8Han9")), "Secret token");
  EXPECT_EQ(previewClipboard(QString("Reset your password: click the link")), "Reset your password: click the link");
}

class AddContentTest : public test::HistoryFixture {};

TEST_F(AddContentTest, RowsWithAndWithoutAFolder) {
  QWidget context;
  AddContentSheet plain(*container, std::nullopt, QString(" "), &context);
  EXPECT_EQ(plain.windowTitle(), "Import Content");
  ASSERT_EQ(plain.rows().size(), 3);
  QStringList hints;
  for (QAbstractButton* row : plain.rows()) hints << static_cast<AddContentRow*>(row)->keyHint();
  EXPECT_EQ(hints, (QStringList{"Ctrl+O", "Ctrl+L", "Ctrl+V"})) << "key hints name the keys of this system";
  EXPECT_EQ(static_cast<AddContentRow*>(plain.rows()[2])->subtitle(), "Clipboard is empty");
  EXPECT_FALSE(plain.rows()[0]->isEnabled()) << "no import service in this build: the row is off";

  AddContentSheet folder(*container, qint64{4}, std::nullopt, &context);
  EXPECT_EQ(folder.windowTitle(), "Add to Folder");
  EXPECT_EQ(folder.rows().size(), 5);
}

TEST_F(AddContentTest, SavedSearchPickerFiltersAndLinks) {
  const qint64 folder = test::awaitFuture(db().createCollection("Work", 0));
  test::awaitFuture(db().saveSearch("Rust async", std::nullopt));
  test::awaitFuture(db().saveSearch("linked already", std::nullopt, folder));
  QWidget context;
  showSavedSearchPicker(*container, folder, &context);
  auto* picker = context.window()->findChild<ResourcePicker*>("savedSearchPicker");
  if (!picker) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "savedSearchPicker") picker = qobject_cast<ResourcePicker*>(w);
  }
  ASSERT_NE(picker, nullptr);
  QPointer<ResourcePicker> guard(picker);
  EXPECT_TRUE(eventually([&] { return picker->list()->count() == 1; }));
  picker->searchField()->setText("zzz");
  EXPECT_TRUE(eventually([&] { return picker->message() == "No results found"; }));
  picker->searchField()->setText("RUST");
  EXPECT_TRUE(eventually([&] { return picker->list()->count() == 1; }));
  picker->choose(0);
  EXPECT_TRUE(eventually([&] {
    const auto v = test::awaitFuture(db().select<SavedSearchesTable>("query = ?", {QString("Rust async")}));
    return !v.empty() && v[0].collectionId == folder;
  }));
  // The picker closes itself (and goes) once the link is stored.
  EXPECT_TRUE(eventually([&] { return !guard || !guard->isVisible(); }));
  delete guard.data();
}

TEST_F(AddContentTest, ClipPickerListsRecentClipsOrSearchHits) {
  addClips({{"a", QString(101, 'x')}, {"b", "budget notes", QString("work"), 60},
            {"s", "password: hunter2", QString("#Sensitive"), 120}});
  const qint64 folder = test::awaitFuture(db().createCollection("Work", 0));
  QWidget context;
  showClipPicker(*container, folder, &context);
  ResourcePicker* picker = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "clipPicker") picker = qobject_cast<ResourcePicker*>(w);
  ASSERT_NE(picker, nullptr);
  QPointer<ResourcePicker> guard(picker);
  EXPECT_TRUE(eventually([&] { return picker->list()->count() == 3; }));
  EXPECT_EQ(picker->list()->item(0)->text(), QString(100, 'x') + "...\n#Untagged");
  EXPECT_EQ(picker->list()->item(2)->text(), "Password \u00B7 passwo\u2026\n#Sensitive")
      << "a secret is named, not shown";
  picker->searchField()->setText("budget");
  EXPECT_TRUE(eventually([&] { return picker->list()->count() == 1; }));
  picker->choose(0);
  EXPECT_TRUE(eventually([&] { return test::awaitFuture(db().getCollectionsForClip("b")) == std::vector<qint64>{folder}; }));
  // The picker closes itself (and goes) once the link is stored.
  EXPECT_TRUE(eventually([&] { return !guard || !guard->isVisible(); }));
  delete guard.data();
}

}  // namespace
}  // namespace korvel
