/*
 * Checks the placement of the tour's cut-out and step card, first as plain arithmetic on
 * rectangles and then on a live overlay inside a MainLayout shown at 1200 by 800. The live tests
 * build the window with layout(), start a tour on the container's orchestrator, and read the
 * outcome from the overlay's painter, its card, the help state and the stored event list. layout()
 * has to run before overlay() or cardButton(), because both search below the layout it creates.
 * Where a click or a state change leaves work pending, the tests run the event loop before they
 * look again.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QElapsedTimer>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/state/history_fixture.h"
#include "core/help_content/help_catalog.h"
#include "core/help_engine/help_anchor_registry.h"
#include "core/help_engine/help_orchestrator.h"
#include "core/help_ui/spotlight_overlay.h"
#include "core/platform/reduced_motion.h"
#include "core/services/shell_services.h"
#include "core/state/app_state.h"
#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/global_toolbar.h"
#include "main_layout.h"
#include "support/qt_printers.h"

namespace korvel {
namespace {

// The cut-out is the anchor grown by 10 on each side and then held 8 inside the window. The anchor
// at 100, 300 sized 200 by 40 becomes 90, 290 sized 220 by 60. The toolbar grows to the span -10
// to 1210 by -10 to 62, which is cut to 8 to 1192 by 8 to 62, so 1184 by 54 remains.
TEST(SpotlightGeometryTest, TheCutOutStaysInsideTheWindow) {
  const QSizeF window(1200, 800);
  EXPECT_EQ(spotlightCutout(std::nullopt, window), std::nullopt);
  EXPECT_EQ(spotlightCutout(QRectF(100, 300, 200, 40), window), QRectF(90, 290, 220, 60));
  // A toolbar anchor touching the top edge: 8 below it, not 10 above the anchor.
  EXPECT_EQ(spotlightCutout(QRectF(0, 0, 1200, 52), window), QRectF(8, 8, 1184, 54));
}

TEST(SpotlightGeometryTest, TheStepCardGoesBesideTheCutOut) {
  const QSizeF window(1200, 800);
  // One placement: the cut-out, if there is one, and the card rectangle expected for it in the
  // 1200 by 800 window.
  struct Case {
    const char* what;
    std::optional<QRectF> cut;
    QRectF card;
  };
  // The card is 390 by 360 and is centred on the cut-out sideways: 600 - 195 = 405. It goes below
  // while the cut-out's centre lies above 0.58 of the height, otherwise above. A centre at 464 is
  // exactly 0.58 of 800, so the top is 444 - 14 - 360 = 70. A centre at 440 still goes below, but
  // 460 + 14 + 360 = 834 would leave the window, so the top is held at 800 - 18 - 360 = 422.
  const std::vector<Case> cases{
      {"upper part: 14 below", QRectF(500, 100, 200, 60), QRectF(405, 174, 390, 360)},
      {"far left: left edge 18", QRectF(8, 100, 40, 40), QRectF(18, 154, 390, 360)},
      {"far right: width - 408", QRectF(1150, 100, 40, 40), QRectF(792, 154, 390, 360)},
      {"centre at 0.58 of the height: above", QRectF(500, 444, 200, 40), QRectF(405, 70, 390, 360)},
      {"lower part: 14 above", QRectF(500, 470, 200, 20), QRectF(405, 96, 390, 360)},
      {"above, never closer than 18 to the top", QRectF(500, 300, 200, 400), QRectF(405, 18, 390, 360)},
      {"low below is held above the bottom", QRectF(500, 420, 200, 40), QRectF(405, 422, 390, 360)},
      {"without a cut-out: centred", std::nullopt, QRectF(405, 220, 390, 360)},
  };
  for (const Case& c : cases) EXPECT_EQ(stepCardRect(c.cut, window), c.card) << c.what;
  // In a window narrower than the card, the card beside a cut-out keeps its 390, while the centred
  // card shrinks to the window's width.
  EXPECT_EQ(stepCardRect(QRectF(10, 10, 30, 30), QSizeF(300, 800)).width(), 390);
  EXPECT_EQ(stepCardRect(std::nullopt, QSizeF(300, 800)).width(), 300);
}

// Runs the overlay in a real window. The shell services are shared state outside the fixture, so
// they are saved before the test and put back after it.
class SpotlightOverlayTest : public test::HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    setReducedMotionForTesting(true);
    saved_ = shellServices();
    // Starting from empty services leaves just the toolbar and the overlay to be filled in, so
    // nothing an earlier test registered can end up in the layout.
    shellServices() = {};
    ShellServices& s = shellServices();
    s.globalToolbar = [](ProviderContainer& c, QWidget* parent) -> QWidget* { return new GlobalToolbar(c, parent); };
    s.helpSpotlightOverlay = [](ProviderContainer& c, QWidget* parent) -> QWidget* {
      return new HelpSpotlightOverlay(c, parent);
    };
  }
  void TearDown() override {
    // The window goes first: its widgets were built with a reference to the container and by the
    // services that are replaced next.
    window_.reset();
    shellServices() = saved_;
    setReducedMotionForTesting(std::nullopt);
    HistoryFixture::TearDown();
  }
  // Builds and shows a new window around a MainLayout. A second call in the same test would
  // destroy the first window and all pointers taken from it.
  MainLayout& layout() {
    window_ = std::make_unique<QWidget>();
    auto* box = new QVBoxLayout(window_.get());
    // Without margins the layout fills the window, so positions inside the layout are window
    // positions too.
    box->setContentsMargins(0, 0, 0, 0);
    layout_ = new MainLayout(*container, window_.get());
    box->addWidget(layout_);
    auto* host = new KorvelThemeHost(window_.get());
    host->setTheme(KorvelTheme::astraLight(), false);
    // The same size as in the geometry tests, so a centred step card stands at x = (1200 - 390) /
    // 2 = 405 here as well.
    window_->resize(1200, 800);
    window_->show();
    // Showing and laying out finish through queued events; a few turns of the loop let the
    // geometry settle before a test reads it.
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    return *layout_;
  }
  HelpOrchestrator& help() { return helpOrchestratorProvider(*container); }
  HelpSpotlightOverlay* overlay() { return layout_->findChild<HelpSpotlightOverlay*>(); }
  // Finds a button by its object name, which has to equal the given text. Gives null when there is
  // no card or no such QPushButton, which the tests use to prove that a button is absent. The
  // card's QToolButtons, such as "End tour", are not found this way.
  QPushButton* cardButton(const QString& text) {
    QWidget* card = overlay()->card();
    return card ? card->findChild<QPushButton*>(text) : nullptr;
  }
  // The card takes the keyboard once it has settled, a turn or two of the event loop later.
  bool nextHasFocus() {
    QWidget* focus = QApplication::focusWidget();
    // The check on focus is needed: with no focused widget and no "Next" button, two null pointers
    // would compare equal and the answer would be true.
    return focus && overlay() && focus == cardButton("Next");
  }
  // Reads the type of the newest stored help event. An entry is split at '|' and its second field
  // is the type; with no entries the result is an empty string.
  QString lastEventType() {
    const QStringList events = PreferenceStore::shared().getStringList("korvel_help_events").value_or(QStringList());
    return events.isEmpty() ? QString() : events.last().section('|', 1, 1);
  }

  ShellServices saved_;
  std::unique_ptr<QWidget> window_;
  // Owned by window_ as a child widget, so it is valid only as long as that window lives.
  MainLayout* layout_ = nullptr;
};

TEST_F(SpotlightOverlayTest, NothingIsDrawnWithoutAFlow) {
  layout();
  ASSERT_NE(overlay(), nullptr);
  EXPECT_FALSE(overlay()->isVisible());
  EXPECT_FALSE(overlay()->painter()->isVisible());
  QWidget* hit = layout_->childAt(600, 400);
  // Null is accepted too: childAt returns it when no child covers the point, so nothing of the
  // overlay is in the way.
  EXPECT_TRUE(hit == nullptr || (hit != overlay() && hit != overlay()->painter()));
}

TEST_F(SpotlightOverlayTest, ACutOutAroundTheAnchorLetsTheClickThrough) {
  MainLayout& l = layout();
  help().startSectionTour("importing");  // import-drop-zone, on the toolbar's import button
  auto* toolbar = l.findChild<GlobalToolbar*>();
  ASSERT_NE(toolbar, nullptr);
  ASSERT_TRUE(overlay()->isVisible());
  // Copied once, so the card position and the pointer position below are both worked out from the
  // same cut-out.
  const std::optional<QRectF> cut = overlay()->painter()->cutout();
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(cut->top(), 8) << "the toolbar touches the top edge";
  EXPECT_EQ(overlay()->cardHeader(), "Section Help • Step 1 of 5");
  // The step card lies below the cut-out, 14 away.
  EXPECT_EQ(overlay()->card()->geometry().top(), qRound(cut->bottom() + 14));
  EXPECT_FALSE(cardButton("Back")->isEnabled());
  EXPECT_NE(cardButton("Don't show here"), nullptr);

  // The pointer in the cut-out reaches the import button below.
  const QPoint inCut = cut->center().toPoint();
  QWidget* hit = l.childAt(inCut);
  ASSERT_NE(hit, nullptr);
  EXPECT_NE(hit, overlay());
  EXPECT_NE(hit, overlay()->painter());
  // So does the dimmed area outside the cards.
  const QPoint dimmed(40, 700);
  EXPECT_NE(l.childAt(dimmed), overlay()->painter());
  EXPECT_NE(l.childAt(dimmed), overlay());
  // Only the card takes it.
  EXPECT_EQ(l.childAt(overlay()->card()->geometry().center())->window(), window_.get());
  EXPECT_TRUE(overlay()->card()->isAncestorOf(l.childAt(overlay()->card()->geometry().center())));

  // The second step's dialog is closed: no highlight, centred, the tip, still "Don't show here".
  cardButton("Next")->click();
  // Lets whatever the click left pending finish before the new step's card is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(overlay()->cardHeader(), "Section Help • Step 2 of 5");
  EXPECT_FALSE(overlay()->painter()->cutout().has_value());
  EXPECT_EQ(overlay()->card()->x(), 405) << "centred";
  EXPECT_NE(overlay()->card()->findChild<QWidget*>("helpBlock"), nullptr);
  EXPECT_NE(cardButton("Don't show here"), nullptr);
  EXPECT_TRUE(cardButton("Back")->isEnabled());
}

TEST_F(SpotlightOverlayTest, TheAcademyHeaderAndAStepWithoutAnAnchor) {
  layout();
  // Starting at a chapter skips the chapters before it, but the step number still counts through
  // the whole academy: the third chapter begins at step 10 of 22.
  help().startAcademy(QString("retrieval-history"));
  EXPECT_EQ(overlay()->cardHeader(), "Chapter 3 of 6 • Step 10 of 22");
  // Started again without a chapter while the tour is running, the academy goes back to its first
  // step.
  help().startAcademy();  // orientation-mental-model has no anchor
  EXPECT_EQ(overlay()->cardHeader(), "Chapter 1 of 6 • Step 1 of 22");
  EXPECT_FALSE(overlay()->painter()->cutout().has_value());
  EXPECT_TRUE(overlay()->painter()->isVisible()) << "the whole window is dimmed";
  // With no anchor there is nothing to suppress, so the button is left out.
  EXPECT_EQ(cardButton("Don't show here"), nullptr);
  for (QWidget* block : overlay()->card()->findChildren<QWidget*>("helpBlock"))
    EXPECT_NE(block->findChild<QLabel*>()->text(), "Target not visible");
}

TEST_F(SpotlightOverlayTest, ASuppressedAnchorStandsCentredAndTheStepStillMoves) {
  layout();
  HelpState s = help().state();
  // Suppressed before the tour starts, so the first step already finds its anchor switched off.
  // The state is changed on a copy and handed back through setState.
  s.suppressedAnchorIds.insert("toolbar-import-button");
  help().setState(s);
  help().startSectionTour("importing");
  EXPECT_FALSE(overlay()->painter()->cutout().has_value());
  EXPECT_EQ(overlay()->card()->x(), 405) << "centred";
  EXPECT_EQ(cardButton("Don't show here"), nullptr);
  // One help block is left on the card, so the suppressed anchor isn't reported as missing on top
  // of it.
  EXPECT_EQ(overlay()->card()->findChildren<QWidget*>("helpBlock").size(), 1) << "no \"Target not visible\"";
  cardButton("Next")->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(help().state().currentIndex, 1);
  cardButton("Back")->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(help().state().currentIndex, 0);
  // Fetched directly because it is a QToolButton, which cardButton() doesn't look for.
  overlay()->card()->findChild<QToolButton*>("End tour")->click();
  EXPECT_FALSE(help().state().isRunning());
  // The tour's state changes at once with the click; the overlay's hiding is checked only after
  // the event loop has run.
  QCoreApplication::processEvents();
  EXPECT_FALSE(overlay()->isVisible());
}

TEST_F(SpotlightOverlayTest, ThePausedCardResumesOrEnds) {
  layout();
  help().startSectionTour("clipboard");
  overlay()->card()->findChild<QToolButton*>("Pause tour")->click();
  QCoreApplication::processEvents();
  ASSERT_TRUE(overlay()->isPausedCardShown());
  EXPECT_FALSE(overlay()->painter()->isVisible()) << "no dimming while paused";
  // The paused card is wider than the step card, 420 against 390.
  EXPECT_EQ(overlay()->card()->width(), 420);
  cardButton("Resume tour")->click();
  QCoreApplication::processEvents();
  EXPECT_FALSE(overlay()->isPausedCardShown());
  help().pause();
  cardButton("End tour")->click();
  EXPECT_FALSE(help().state().isRunning());
  const QStringList events = PreferenceStore::shared().getStringList("korvel_help_events").value_or(QStringList());
  // Guards the index below. Ending from the paused card writes two entries in a fixed order, the
  // skip and then the end.
  ASSERT_GE(events.size(), 2);
  EXPECT_EQ(events[events.size() - 2].section('|', 1, 1), "tour_skipped");
  EXPECT_EQ(lastEventType(), "tour_ended");
}

// A keyboard user is never trapped: the card takes the keyboard, Tab and
// Shift+Tab go round its controls only, Escape ends the tour (paused or not)
// and gives the keyboard back to the control that had it.
TEST_F(SpotlightOverlayTest, TheCardTakesTheKeyboardAndEscapeLeavesTheTour) {
  MainLayout& l = layout();
  window_->activateWindow();
  // Qt reports a focus widget only for an active window, so without this wait the focus checks
  // below would see null.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  auto* toolbar = l.findChild<GlobalToolbar*>();
  ASSERT_NE(toolbar, nullptr);
  // The control that holds the keyboard before the tour, and that must have it again after Escape.
  QWidget* before = toolbar->monitorButton();
  before->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), before);

  help().startSectionTour("importing");
  ASSERT_TRUE(QTest::qWaitFor([&] { return nextHasFocus(); }))
      << "the first step's card takes the keyboard, not "
      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
  cardButton("Next")->click();  // Back is enabled from the second step on
  ASSERT_TRUE(QTest::qWaitFor([&] { return nextHasFocus(); })) << "the next card takes it again";
  // Taken only after the second step has settled, so the loop below compares with the card now on
  // screen.
  QWidget* card = overlay()->card();

  // Tab: every control of the card once, then round to the first again.
  QStringList reached;
  // The card has six controls, so twelve presses go round twice; focus that slipped out at the end
  // of a round would be caught.
  for (int i = 0; i < 12; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus && card->isAncestorOf(focus)) << "Tab left the card at press " << i + 1;
    if (!reached.contains(focus->objectName())) reached << focus->objectName();
  }
  // Sorted because the check is about which controls are reached, not in which order.
  reached.sort();
  EXPECT_EQ(reached, QStringList({"Back", "Don't show here", "End tour", "Next", "Open detailed article", "Pause tour"}));
  cardButton("Next")->setFocus(Qt::TabFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), cardButton("Back")) << "Shift+Tab goes the other way";

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_FALSE(help().state().isRunning());
  EXPECT_EQ(lastEventType(), "tour_ended");
  EXPECT_FALSE(overlay()->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), before) << "the keyboard is back where it was";

  // The paused card: it takes the keyboard on Resume, and Escape ends the tour too.
  help().startSectionTour("clipboard");
  help().pause();
  QCoreApplication::processEvents();
  ASSERT_TRUE(overlay()->isPausedCardShown());
  // The focused button takes the Escape that follows, so the key goes through the paused card
  // itself.
  EXPECT_EQ(QApplication::focusWidget(), cardButton("Resume tour"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(help().state().isRunning());
}

TEST_F(SpotlightOverlayTest, AStepOnAnotherViewFindsItsAnchorWhenPublishedAgain) {
  layout();
  // Starting on another view makes the tour switch views itself, which is what triggers the
  // listener below.
  selectedViewProvider(*container).setState(ViewType::settings);
  QCoreApplication::processEvents();
  // A stand-in for the history list: built when its view shows, registered a turn later.
  QPointer<QWidget> list;
  selectedViewProvider(*container).listen(layout_, [&](ViewType view) {
    if (view != ViewType::clipboard || list) return;
    list = new QWidget(layout_);
    list->setGeometry(20, 80, 300, 400);
    list->show();
    HelpAnchor::attach(list, *container, "history-list", "History item list", ViewType::clipboard);
  });
  // Started before the tour, so the measured time can't come out shorter than the step's own
  // delay.
  QElapsedTimer sinceStart;
  sinceStart.start();
  help().startAcademy(QString("retrieval-history"));
  EXPECT_EQ(selectedViewProvider(*container).state(), ViewType::clipboard);
  EXPECT_FALSE(overlay()->painter()->cutout().has_value()) << "first without a highlight";
  ASSERT_TRUE(test::waitUntil([&] { return overlay()->painter()->cutout().has_value(); }, 2000));
  // The lower bound proves the cause: a cut-out that appeared sooner would mean that registering
  // the anchor had rebuilt the overlay by itself.
  EXPECT_GE(sinceStart.elapsed(), test::earliestTimeout(kHelpStepReemitMs))
      << "registry changes alone do not rebuild: the step's re-emit does";
  // The list at 20, 80 sized 300 by 400, grown by 10 on each side.
  EXPECT_EQ(*overlay()->painter()->cutout(), QRectF(10, 70, 320, 420));
}

}  // namespace
}  // namespace korvel
