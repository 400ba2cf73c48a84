/*
 * Opens the help center dialog on a real widget tree and checks what it lists, shows and starts.
 * The view given to the dialog chooses a section, and the section gives the heading, the topic
 * list and the first article, until text in the search field replaces the list with matches.
 * Resume button and completion marks follow the orchestrator's state, so those tests move the
 * orchestrator and look at the dialog. Starting a flow goes the other way: the dialog closes first
 * and the orchestrator starts after a short delay.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QTest>

#include "app/core/state/history_fixture.h"
#include "core/help_content/help_catalog.h"
#include "core/help_engine/help_orchestrator.h"
#include "core/help_ui/help_article_view.h"
#include "core/help_ui/help_center.h"
#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/focus_ring.h"
#include "support/qt_printers.h"

namespace korvel {
namespace {

class HelpCenterTest : public test::HistoryFixture {
 protected:
  // The dialog was built on the fixture's container, so it has to go before the base class takes
  // its state down.
  void TearDown() override {
    dialog_.reset();
    HistoryFixture::TearDown();
  }
  HelpCenterDialog& open(std::optional<ViewType> view) {
    // Each call replaces the dialog of the call before, so a reference returned earlier is no
    // longer valid after the next open().
    dialog_ = std::make_unique<HelpCenterDialog>(*container, view);
    // The dialog is the parent and deletes the host, which is why no pointer to it is kept.
    auto* host = new KorvelThemeHost(dialog_.get(), false);
    host->setTheme(KorvelTheme::astraLight(), false);
    dialog_->show();
    QCoreApplication::processEvents();
    return *dialog_;
  }
  HelpOrchestrator& help() { return helpOrchestratorProvider(*container); }
  std::unique_ptr<HelpCenterDialog> dialog_;
};

TEST(HelpCenterSectionsTest, EachViewOpensItsSection) {
  // Several views share a section: folders and taxonomy both lead to "organizing", and the two
  // settings views to "settings". Without a view there is no section id, and the dialog then falls
  // back to the academy, as the next test shows.
  const std::vector<std::pair<std::optional<ViewType>, std::optional<QString>>> cases{
      {ViewType::clipboard, "clipboard"}, {ViewType::discovery, "retrieval"}, {ViewType::folders, "organizing"},
      {ViewType::taxonomy, "organizing"}, {ViewType::briefStudio, "synthesis"}, {ViewType::triage, "suggestions"},
      {ViewType::settings, "settings"},   {ViewType::dnaSettings, "settings"},  {std::nullopt, std::nullopt}};
  for (const auto& [view, section] : cases) EXPECT_EQ(sectionIdForView(view), section);
}

TEST_F(HelpCenterTest, OpensOnTheViewsSectionAndItsFirstTopic) {
  struct Case {
    std::optional<ViewType> view;
    QString heading, topic;
  };
  const std::vector<Case> cases{{ViewType::briefStudio, "Brief Studio", "synthesis-overview"},
                                {ViewType::taxonomy, "Organizing Imported Content", "organizing-folders"},
                                {ViewType::triage, "Understanding Suggestions", "suggestions-trust"},
                                {std::nullopt, "Guided Academy", "orientation-mental-model"}};
  for (const Case& c : cases) {
    HelpCenterDialog& d = open(c.view);
    EXPECT_EQ(d.listHeading(), c.heading);
    EXPECT_EQ(d.selectedTopicId(), c.topic);
    ASSERT_NE(d.article(), nullptr);
    EXPECT_EQ(d.article()->title(), korvelHelpCatalog().topic(c.topic).title);
    // isVisibleTo() asks whether the button would show inside the dialog, so the answer does not
    // depend on whether the window itself is on screen.
    EXPECT_TRUE(d.walkthroughButton()->isVisibleTo(&d)) << "every section has a walkthrough";
  }
}

// The keyboard starts in the search field, and every stop of Tab is a
// control the user can see: the dialog's focus ring goes round it.
TEST_F(HelpCenterTest, TheKeyboardStartsInTheSearchAndEveryTabStopShows) {
  // Called before the dialog is opened, so that the dialog gets its own ring, which is looked up
  // as its child below.
  installFocusRingsInDialogs();
  HelpCenterDialog& d = open(ViewType::clipboard);
  d.activateWindow();
  // Without an active window Qt reports no focus widget, and the key events below would have no
  // receiver.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  EXPECT_EQ(QApplication::focusWidget(), d.searchField());
  // The keys go to whatever has the focus, not to the search field by name. That the text ends up
  // in the query proves that the focus started there.
  QTest::keyClicks(QApplication::focusWidget(), "tour");
  EXPECT_EQ(d.query(), "tour");
  // A search hides the walkthrough button and changes the list, so the field is emptied to walk
  // the tab stops of the normal section page.
  d.searchField()->clear();
  QCoreApplication::processEvents();
  QStringList stops;
  auto* ring = d.findChild<FocusRing*>();
  ASSERT_NE(ring, nullptr) << "the dialog has a focus ring of its own";
  // The limit of 60 only stops the test if Tab never comes back to the search field. Normally the
  // loop ends at the break, after one full round.
  for (int i = 0; i < 60; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    const QString name = QString::fromLatin1(focus->metaObject()->className()) + "#" + focus->objectName() + " \"" +
                         focus->property("text").toString() + "\"";
    // Both conditions are needed: the ring must have moved to this widget and must have an area to
    // draw. The wait leaves it time to follow the focus, and a failed stop is reported while the
    // loop goes on to the next.
    EXPECT_TRUE(test::waitUntil([&] { return ring->target() == focus && !ring->ringRect().isEmpty(); }, 1000))
        << "Tab stop " << i + 1 << " shows no ring: " << name.toStdString();
    if (focus == d.searchField()) break;
    stops << name;
  }
  EXPECT_EQ(QApplication::focusWidget(), d.searchField()) << "Tab comes round to the search field: "
                                                         << stops.join(", ").toStdString();
}

TEST_F(HelpCenterTest, SearchingListsMatchesAndASectionEndsTheSearch) {
  HelpCenterDialog& d = open(ViewType::clipboard);
  // Blank text does not count as a search here, although the catalog itself answers a blank query
  // with all topics.
  d.searchField()->setText("   ");
  EXPECT_EQ(d.listHeading(), "Using Clipboard Capture") << "blanks leave the section in place";
  d.searchField()->setText("inbox");
  EXPECT_EQ(d.listHeading(), "Search results");
  EXPECT_EQ(d.listLine(), "3 matching topics");
  // These are the matches of the catalog's own search for "inbox", in the same order.
  EXPECT_EQ(d.listedTopicIds(), QStringList({"import-bulk-categorization", "settings-import-defaults", "power-workflows"}));
  EXPECT_FALSE(d.walkthroughButton()->isVisibleTo(&d));
  d.selectTopic("power-workflows");
  EXPECT_EQ(d.query(), "inbox") << "choosing a topic keeps the search";
  // Choosing a section empties the search field, or the list would go on showing matches. It also
  // selects the section's first topic.
  d.selectSection("performance");
  EXPECT_TRUE(d.searchField()->text().isEmpty());
  EXPECT_EQ(d.listHeading(), "Performance and Memory");
  EXPECT_EQ(d.listedTopicIds().size(), 3);
  EXPECT_EQ(d.selectedTopicId(), "performance-memory");
}

TEST_F(HelpCenterTest, ArticlesShowReadTimeSectionsAndRelatedShortcuts) {
  const HelpCatalog& catalog = korvelHelpCatalog();
  // The article view needs only a topic and the list of commands, so it is tested without a dialog
  // around it.
  HelpArticleView model(catalog.topic("orientation-mental-model"), catalog.commands);
  EXPECT_EQ(model.readTimeText(), "1 min read");
  EXPECT_EQ(model.sectionTitles(),
            QStringList({"What this section is", "Why you would use it", "Next step", "Quick version"}));
  HelpArticleView trust(catalog.topic("suggestions-trust"), catalog.commands);
  EXPECT_EQ(trust.readTimeText(), "2 min read");
  EXPECT_EQ(trust.sectionTitles(), QStringList{"Guide"});
  HelpArticleView shortcuts(catalog.topic("shortcuts-reference"), catalog.commands);
  // Each row holds the command title followed by one entry for each key cap. The caps are the
  // names shown on screen, with "Ctrl" where the catalog stores its sign.
  EXPECT_EQ(shortcuts.shortcutLines(),
            (QList<QStringList>{{"Command Palette", "Ctrl", "K"},
                                {"Clipboard History", "Ctrl", "1"},
                                {"Search Discovery", "Ctrl", "2"},
                                {"Folder Library", "Ctrl", "3"},
                                {"Brief Studio", "Ctrl", "4"},
                                {"Open Settings", "Ctrl", ","},
                                {"Palette from Anywhere", "Super", "K"},
                                {"Instant Capture", "Super", "Shift", "V"}}));
  HelpArticleView dna(catalog.topic("settings-halvex-dna"), catalog.commands);
  EXPECT_EQ(dna.settingChips(), QStringList({"Research profile domain", "Watchwords", "Noise terms"}));
  // Long reads stop at 99 minutes; short ones show at least one.
  HelpTopic odd = catalog.topic("import-overview");
  // Half a minute is raised to 1, and 7200 seconds, which are 120 minutes, are cut to 99.
  odd.readTime = std::chrono::seconds(30);
  EXPECT_EQ(helpReadTimeText(odd), "1 min read");
  odd.readTime = std::chrono::seconds(7200);
  EXPECT_EQ(helpReadTimeText(odd), "99 min read");
}

TEST_F(HelpCenterTest, ResumeAndCompletionMarksFollowTheHelpState) {
  HelpCenterDialog& d = open(ViewType::clipboard);
  EXPECT_FALSE(d.resumeButton()->isVisibleTo(&d)) << "no step was ever shown";
  // Showing the first step sets the resume point, and the open dialog follows at once without
  // being reopened.
  help().startSectionTour("clipboard");
  EXPECT_TRUE(d.resumeButton()->isVisibleTo(&d));
  help().next();
  // The mark depends on the completion that next() records, which can arrive after the call
  // returns, hence the wait.
  ASSERT_TRUE(test::waitUntil([&] { return d.checkedTopicIds().contains("clipboard-history"); }));
  // Ending the flow leaves the last flow and topic in the state, and the button depends on these,
  // not on a running flow.
  help().end(false);
  EXPECT_TRUE(d.resumeButton()->isVisibleTo(&d)) << "it stays";
}

TEST_F(HelpCenterTest, StartAcademyClosesTheDialogFirst) {
  HelpCenterDialog& d = open(ViewType::settings);
  QElapsedTimer sinceClick;
  // Started before the click, so the measured time covers the whole delay and cannot come out
  // shorter than it.
  sinceClick.start();
  d.startAcademyButton()->click();
  EXPECT_FALSE(d.isVisible());
  // Read directly after the click, before the event loop has run: the start is only scheduled at
  // this point, so the tour does not appear while the dialog is still closing.
  EXPECT_FALSE(help().state().isRunning()) << "not under the closing dialog";
  ASSERT_TRUE(test::waitUntil([&] { return help().state().isRunning(); }, 2000));
  EXPECT_GE(sinceClick.elapsed(), test::earliestTimeout(kHelpCloseThenStartMs)) << "the dialog has closed first";
  EXPECT_EQ(help().state().surface, ActiveHelpSurface::academy);
}

}  // namespace
}  // namespace korvel
