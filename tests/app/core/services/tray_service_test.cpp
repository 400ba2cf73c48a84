/*
 * Checks the tray menu at two levels. Plain functions turn a clip list into ordered entries and
 * labels, which are compared value by value. TrayService then runs on a test database with a
 * window attached to navigatorKey: entry keys go to onTrayMenuItemClick, and the outcome is read
 * from the clipboard, the selected view and row counts. The menu follows the history list with a
 * delay, so checks of changed contents wait with eventually.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include "app/core/state/history_fixture.h"
#include "core/database/database_connection.h"
#include "core/services/tray_service.h"
#include "core/state/app_state.h"
#include "core/state/clips_state.h"
#include "core/state/navigator_key.h"
#include "core/state/settings_state.h"
#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_theme_host.h"

namespace korvel {
namespace {

using test::ClipSpec;

ClipEvent clipWith(const QString& id, const QString& payload) {
  ClipEvent clip;
  clip.id = id;
  clip.payload = payload;
  return clip;
}

QStringList keysOf(const QList<TrayMenuEntry>& entries) {
  QStringList keys;
  for (const TrayMenuEntry& e : entries) keys << (e.isSeparator() ? QStringLiteral("-") : e.key);
  return keys;
}

TEST(TrayMenu, EntriesInOrderWithAtMostFifteenClips) {
  EXPECT_EQ(keysOf(trayMenuEntries({})),
            (QStringList{"show_window", "quick_capture", "search_clips", "-", "clear_clips", "open_settings", "-",
                         "customer_support", "mailing_list", "rate_app", "-", "exit_app"}));
  const QList<TrayMenuEntry> empty = trayMenuEntries({});
  EXPECT_EQ(empty[0].label, "Korvel");
  EXPECT_EQ(empty[2].label, "Search Clips...");
  EXPECT_EQ(empty[5].label, "Preferences...");
  EXPECT_EQ(empty.last().label, "Quit");

  // More clips than the limit, so the menu must stop after c14. Clips bring their own separator
  // after them; with none, a single separator stands between search and clear.
  QList<ClipEvent> forty;
  for (int i = 0; i < 40; ++i) forty << clipWith(QString("c%1").arg(i), QString("clip %1").arg(i));
  const QStringList keys = keysOf(trayMenuEntries(forty));
  QStringList expected{"show_window", "quick_capture", "search_clips", "-"};
  for (int i = 0; i < 15; ++i) expected << QString("clip_c%1").arg(i);
  expected << "-" << "clear_clips" << "open_settings" << "-" << "customer_support" << "mailing_list" << "rate_app"
           << "-" << "exit_app";
  EXPECT_EQ(keys, expected);
}

TEST(TrayMenu, ClipLabels) {
  const QString fifty(50, 'a');
  const QString sixty(60, 'b');
  // 58 units in all, so the label must be cut. Cutting after 47 units would split the pair, so it
  // ends after 46 and comes to 49 units with the dots, not 50.
  const QString emoji = QString(46, 'c') + QStringLiteral("\U0001F600") + QString(10, 'd');  // a pair at units 47-48
  const std::pair<QString, QString> cases[] = {
      {"  two\n\n  words \t", "two words"},
      {fifty, fifty},
      {sixty, QString(47, 'b') + "..."},
      {emoji, QString(46, 'c') + "..."},  // the cut keeps the emoji whole by leaving it out
      {"", ""},
  };
  for (const auto& [payload, label] : cases) EXPECT_EQ(trayClipLabel(payload), label) << payload.toStdString();
  EXPECT_EQ(trayClipLabel(sixty).size(), 50);
}

class TrayServiceTest : public test::HistoryFixture {
 protected:
  // The base set-up comes first because attach() needs the container from the base fixture. The
  // theme host is a child of the window, which deletes it, so nothing else may.
  void SetUp() override {
    HistoryFixture::SetUp();
    window_ = std::make_unique<QWidget>();
    window_->resize(400, 300);
    auto* theme = new KorvelThemeHost(window_.get(), false);
    theme->setTheme(KorvelTheme::darkThemeForVariant(ThemeVariant::astra), false);
    navigatorKey().attach(window_.get(), container.get());
  }
  // Runs in reverse order: the shared key lets go of the window and container before either is
  // destroyed. detach() has to bear a second call, since one test has already made the first.
  void TearDown() override {
    navigatorKey().detach();
    window_.reset();
    HistoryFixture::TearDown();
  }
  TrayService& tray() { return trayServiceProvider(*container); }
  QStringList menuTexts() {
    QStringList texts;
    for (QAction* a : tray().menu()->actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
  }
  qint64 rows(const char* table) {
    return test::awaitFuture(db().run([table](DatabaseConnection& c) {
      return std::get<long long>(c.selectValue(QStringLiteral("SELECT COUNT(*) FROM ") + table));
    }));
  }

  std::unique_ptr<QWidget> window_;
};

TEST_F(TrayServiceTest, TheMenuFollowsTheHistoryListAndClickedClipsGoToTheClipboard) {
  addClips({{"a", "Tom & Jerry"}, {"b", "second  clip", std::nullopt, 60}});
  tray().init();
  tray().init();  // idempotent
  ASSERT_TRUE(eventually([&] { return menuTexts().contains("Tom && Jerry"); }));
  // Three fixed entries and a separator come first, so clips start at index 4. Qt reads a single &
  // in a menu text as a shortcut mark, hence the doubling. The separator right after two clips
  // also shows that the second init() added no entries.
  EXPECT_EQ(menuTexts().mid(4, 3), (QStringList{"Tom && Jerry", "second clip", "-"}));

  test::awaitFuture(tray().onTrayMenuItemClick("clip_b"));
  EXPECT_EQ(QApplication::clipboard()->text(), "second  clip");  // the payload itself, not its label
  test::awaitFuture(tray().onTrayMenuItemClick("clip_gone"));
  EXPECT_EQ(QApplication::clipboard()->text(), "second  clip");

  addClips({{"c", "newest"}});
  EXPECT_TRUE(eventually([&] { return menuTexts().value(4) == "newest"; }));

  test::awaitFuture(tray().onTrayMenuItemClick("quick_capture"));
  EXPECT_EQ(selectedViewProvider(*container).state(), ViewType::discovery);
  // SetUp never shows the window, so its being visible here is the work of the click.
  EXPECT_TRUE(window_->isVisible());
  test::awaitFuture(tray().onTrayMenuItemClick("open_settings"));
  EXPECT_EQ(selectedViewProvider(*container).state(), ViewType::settings);

  test::awaitFuture(tray().dispose());
  EXPECT_EQ(tray().menu(), nullptr);
  EXPECT_FALSE(tray().isInitialized());
}

TEST_F(TrayServiceTest, ClearAsksFirstAndKeepsNotebooks) {
  addClips({{"a", "alpha"}, {"b", "beta"}});
  test::awaitFuture(db().transaction([](DatabaseConnection& c) {
    const qint64 folder = c.insert(CollectionsCompanion::insert("Research", 0xFF112233));
    c.insert(CollectionItemsCompanion::insert(folder, "a"));
    c.insert(SavedSearchesCompanion::insert("alpha"));
    c.insert(SynthesisDocumentsCompanion::insert("brief-1"));
    c.insert(NotebooksCompanion::insert("nb-1", "Notebook"));
    return 0;
  }));
  tray().init();
  // Counted before clearing, since the database may hold notebooks besides the one added above.
  const qint64 notebooks = rows("notebooks");
  ASSERT_GE(notebooks, 1);

  // Waits for the dialog, checks its wording and presses the button with the given text. EXPECT
  // does not leave the lambda on failure, so the null check has to.
  const auto answer = [&](const QString& button) {
    QMessageBox* box = nullptr;
    EXPECT_TRUE(eventually([&] { return (box = window_->findChild<QMessageBox*>("clearAllClipsDialog")) != nullptr; }));
    if (!box) return;
    EXPECT_EQ(box->windowTitle(), "Clear All Clips?");
    EXPECT_EQ(box->informativeText(),
              "This will permanently delete all captured analytical data from your local database.");
    for (QAbstractButton* b : box->buttons())
      if (b->text() == button) b->click();
  };

  // The click's future finishes only after an answer, so answer() has to run before awaitFuture.
  // The other way round, the test would wait on a dialog that nobody closes.
  QFuture<void> cancelled = tray().onTrayMenuItemClick("clear_clips");
  answer("Cancel");
  test::awaitFuture(cancelled);
  EXPECT_EQ(rows("clip_events"), 2);

  QFuture<void> cleared = tray().onTrayMenuItemClick("clear_clips");
  // Saves a picture only if the dialog is already up; otherwise the step is skipped and answer()
  // does the waiting. processEvents() lets pending layout and painting happen before the grab.
  if (auto* box = window_->findChild<QMessageBox*>("clearAllClipsDialog")) {
    const QString dir = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/desktop";
    QDir().mkpath(dir);
    QCoreApplication::processEvents();
    EXPECT_TRUE(box->grab().save(dir + "/clear-dialog.png"));
  }
  answer("Clear Everything");
  test::awaitFuture(cleared);
  for (const char* table : {"clip_events", "collections", "collection_items", "saved_searches", "synthesis_documents"})
    EXPECT_EQ(rows(table), 0) << table;
  EXPECT_EQ(rows("notebooks"), notebooks);
  // The emptied history rebuilds the menu without clip entries.
  EXPECT_TRUE(eventually([&] { return menuTexts().mid(3, 2) == (QStringList{"-", "Clear"}); }));
}

TEST_F(TrayServiceTest, ClearWithoutAWindowClearsNothing) {
  addClips({{"a", "alpha"}});
  navigatorKey().detach();
  // With no window to hold the question there is no consent, so nothing is deleted. The future
  // still has to finish, or the test would not get past this line.
  test::awaitFuture(tray().onTrayMenuItemClick("clear_clips"));
  EXPECT_EQ(rows("clip_events"), 1);
}

}  // namespace
}  // namespace korvel
