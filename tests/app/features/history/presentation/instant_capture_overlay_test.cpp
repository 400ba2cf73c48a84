#include "features/history/presentation/widgets/instant_capture_overlay.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPointer>

#include "core/state/app_state.h"
#include "core/state/clips_state.h"
#include "core/state/folder_state.h"
#include "core/theme/korvel_snack_bar.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/overlay_dialog.h"
#include "history_view_fixture.h"

namespace korvel::test {
namespace {

class InstantCaptureTest : public HistoryViewFixture {
 protected:
  InstantCaptureOverlay& open() {
    window->show();
    closed_ = InstantCaptureOverlay::show(window.get());
    dialog_ = window->findChild<OverlayDialog*>("instantCaptureDialog");
    EXPECT_TRUE(dialog_);
    return *qobject_cast<InstantCaptureOverlay*>(dialog_->card());
  }
  QStringList listed(InstantCaptureOverlay& finder) {
    QStringList out;
    for (const ClampedText* text : finder.findChildren<ClampedText*>("finderPayload")) out << text->text();
    return out;
  }
  bool listShows(InstantCaptureOverlay& finder, const QStringList& payloads) {
    return eventually([&] { return finder.shownBody() == "list" && listed(finder) == payloads; });
  }

  QFuture<void> closed_;
  QPointer<OverlayDialog> dialog_;
};

TEST_F(InstantCaptureTest, TheHotkeyPressedAgainKeepsOneFinder) {
  InstantCaptureOverlay& finder = open();
  QTest::keyClicks(finder.searchField(), "tram");
  QFuture<void> second = InstantCaptureOverlay::show(window.get());
  InstantCaptureOverlay::show(window.get());
  EXPECT_EQ(window->findChildren<OverlayDialog*>("instantCaptureDialog").size(), 1);
  EXPECT_EQ(finder.searchField()->text(), "tram");
  EXPECT_FALSE(second.isFinished());
  dialog_->reject();
  EXPECT_TRUE(eventually([&] { return second.isFinished() && closed_.isFinished(); }));
}

TEST_F(InstantCaptureTest, TheFieldSearchesTheHistoryUntilTheFinderCloses) {
  addClips({{"a", "alpha report", std::nullopt, 60}, {"b", "beta memo", std::nullopt, 120}});
  searchQueryProvider(*container).set("alpha");
  InstantCaptureOverlay& finder = open();
  EXPECT_EQ(finder.searchField()->text(), "");
  EXPECT_TRUE(listShows(finder, {"alpha report"})) << "the list is the history as filtered now";
  QTest::keyClicks(finder.searchField(), "b");
  EXPECT_EQ(searchQueryProvider(*container).state(), "b");
  QTest::keyClicks(finder.searchField(), "eta");
  EXPECT_TRUE(listShows(finder, {"beta memo"}));
  QTest::keyClick(finder.searchField(), Qt::Key_Escape);
  EXPECT_TRUE(eventually([&] { return closed_.isFinished(); }));
  EXPECT_EQ(searchQueryProvider(*container).state(), "alpha") << "closing gives the history its own search back";
}

TEST_F(InstantCaptureTest, ArrowsMoveTheHighlightAndEnterCopiesItExactly) {
  // Row text (collapsed) to the payload as stored.
  const QMap<QString, QString> payloads{{"first memo with a tab", "first memo\twith a tab"},
                                        {"second memo over two lines", "second memo\nover two lines"},
                                        {"third memo", "third memo"}};
  addClips({{"a", payloads.value("first memo with a tab"), std::nullopt, 60},
            {"b", payloads.value("second memo over two lines"), std::nullopt, 120},
            {"c", "third memo", std::nullopt, 180},
            {"d", "unrelated", std::nullopt, 240}});
  InstantCaptureOverlay& finder = open();
  QTest::keyClicks(finder.searchField(), "memo");
  ASSERT_TRUE(eventually([&] { return finder.shownBody() == "list" && listed(finder).size() == 3; }));
  const QStringList rows = listed(finder);
  EXPECT_EQ(finder.keyboardSelectedIndex(), 0) << "a new search starts on its first hit";
  QTest::keyClick(finder.searchField(), Qt::Key_Up);
  EXPECT_EQ(finder.keyboardSelectedIndex(), 2) << "Up on the first goes to the last";
  QTest::keyClick(finder.searchField(), Qt::Key_Down);
  QTest::keyClick(finder.searchField(), Qt::Key_Down);
  EXPECT_EQ(finder.keyboardSelectedIndex(), 1);
  EXPECT_EQ(finder.searchField()->text(), "memo") << "the arrows never reach the field";

  QApplication::clipboard()->clear();
  QTest::keyClick(finder.searchField(), Qt::Key_Return);
  EXPECT_EQ(QApplication::clipboard()->text(), payloads.value(rows[1])) << "the second hit, exactly as stored";
  EXPECT_TRUE(eventually([&] { return closed_.isFinished(); }));
  EXPECT_EQ(searchQueryProvider(*container).state(), "") << "the history search is as it was";
}

TEST_F(InstantCaptureTest, KeysTypedAheadOfTheResultsActOnThemOnceTheyArrive) {
  // Newest first: "one memo", then "two memo".
  addClips({{"a", "one memo", std::nullopt, 60}, {"b", "two memo", std::nullopt, 120}, {"c", "other", std::nullopt, 30}});
  InstantCaptureOverlay& finder = open();
  ASSERT_TRUE(eventually([&] { return finder.shownBody() == "list"; }));
  QApplication::clipboard()->clear();
  // As fast as a key tool types: the search is still running at Down and Enter.
  QTest::keyClicks(finder.searchField(), "memo");
  ASSERT_EQ(finder.shownBody(), "loading");
  QTest::keyClick(finder.searchField(), Qt::Key_Down);
  QTest::keyClick(finder.searchField(), Qt::Key_Return);
  EXPECT_TRUE(eventually([&] { return closed_.isFinished(); }));
  EXPECT_EQ(QApplication::clipboard()->text(), "two memo") << "the second hit, not the first";
}

TEST_F(InstantCaptureTest, EnterWithNothingListedCopiesNothingAndStaysOpen) {
  addClips({{"a", "alpha", std::nullopt, 60}});
  InstantCaptureOverlay& finder = open();
  QTest::keyClicks(finder.searchField(), "zzqx");
  ASSERT_TRUE(eventually([&] { return finder.shownBody() == "empty"; }));
  QApplication::clipboard()->setText("untouched");
  QTest::keyClick(finder.searchField(), Qt::Key_Return);
  EXPECT_EQ(QApplication::clipboard()->text(), "untouched");
  EXPECT_FALSE(closed_.isFinished());
}

TEST_F(InstantCaptureTest, RowsCollapseThePayloadAndACopyKeepsItExactly) {
  const QString payload = "first line\n\tindented\tcolumns  \n";
  addClips({{"multi", payload, std::nullopt, 59 * 60}, {"none", "plain", std::nullopt, 2 * 3600}});
  awaitFuture(db().run([](DatabaseConnection& c) {
    return c.execute("UPDATE clip_events SET source_app = 'com.example.Notes' WHERE id = 'multi'");
  }));
  InstantCaptureOverlay& finder = open();
  ASSERT_TRUE(listShows(finder, {"first line indented columns", "plain"}));
  QStringList meta;
  for (const QLabel* label : finder.findChildren<QLabel*>("finderMeta")) meta << label->text();
  EXPECT_EQ(meta, (QStringList{"com.example.Notes • 59m ago", "2h ago"}));

  QApplication::clipboard()->clear();
  InstantCaptureOverlay* shown = &finder;
  ClipEvent clip;
  clip.payload = payload;
  shown->copyClip(clip);
  EXPECT_EQ(QApplication::clipboard()->text(), payload);
  KorvelSnackBar* bar = currentSnackBar(window.get());
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->message(), "Copied to clipboard");
  EXPECT_EQ(bar->displayMs(), InstantCaptureOverlay::kCopiedMessageMs);
  EXPECT_TRUE(eventually([&] { return closed_.isFinished(); }));
}

TEST_F(InstantCaptureTest, FoldersViewListsOnlyTheSelectedFolder) {
  addClips({{"in", "inside the folder", std::nullopt, 60}, {"out", "outside", std::nullopt, 120}});
  const qint64 folder = awaitFuture(db().createCollection("Work", 0xff336699));
  awaitFuture(db().addClipToCollection("in", folder));
  selectedViewProvider(*container).select(ViewType::folders);
  selectedCollectionIdProvider(*container).setState(folder);
  InstantCaptureOverlay& finder = open();
  EXPECT_TRUE(listShows(finder, {"inside the folder"}));
  QTest::keyClicks(finder.searchField(), "zzqx");
  EXPECT_TRUE(eventually([&] { return finder.shownBody() == "empty"; }));
  EXPECT_TRUE(finder.findChild<QLabel*>("finderEmpty"));
}

}  // namespace
}  // namespace korvel::test
