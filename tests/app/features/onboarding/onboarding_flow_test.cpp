/*
 * Tests the first-run setup at three levels: turning typed text into terms, saving the master
 * notebook with its research profile, and the onboarding screen as a user works through it. The
 * screen builds a page only when it comes into view, so tests turn the pages one by one before
 * touching a later page or its fields. The clipboard switch writes its setting at once, whereas
 * the completion key appears only after the last button. The final test swaps the whole flow for
 * the main layout and back.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include <QLineEdit>
#include <QTest>

#include "app/features/settings/settings_fixture.h"
#include "core/database/korvel_database.h"
#include "core/state/app_state.h"
#include "core/state/settings_state.h"
#include "core/widgets/korvel_switch.h"
#include "core/widgets/window_controls.h"
#include "features/onboarding/domain/master_notebook_setup.h"
#include "features/onboarding/presentation/views/onboarding_screen.h"
#include "features/onboarding/presentation/widgets/permissions_page.h"
#include "main_layout.h"

namespace korvel {
namespace {

TEST(TermsFromTest, SplitsTrimsLowersDropsDuplicatesAndSorts) {
  // For "Research, , research ,AI" the pieces become "research", an empty one, "research" and
  // "ai"; the empty piece and the repeat go, leaving "ai" and "research". Lowercasing also covers
  // accented letters, and "émile" sorts after "zeta" because the order is by character code, not
  // by alphabet.
  const std::vector<std::pair<QString, QStringList>> cases{
      {"research, synthesis, insight", {"insight", "research", "synthesis"}},
      {"subscribe, advertisement, sponsored", {"advertisement", "sponsored", "subscribe"}},
      {"Research, , research ,AI", {"ai", "research"}},
      {"", {}},
      {" , ,", {}},
      {"Zeta,alpha,Émile", {"alpha", "zeta", "émile"}},
  };
  for (const auto& [text, terms] : cases) EXPECT_EQ(termsFrom(text), terms) << text.toStdString();
  EXPECT_EQ(termsJson({"ai", "research"}), R"(["ai","research"])");
  EXPECT_EQ(termsJson({}), "[]");
}

class MasterNotebookTest : public test::HistoryFixture {
 protected:
  // Expects exactly one row, so a save that added a second profile in place of updating the first
  // would fail here. With no row it returns a blank profile, which keeps front() from being called
  // on an empty result.
  ResearchProfile profile() {
    const auto rows = test::awaitFuture(db().select<ResearchProfilesTable>("notebook_id = ?", {"master_corpus"}));
    EXPECT_EQ(rows.size(), 1u);
    return rows.empty() ? ResearchProfile{} : rows.front();
  }
  std::vector<Notebook> notebooks() { return test::awaitFuture(db().select<NotebooksTable>()); }
};

TEST_F(MasterNotebookTest, DefaultTextsBlankDomainAndARerunThatKeepsWhatWasLearned) {
  test::awaitFuture(saveMasterNotebookProfile(db(), "General Research", "research, synthesis, insight",
                                              "subscribe, advertisement, sponsored"));
  ResearchProfile p = profile();
  EXPECT_EQ(p.domain, "General Research");
  EXPECT_EQ(p.watchwords, R"(["insight","research","synthesis"])");
  EXPECT_EQ(p.noiseTerms, R"(["advertisement","sponsored","subscribe"])");
  ASSERT_EQ(notebooks().size(), 1u);
  EXPECT_EQ(notebooks().front().name, "Master Corpus");

  // The notebook was renamed and the profile learned meanwhile.
  test::awaitFuture(db().run([](DatabaseConnection& c) {
    // These columns are set directly because saveMasterNotebookProfile takes no values for them;
    // they stand for changes made after the first setup.
    c.execute("UPDATE notebooks SET name = 'My corpus' WHERE id = 'master_corpus'");
    c.execute("UPDATE research_profiles SET compression_bias = 0.7, term_frequency_history = '{\"ai\":3}'");
    return 0;
  }));
  // A rerun replaces the term lists, so an empty noise text overwrites the old three terms with
  // "[]". The notebook's name, the bias and the term history are not part of the form and must
  // survive.
  test::awaitFuture(saveMasterNotebookProfile(db(), "   ", "Research, , research ,AI", ""));
  p = profile();
  EXPECT_EQ(p.domain, "General Research") << "a blank domain";
  EXPECT_EQ(p.watchwords, R"(["ai","research"])");
  EXPECT_EQ(p.noiseTerms, "[]");
  EXPECT_DOUBLE_EQ(p.compressionBias, 0.7);
  EXPECT_EQ(p.termFrequencyHistory, R"({"ai":3})");
  EXPECT_EQ(notebooks().front().name, "My corpus");
}

TEST_F(MasterNotebookTest, AMissingProfileIsCreated) {
  // Both tables are emptied, so the save has to create the notebook and its profile and cannot
  // rely on rows made earlier.
  test::awaitFuture(db().run([](DatabaseConnection& c) {
    c.execute("DELETE FROM research_profiles");
    c.execute("DELETE FROM notebooks");
    return 0;
  }));
  // The spaces around the domain are there to be trimmed before it is stored.
  test::awaitFuture(saveMasterNotebookProfile(db(), " Biology ", "cells", "ads"));
  const ResearchProfile p = profile();
  EXPECT_EQ(p.domain, "Biology");
  EXPECT_EQ(p.watchwords, R"(["cells"])");
  // 0.3 is the bias a newly created profile starts with.
  EXPECT_DOUBLE_EQ(p.compressionBias, 0.3);
  EXPECT_EQ(notebooks().size(), 1u);
}

class OnboardingFlowTest : public test::SettingsFixture {
 protected:
  // Builds the screen on first use, not in the fixture's setup, so a test can still change the
  // container's state before the flow exists.
  OnboardingScreen& screen() {
    if (!screen_) screen_ = showInWindow(new OnboardingScreen(*container), {1100, 780});
    return *screen_;
  }
  // Presses the page's button and waits for the next page to settle.
  void advance() {
    OnboardingScreen& s = screen();
    const int from = s.currentPageIndex();
    s.page(from)->button()->click();
    // The index alone is not enough: the wait also covers the end of the page turn, so the next
    // step meets a page at rest.
    ASSERT_TRUE(test::waitUntil([&] { return s.currentPageIndex() == from + 1 && !s.isTurningPage(); }));
  }
  void pressEnter(QLineEdit* field) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
  }
  OnboardingScreen* screen_ = nullptr;
};

TEST_F(OnboardingFlowTest, FivePagesThatOnlyMoveForward) {
  OnboardingScreen& s = screen();
  EXPECT_NE(s.windowControls(), nullptr);
  EXPECT_TRUE(s.windowControls()->isVisible()) << "the window stays controllable";
  const QStringList headlines{"Welcome to Korvel", "Local Analytics", "Privacy First", "Shape Your First Notebook",
                              "System Access"};
  const QStringList buttons{"Get Started", "Continue", "Set up Permissions", "Continue", "Complete Setup"};
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(s.currentPageIndex(), i);
    ASSERT_NE(s.page(i), nullptr);
    EXPECT_EQ(s.page(i)->headline(), headlines[i]);
    EXPECT_EQ(s.page(i)->button()->text(), buttons[i]);
    // Page i + 1 must still be null while page i is shown; it comes into being only when the
    // button is pressed.
    if (i < 4) {
      EXPECT_EQ(s.page(i + 1), nullptr) << "pages are built as they come into view";
    }
    // Stops on the notebook page, index 3, without pressing its button, because the step to the
    // last page is made with Enter below.
    if (i == 3) break;
    advance();
  }
  EXPECT_EQ(s.page(0)->line(), "Your advanced clipboard and semantic discovery engine for Linux.");
  EXPECT_EQ(s.page(2)->line(), "Your data never leaves this computer.");

  // On the notebook page Enter moves on only from the domain field.
  pressEnter(s.watchwordsField());
  pressEnter(s.noiseField());
  // Handles the waiting events first, so a page turn wrongly started by either field would show in
  // the checks that follow.
  ASSERT_TRUE(test::drainEvents());
  EXPECT_EQ(s.currentPageIndex(), 3);
  EXPECT_FALSE(s.isTurningPage());
  pressEnter(s.domainField());
  ASSERT_TRUE(test::waitUntil([&] { return s.currentPageIndex() == 4 && !s.isTurningPage(); }));
  // Nothing is stored before "Complete Setup".
  EXPECT_FALSE(preferenceFile().contains("korvel_onboarding_completed"));
}

// Without a pointer: the flow starts on its button, Return (or Enter) presses
// the button in use on every page, and the clipboard switch keeps its own key
// (Space) so Return never flips it by accident.
TEST_F(OnboardingFlowTest, ReturnPressesTheButtonInUseOnEveryPage) {
  OnboardingScreen& s = screen();
  window->activateWindow();
  // Qt reports a focus widget only while one of the application's windows is active, so the focus
  // checks need this wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  EXPECT_EQ(QApplication::focusWidget(), s.page(0)->button()) << "the first page starts on its button";
  // Three keys lead from page 0 to page 3. Each goes to whichever widget has the focus at that
  // moment, so every turn must also hand the focus to the new page's button. Key_Return is the
  // main key and Key_Enter the one on the keypad.
  for (const int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Return}) {
    const int from = s.currentPageIndex();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    ASSERT_TRUE(test::waitUntil([&] { return s.currentPageIndex() == from + 1 && !s.isTurningPage(); })) << from;
  }
  pressEnter(s.domainField());
  ASSERT_TRUE(test::waitUntil([&] { return s.currentPageIndex() == 4 && !s.isTurningPage(); }));
  auto* permissions = static_cast<PermissionsPage*>(s.page(4));
  KorvelSwitch* monitoring = permissions->clipboardSwitch();
  const bool was = monitoring->isChecked();
  monitoring->setFocus(Qt::TabFocusReason);
  // Return on the focused switch must neither flip it nor complete the setup; both are checked
  // before the button itself is given the focus.
  QTest::keyClick(monitoring, Qt::Key_Return);
  EXPECT_EQ(monitoring->isChecked(), was);
  EXPECT_FALSE(preferenceFile().contains("korvel_onboarding_completed"));
  permissions->button()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(permissions->button(), Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return preferenceFile().value("korvel_onboarding_completed").toBool(); }));
}

TEST_F(OnboardingFlowTest, CompleteSetupStoresTheProfileBothKeysAndEndsTheFlow) {
  // Set to true beforehand, so the wait for false further down can be met only by the flow ending.
  isOnboardingProvider(*container).setState(true);
  OnboardingScreen& s = screen();
  for (int i = 0; i < 4; ++i) advance();
  auto* permissions = qobject_cast<PermissionsPage*>(s.page(4));
  ASSERT_NE(permissions, nullptr);
  ASSERT_TRUE(permissions->clipboardSwitch()->isChecked()) << "starts from the observation setting";
  permissions->clipboardSwitch()->click();
  // Read without waiting: the switch must change both the running state and the file before
  // click() returns.
  EXPECT_FALSE(clipboardObserveProvider(*container).state()) << "applied at once";
  EXPECT_EQ(preferenceFile().value("korvel_clipboard_observe"), QJsonValue(false));

  permissions->button()->click();
  ASSERT_TRUE(test::waitUntil([&] { return !isOnboardingProvider(*container).state(); }));
  // The file is read once, with no further wait, so both keys must be written before the
  // onboarding state turns false. Whoever reacts to that state can then count on them.
  const QJsonObject file = preferenceFile();
  EXPECT_EQ(file.value("korvel_onboarding_completed"), QJsonValue(true));
  EXPECT_EQ(file.value("korvel_show_academy_bridge"), QJsonValue(true));
  EXPECT_EQ(file.value("korvel_clipboard_observe"), QJsonValue(false));
  const auto rows = test::awaitFuture(db().select<ResearchProfilesTable>("notebook_id = ?", {"master_corpus"}));
  ASSERT_EQ(rows.size(), 1u);
  // The fields were never touched, so these are the default texts, with the terms sorted as
  // termsFrom leaves them.
  EXPECT_EQ(rows.front().domain, "General Research");
  EXPECT_EQ(rows.front().watchwords, R"(["insight","research","synthesis"])");
  EXPECT_EQ(rows.front().noiseTerms, R"(["advertisement","sponsored","subscribe"])");
}

TEST_F(OnboardingFlowTest, FolderAccessIsGrantedOnlyForAChosenFolder) {
  OnboardingScreen& s = screen();
  for (int i = 0; i < 4; ++i) advance();
  auto* permissions = qobject_cast<PermissionsPage*>(s.page(4));
  ASSERT_NE(permissions, nullptr);
  EXPECT_EQ(permissions->folderButton()->text(), "Grant Folder Access");

  // The folder dialog answers as if it had been cancelled. Access must stay ungranted and the
  // button usable, so the user can try again.
  pickFolder(std::nullopt);
  test::awaitFuture(permissions->requestFolderAccess());
  EXPECT_TRUE(permissions->folderButton()->isEnabled());
  EXPECT_FALSE(permissions->isFolderAccessGranted());

  pickFolder(env.root());
  test::awaitFuture(permissions->requestFolderAccess());
  EXPECT_TRUE(permissions->isFolderAccessGranted());
  EXPECT_EQ(permissions->folderButton()->text(), "Access Granted");
  EXPECT_FALSE(permissions->folderButton()->isEnabled());
  // One empty label for each of the two requests, the cancelled one included.
  EXPECT_EQ(pickerLabels, QStringList({QString(), QString()})) << "the plain folder dialog";
  // A single row shows that the cancelled request recorded nothing.
  EXPECT_EQ(test::awaitFuture(db().getAllFolderPermissions()).size(), 1u);
}

TEST_F(OnboardingFlowTest, TheWrapperShowsTheFlowThenTheMainLayout) {
  // The override has to be in place before the wrapper is built, so that the wrapper starts with
  // the flow.
  container->overrideValue(initialOnboardingStateProvider, true);
  auto* wrapper = showInWindow(new MainLayoutWrapper(*container), {1100, 780});
  auto* flow = wrapper->findChild<OnboardingScreen*>();
  ASSERT_NE(flow, nullptr);
  EXPECT_EQ(wrapper->mainLayout(), nullptr);
  // Ends the flow directly, without turning its pages, since only the wrapper's reaction matters
  // here.
  test::awaitFuture(flow->finishOnboarding());
  ASSERT_TRUE(test::waitUntil([&] { return wrapper->mainLayout() != nullptr; }));

  // Relaunching the welcome shows it afresh on its first page with the default texts.
  flow = nullptr;
  isOnboardingProvider(*container).setState(true);
  // The flow shown (a replaced one waits hidden for its deletion).
  ASSERT_TRUE(test::waitUntil([&] {
    // The pointer was cleared above, so the wait ends only when a visible screen is found now; the
    // finished one may still be among the children.
    for (OnboardingScreen* shown : wrapper->findChildren<OnboardingScreen*>())
      if (shown->isVisible()) flow = shown;
    return flow != nullptr;
  }));
  // Page 0 and the default domain show that a new screen was built and the finished one not
  // brought back.
  EXPECT_EQ(flow->currentPageIndex(), 0);
  EXPECT_EQ(flow->domainField()->text(), "General Research");
}

}  // namespace
}  // namespace korvel
