// The map settings controls and the lexicon manager over a real settings
// notifier: what each control shows, what it writes, the pills, the block
// that follows the word mode, and how they look.
#include "features/triage/presentation/widgets/halvex_dna_settings_controls.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include "app/core/state/history_fixture.h"
#include "core/state/halvex_dna_settings.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/korvel_switch.h"
#include "core/widgets/sliding_segmented_control.h"
#include "features/triage/presentation/widgets/exclusion_lexicon_manager.h"
#include "features/triage/presentation/widgets/exclusion_pills.h"
#include "support/application_look_guard.h"

namespace korvel::test {
namespace {

// The numbers are padded to two digits so that alphabetical order equals numerical order up to 100
// words: words(3) gives word00, word01, word02.
QStringList words(int count) {
  QStringList out;
  for (int i = 0; i < count; ++i) out << QStringLiteral("word%1").arg(i, 2, 10, QChar('0'));
  return out;
}

class SettingsControlsTest : public HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    container = std::make_unique<ProviderContainer>();
    // The load has to finish before a test writes its own state, or the loaded values could land
    // on top of it.
    awaitFuture(settings().loading());
  }
  void TearDown() override {
    // The controls were built on the container, so they go before the base class tears down.
    controls.reset();
    HistoryFixture::TearDown();
  }
  HalvexDnaSettingsNotifier& settings() { return halvexDnaSettingsProvider(*container); }
  // Replaces the whole list in the order given and keeps the other settings. It bypasses the add
  // field, so no typed-text rule applies to these words.
  void lexicon(const QStringList& list) { settings().setState(settings().state().copyWith({.exclusionLexicon = list})); }
  HalvexDnaSettingsControls& show() {
    controls = std::make_unique<HalvexDnaSettingsControls>(*container);
    controls->resize(640, 900);
    controls->show();
    QCoreApplication::processEvents();
    return *controls;
  }
  std::unique_ptr<HalvexDnaSettingsControls> controls;
};

TEST_F(SettingsControlsTest, ThePillsShowTheFirst36WordsAlphabeticallyAndAMorePill) {
  // The words go in backwards, so word00 in front can only come from sorting, not from the stored
  // order.
  QStringList reversed = words(36);
  std::reverse(reversed.begin(), reversed.end());
  lexicon(reversed);
  HalvexDnaSettingsControls& view = show();
  ASSERT_EQ(view.lexiconPills().size(), 36u);
  EXPECT_EQ(static_cast<ExclusionPill*>(view.lexiconPills().front())->word(), "word00");
  // Exactly 36 words still fit, so there is no pill for a remainder of zero.
  EXPECT_FALSE(view.morePill());
  EXPECT_EQ(view.lexiconCount()->text(), "36 words");

  // "zzz" is stored first but sorts last, so it is the word left out: 37 - 36 = 1 more, and word35
  // is the last pill shown.
  lexicon(QStringList{"zzz"} + words(36));
  ASSERT_TRUE(view.morePill());
  EXPECT_EQ(view.morePill()->text(), "+1 more");
  EXPECT_EQ(static_cast<ExclusionPill*>(view.lexiconPills().back())->word(), "word35");
  // 50 - 36 = 14. The view follows the settings while it is shown, with no new show() call.
  lexicon(words(50));
  EXPECT_EQ(view.morePill()->text(), "+14 more");

  // A pill removes its word; the chevron row folds the block.
  view.lexiconPills().front()->click();
  EXPECT_FALSE(settings().state().exclusionLexicon.contains("word00"));
  view.lexiconToggle()->click();
  EXPECT_FALSE(view.isLexiconExpanded());
  // isVisible() is true only if the parents are visible as well, so this check means something
  // only because show() has put the controls on screen.
  EXPECT_FALSE(view.addField()->isVisible());
}

TEST_F(SettingsControlsTest, TheAddFieldAndTheActions) {
  lexicon({"alpha"});
  HalvexDnaSettingsControls& view = show();
  // Empty text and a single character are both turned down, yet the field is emptied each time.
  for (const char* typed : {"", "x"}) {
    view.addField()->setText(typed);
    view.addExclusion();
    EXPECT_TRUE(view.addField()->text().isEmpty());
  }
  EXPECT_EQ(settings().state().exclusionLexicon, QStringList{"alpha"});
  // Blanks at the ends are cut and the word is lowercased before it is stored, and it goes after
  // the existing ones. Return has the same effect as calling addExclusion().
  view.addField()->setText("  Gamma ");
  QTest::keyClick(view.addField(), Qt::Key_Return);
  EXPECT_EQ(settings().state().exclusionLexicon, (QStringList{"alpha", "gamma"}));
  EXPECT_TRUE(view.addField()->text().isEmpty());
  view.clearButton()->click();
  EXPECT_TRUE(settings().state().exclusionLexicon.isEmpty());
  view.resetButton()->click();
  // The standard list need not be there when click() returns, so the check waits for it. The bound
  // is a floor, not the exact size of the list.
  EXPECT_TRUE(eventually([&] { return settings().state().exclusionLexicon.size() > 350; }));
  EXPECT_EQ(view.addButton()->toolTip(), "Add excluded word");
  EXPECT_EQ(view.resetButton()->toolTip(), "Reset to Standard Lexicon");
  EXPECT_EQ(view.clearButton()->toolTip(), "Clear All Exclusions");
}

TEST_F(SettingsControlsTest, ShowAllWordsSilencesTheLexiconBlockButNotTheSwitches) {
  lexicon({"alpha", "beta"});
  HalvexDnaSettingsControls& view = show();
  view.wordTagMode()->choose(0);
  EXPECT_EQ(settings().state().wordTagMode, HalvexWordTagMode::allWords);
  // These are mouse events sent to the widgets rather than click() calls, so they take the path of
  // a real press. Neither the words nor the folding may change.
  QTest::mouseClick(view.lexiconPills().front(), Qt::LeftButton);
  QTest::mouseClick(view.lexiconToggle(), Qt::LeftButton);
  QTest::mouseClick(view.clearButton(), Qt::LeftButton);
  EXPECT_EQ(settings().state().exclusionLexicon.size(), 2);
  EXPECT_TRUE(view.isLexiconExpanded());
  // The switch lies outside the silenced block and still flips, here from on to off.
  QTest::mouseClick(view.nsfwSwitch(), Qt::LeftButton);
  EXPECT_FALSE(settings().state().nsfwFilterEnabled);
  // Back in the other mode, the same press on the first pill removes "alpha", so it was the mode
  // that held the earlier press back.
  view.wordTagMode()->choose(1);
  QTest::mouseClick(view.lexiconPills().front(), Qt::LeftButton);
  EXPECT_EQ(settings().state().exclusionLexicon, QStringList{"beta"});
}

TEST_F(SettingsControlsTest, SlidersStepInWholeNumbersAndLabelsTruncateOrRound) {
  // Just under 0.9 must read 89%; a rounding label would say 90%.
  EXPECT_EQ(truncatedPercent(0.8999999999999999), "89%");
  EXPECT_EQ(roundedPercentLabel(kZoomScale.valueAt(3)), "92%");
  // Position 3 lies at 91.67%: rounding gives 92% and truncation would give 91%, so this position
  // tells the two kinds of label apart.
  EXPECT_NEAR(kZoomScale.valueAt(3), 0.91666, 1e-4);
  HalvexDnaSettingsControls& view = show();
  EXPECT_EQ(view.zoomValue()->text(), "100%");
  EXPECT_EQ(view.sensitivityValue()->text(), "25%");
  view.nodeSpacingSlider()->setValue(2);  // 0.7 + 0.9 × 2/9, a hair under 0.9
  EXPECT_EQ(view.nodeSpacingValue()->text(), "89%");
  view.zoomSlider()->setValue(3);
  EXPECT_EQ(view.zoomValue()->text(), "92%");
  view.sensitivitySlider()->setValue(8);
  // Position 8 must land on 0.9 itself; the slider holds whole steps and the setting holds the
  // fraction.
  EXPECT_DOUBLE_EQ(settings().state().triageSensitivity, 0.9);
  view.graphScale()->choose(2);
  EXPECT_EQ(settings().state().graphScale, HalvexGraphScale::large);
  // The argument is the segment's index, not the size: the fourth segment stores 5.
  view.minClusterSize()->choose(3);
  EXPECT_EQ(settings().state().minClusterSize, 5);
  // No segment stands for 9. The setting may still hold it, and the control then shows nothing as
  // selected instead of the nearest size.
  settings().setMinClusterSize(9);
  EXPECT_EQ(view.minClusterSize()->selectedIndex(), -1);
  QTest::mouseClick(view.matrixSwitch(), Qt::LeftButton);
  EXPECT_FALSE(settings().state().enableBioglowMatrixEffect);
  EXPECT_TRUE(view.findChildren<QLabel*>().size() > 0);
}

TEST_F(SettingsControlsTest, TheManagerSearchesTheWholeLexiconAndFollowsIt) {
  lexicon({"delta", "alpha", "gamma", "alphabet"});
  ExclusionLexiconManager manager(*container);
  EXPECT_EQ(manager.countLabel()->text(), "4 excluded words currently active");
  // Sorted by the manager; the stored order was delta, alpha, gamma, alphabet.
  EXPECT_EQ(manager.shownWords(), (QStringList{"alpha", "alphabet", "delta", "gamma"}));
  manager.searchField()->setText("  ALPHA ");
  EXPECT_EQ(manager.shownWords(), (QStringList{"alpha", "alphabet"}));
  // The count is of the whole lexicon, not of the two matches.
  EXPECT_EQ(manager.countLabel()->text(), "4 excluded words currently active");
  // Removes "alpha". The search stays in force, so only "alphabet" is left in view while "delta"
  // and "gamma" remain stored.
  manager.pills().front()->click();
  EXPECT_EQ(manager.shownWords(), QStringList{"alphabet"});
  manager.searchField()->setText("zzz");
  EXPECT_TRUE(manager.showsNoMatches());
  // Clearing takes the whole lexicon, even though the search shows none of the three words left in
  // it.
  manager.clearAllButton()->click();
  EXPECT_TRUE(settings().state().exclusionLexicon.isEmpty());
  EXPECT_FALSE(manager.isHidden() && manager.result() == QDialog::Accepted);
}

TEST_F(SettingsControlsTest, Screenshots) {
  const QString dir = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/map_settings";
  ASSERT_TRUE(QDir().mkpath(dir));
  // 44 words give 36 pills and a "+8 more" pill, so the pictures show both.
  lexicon(words(44));
  for (bool dark : {false, true}) {
    // Declared first in the round, so it is destroyed last, after the widgets.
    ApplicationLookGuard look;
    QWidget root;
    root.setAutoFillBackground(true);
    auto* host = new KorvelThemeHost(&root);
    host->setTheme(dark ? KorvelTheme::darkThemeForVariant(ThemeVariant::bioglow)
                        : KorvelTheme::lightThemeForVariant(ThemeVariant::bioglow),
                   false);
    auto* column = new QVBoxLayout(&root);
    column->setContentsMargins(32, 24, 32, 24);
    column->addWidget(new HalvexDnaSettingsControls(*container, &root));
    column->addStretch();
    root.resize(680, 1080);
    root.show();
    QCoreApplication::processEvents();
    // Only the saving is checked; the picture is not compared with another. Pending events are
    // handled first so that the layout is settled when it is taken.
    ASSERT_TRUE(root.grab().toImage().save(dir + (dark ? "/controls-dark.png" : "/controls-light.png")));

    // Both objects live on the stack. The manager is declared after its parent, so it is destroyed
    // first and leaves the parent's child list; the other way round it would be deleted twice.
    ExclusionLexiconManager manager(*container, &root);
    manager.show();
    // Matches word10 to word19, ten of the 44 words.
    manager.searchField()->setText("word1");
    QCoreApplication::processEvents();
    ASSERT_TRUE(manager.grab().toImage().save(dir + (dark ? "/lexicon-manager-dark.png" : "/lexicon-manager-light.png")));
  }
}

}  // namespace
}  // namespace korvel::test
