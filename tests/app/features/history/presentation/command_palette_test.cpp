#include "features/history/presentation/widgets/command_palette.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "core/state/app_state.h"
#include "core/state/clips_state.h"
#include "core/widgets/overlay_dialog.h"
#include "features/history/presentation/widgets/palette_tiles.h"
#include "core/widgets/elided_label.h"
#include "history_view_fixture.h"

namespace korvel::test {
namespace {

QString labelOf(const PaletteEntry& entry) {
  if (const auto* action = std::get_if<ActionEntry>(&entry)) return action->label;
  return std::get<SearchResultEntry>(entry).result.clip.id;
}

class CommandPaletteTest : public HistoryViewFixture {
 protected:
  void TearDown() override {
    delete dialog_;
    HistoryViewFixture::TearDown();
  }
  CommandPalette& open() {
    window->show();
    dialog_ = CommandPalette::show(window.get());
    EXPECT_TRUE(dialog_);
    return *qobject_cast<CommandPalette*>(dialog_->card());
  }
  // Types `text` and waits for its list.
  void type(CommandPalette& palette, const QString& text) {
    QTest::keyClicks(palette.searchField(), text);
    ASSERT_TRUE(eventually([&] { return palette.shownBody() != "loading"; }));
  }
  void key(CommandPalette& palette, Qt::Key k) { QTest::keyClick(palette.searchField(), k); }
  int selectedTile(CommandPalette& palette) {
    for (int i = 0; i < int(palette.tiles().size()); ++i)
      if (palette.tiles()[i]->isSelected()) return i;
    return -1;
  }
  ViewType view() { return selectedViewProvider(*container).state(); }

  QPointer<OverlayDialog> dialog_;
};

// The shortcut pressed three times gives one palette, which keeps what was
// typed; once closed, the next press opens a fresh one.
TEST_F(CommandPaletteTest, AskedForAgainTheOpenPaletteIsTheOneShown) {
  CommandPalette& palette = open();
  QTest::keyClicks(palette.searchField(), "lis");
  EXPECT_EQ(CommandPalette::show(window.get()), dialog_.data());
  EXPECT_EQ(CommandPalette::show(window.get()), dialog_.data());
  EXPECT_EQ(window->findChildren<OverlayDialog*>("commandPaletteDialog").size(), 1);
  EXPECT_EQ(palette.searchField()->text(), "lis");
  dialog_->reject();
  QPointer<OverlayDialog> again = CommandPalette::show(window.get());
  ASSERT_TRUE(again);
  EXPECT_NE(again.data(), dialog_.data());
  EXPECT_EQ(qobject_cast<CommandPalette*>(again->card())->searchField()->text(), "");
  delete dialog_;
  dialog_ = again;
}

TEST_F(CommandPaletteTest, ActionsComeFirstThenClipHitsAndEnterRunsTheSelectedEntryOnce) {
  addClips({{"notes", "history of the notes", std::nullopt, 60}, {"old", "history lesson", std::nullopt, 120},
            {"other", "nothing here"}});
  selectedViewProvider(*container).select(ViewType::settings);
  CommandPalette& palette = open();
  EXPECT_EQ(palette.shownBody(), "switcher");
  type(palette, "history");
  ASSERT_EQ(palette.shownBody(), "list");
  QStringList listed;
  for (const PaletteEntry& entry : palette.entries()) listed << labelOf(entry);
  ASSERT_EQ(listed.size(), 4);
  EXPECT_EQ(listed.mid(0, 2), (QStringList{"Go to History", "Clear All History"}));
  EXPECT_EQ(QSet<QString>(listed.begin() + 2, listed.end()), (QSet<QString>{"notes", "old"}));

  // Up from the first wraps to the last; Down from the last to the first.
  key(palette, Qt::Key_Up);
  EXPECT_EQ(palette.keyboardSelectedIndex(), 3);
  EXPECT_EQ(selectedTile(palette), 3);
  key(palette, Qt::Key_Down);
  EXPECT_EQ(palette.keyboardSelectedIndex(), 0);

  int runs = 0;
  QObject::connect(&selectedViewProvider(*container), &NotifierBase::changed, [&] { ++runs; });
  key(palette, Qt::Key_Return);
  EXPECT_EQ(view(), ViewType::clipboard);
  EXPECT_EQ(runs, 1) << "one press of Enter runs one entry";
  EXPECT_TRUE(eventually([&] { return dialog_.isNull(); })) << "running an entry closes the palette";
}

TEST_F(CommandPaletteTest, AClipHitOpensTheHistoryViewOnThatClip) {
  addClips({{"hit", "quarterly figures"}});
  selectedViewProvider(*container).select(ViewType::folders);
  CommandPalette& palette = open();
  type(palette, "quarterly");
  ASSERT_EQ(palette.entries().size(), 1u);
  palette.tiles().front()->click();
  EXPECT_EQ(selectedClipIdProvider(*container).state(), "hit");
  EXPECT_EQ(view(), ViewType::clipboard);
}

TEST_F(CommandPaletteTest, ASecretHitIsNamedByItsKindWithoutSnippet) {
  addClips({{"key", "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAABG5vbmU\n-----END OPENSSH PRIVATE KEY-----",
             QString("#Sensitive")}});
  CommandPalette& palette = open();
  type(palette, "PRIVATE");
  ASSERT_EQ(palette.shownBody(), "list");
  ASSERT_EQ(palette.tiles().size(), 1u);
  QStringList texts;
  for (QLabel* label : palette.tiles()[0]->findChildren<QLabel*>()) texts << label->text();
  for (ElidedLabel* label : palette.tiles()[0]->findChildren<ElidedLabel*>()) texts << label->fullText();
  const QString shown = texts.join('\n');
  EXPECT_TRUE(shown.contains("Private key \u00B7 BEGIN\u2026"));
  EXPECT_FALSE(shown.contains("PRIVATE KEY")) << shown.toStdString();
  EXPECT_FALSE(shown.contains("b3BlbnNz"));
  EXPECT_EQ(palette.tiles()[0]->accessibleName(), "Private key \u00B7 BEGIN\u2026");
}

// Nothing matched: the one row, "Search and Discover", runs on a click or on
// Enter (the row a keyboard user sees selected); the arrows have nothing to move.
TEST_F(CommandPaletteTest, BlanksAndMissesShowTheDiscoverTileThatEnterRuns) {
  CommandPalette& palette = open();
  key(palette, Qt::Key_Return);  // the switcher lists nothing to run
  EXPECT_FALSE(dialog_.isNull());
  EXPECT_EQ(view(), ViewType::clipboard);
  type(palette, "   ");
  ASSERT_EQ(palette.shownBody(), "empty");
  EXPECT_TRUE(palette.findChild<QLabel*>("nothingMatched"));
  auto* discover = palette.findChild<ActionTile*>();
  ASSERT_TRUE(discover);
  EXPECT_EQ(discover->label(), "Search and Discover \"   \"...");
  EXPECT_TRUE(discover->isSelected());
  key(palette, Qt::Key_Down);
  key(palette, Qt::Key_Up);
  EXPECT_FALSE(dialog_.isNull()) << "the arrows do nothing on the empty state";
  EXPECT_EQ(view(), ViewType::clipboard);
  key(palette, Qt::Key_Return);
  EXPECT_EQ(view(), ViewType::discovery);
  EXPECT_TRUE(eventually([&] { return dialog_.isNull(); })) << "running the row closes the palette";

  selectedViewProvider(*container).select(ViewType::clipboard);
  CommandPalette& again = open();
  type(again, "zzqx");
  ASSERT_EQ(again.shownBody(), "empty");
  again.findChild<ActionTile*>()->click();
  EXPECT_EQ(view(), ViewType::discovery);
}

TEST_F(CommandPaletteTest, AShorterListMovesTheSelectionToItsEnd) {
  addNumberedClips(5);
  CommandPalette& palette = open();
  type(palette, "number");
  ASSERT_EQ(palette.entries().size(), 5u);
  key(palette, Qt::Key_Up);
  EXPECT_EQ(palette.keyboardSelectedIndex(), 4);
  awaitFuture(db().deleteWhere(db().clipEvents(), "id IN ('clip-0', 'clip-1')"));
  ASSERT_TRUE(eventually([&] { return palette.entries().size() == 3u; }));
  EXPECT_EQ(palette.keyboardSelectedIndex(), 2);
  EXPECT_EQ(selectedTile(palette), 2);
}

TEST_F(CommandPaletteTest, ClearAllHistoryAsksFirstAndCancelKeepsEverything) {
  addNumberedClips(3);
  for (const bool confirm : {false, true}) {
    CommandPalette& palette = open();
    type(palette, "clear all");
    ASSERT_EQ(palette.entries().size(), 1u);
    key(palette, Qt::Key_Return);
    QMessageBox* box = nullptr;
    ASSERT_TRUE(eventually([&] { return (box = window->findChild<QMessageBox*>("clearAllHistoryDialog")); }));
    if (confirm) box->findChild<QPushButton*>("deleteAllClipsButton")->click();
    else box->reject();
    settle();
    const qint64 left = awaitFuture(db().run([](DatabaseConnection& c) {
      return readInteger(c.selectValue(QStringLiteral("SELECT COUNT(*) FROM clip_events")));
    }));
    EXPECT_EQ(left, confirm ? 0 : 3);
    ASSERT_TRUE(eventually([&] { return dialog_.isNull(); }));
  }
}

TEST_F(CommandPaletteTest, EscapeClosesAndTheSwitcherMarksTheCurrentView) {
  selectedViewProvider(*container).select(ViewType::folders);
  CommandPalette& palette = open();
  QStringList active;
  for (const SwitcherItem* item : palette.findChildren<SwitcherItem*>())
    if (item->isActive()) active << item->label();
  EXPECT_EQ(active, QStringList{"Folders"});
  key(palette, Qt::Key_Escape);
  EXPECT_TRUE(eventually([&] { return dialog_.isNull(); }));
  EXPECT_EQ(view(), ViewType::folders);
}

}  // namespace
}  // namespace korvel::test
