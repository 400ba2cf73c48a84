/*
 * Tests how the app moves between views, tracks its foreground flag and toggles its panes, with
 * all state read from a ProviderContainer. A move through the selected view's notifier touches
 * three linked values: the current view, the trail of earlier views and the view just left. Most
 * cases drive that notifier and compare those values afterwards; some assign the view directly, or
 * push onto the trail, to set up states that a plain select would not give. The pane case also
 * writes to the shared PreferenceStore, so it resets the store before, between and after its two
 * containers.
 */
#include "core/state/app_state.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/platform/preference_store.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

using V = ViewType;

class ViewStateTest : public ::testing::Test {
 protected:
  // view() hands out the live notifier, so calls on it change the container; history() and
  // previous() return copies taken at the moment of the call.
  SelectedViewNotifier& view() { return selectedViewProvider(c); }
  ViewHistory history() { return viewHistoryProvider(c).state(); }
  std::optional<ViewType> previous() { return previousViewProvider(c).state(); }

  ProviderContainer c;
};

TEST_F(ViewStateTest, StartsAtHistoryWithNothingBehind) {
  EXPECT_EQ(view().state(), V::clipboard);
  EXPECT_TRUE(history().isEmpty());
  EXPECT_EQ(previous(), std::nullopt);
  EXPECT_TRUE(appForegroundProvider(c).state());
  EXPECT_FALSE(areFoldersCollapsedProvider(c).state());
  EXPECT_EQ(viewTypeText(V::briefStudio), "ViewType.briefStudio");
}

TEST_F(ViewStateTest, SelectPushesTheViewLeftBehind) {
  view().select(V::settings);
  EXPECT_EQ(view().state(), V::settings);
  EXPECT_EQ(history(), (ViewHistory{V::clipboard}));
  EXPECT_EQ(previous(), V::clipboard);

  // The spy is attached after the first select, so it counts signals from the repeated one alone.
  QSignalSpy spy(&viewHistoryProvider(c), &NotifierBase::changed);
  view().select(V::settings);  // the view already shown: nothing changes
  EXPECT_EQ(spy.count(), 0);
  EXPECT_EQ(previous(), V::clipboard);
}

TEST_F(ViewStateTest, NinePushesKeepTheEightMostRecent) {
  const V order[] = {V::settings, V::discovery, V::folders,  V::briefStudio, V::triage,
                     V::dnaSettings, V::taxonomy, V::clipboard, V::settings};
  // Pushing straight onto the trail leaves the current view alone. Settings is pushed first and
  // last; the ninth push drops the first one, which makes discovery the oldest of eight.
  for (V v : order) viewHistoryProvider(c).push(v);
  EXPECT_EQ(history(), (ViewHistory{V::discovery, V::folders, V::briefStudio, V::triage, V::dnaSettings, V::taxonomy,
                                    V::clipboard, V::settings}));
}

TEST_F(ViewStateTest, SelectingAViewOnTheTrailGoesBackToIt) {
  for (V v : {V::settings, V::discovery, V::folders}) view().select(v);
  // history: clipboard, settings, discovery; view folders
  view().select(V::settings);
  EXPECT_EQ(view().state(), V::settings);
  EXPECT_EQ(history(), (ViewHistory{V::clipboard}));
  // The view just left is folders, although it is not on the trail that remains.
  EXPECT_EQ(previous(), V::folders);

  // Back and forth between two views never grows the trail.
  for (int i = 0; i < 5; ++i) {
    // In the first round triage makes the trail clipboard, settings; clipboard is then found at
    // index 0 and the trail is cut to nothing. Later rounds swing between one entry and none.
    view().select(V::triage);
    view().select(V::clipboard);
  }
  view().select(V::triage);
  EXPECT_EQ(history(), (ViewHistory{V::clipboard}));
  EXPECT_EQ(view().state(), V::triage);
}

TEST_F(ViewStateTest, DirectAssignmentEqualToLastEntryIsNotPushedTwice) {
  view().select(V::folders);            // history: clipboard
  view().setState(V::clipboard);        // assigned directly
  // This leaves clipboard, which is already the newest entry because the direct assignment did not
  // touch the trail, so no second copy is added.
  view().select(V::triage);
  EXPECT_EQ(history(), (ViewHistory{V::clipboard}));
}

TEST_F(ViewStateTest, GoBack) {
  // Empty history and a fallback equal to the current view: nothing happens.
  view().goBack(V::clipboard);
  EXPECT_EQ(view().state(), V::clipboard);
  EXPECT_EQ(previous(), std::nullopt);

  // Empty history: the fallback is the target.
  view().goBack(V::settings);
  EXPECT_EQ(view().state(), V::settings);
  EXPECT_EQ(previous(), V::clipboard);

  // Ordinary back.
  view().select(V::folders);  // history: settings
  // The trail holds settings, so that is the target and the fallback is ignored.
  view().goBack(V::clipboard);
  EXPECT_EQ(view().state(), V::settings);
  EXPECT_EQ(previous(), V::folders);
  EXPECT_TRUE(history().isEmpty());

  // Last entry equal to the current view: popped, nothing else changes.
  view().select(V::triage);     // history: settings; view triage
  view().setState(V::settings);  // view settings, previous still settings
  view().goBack(V::clipboard);
  EXPECT_TRUE(history().isEmpty());
  EXPECT_EQ(view().state(), V::settings);
  EXPECT_EQ(previous(), V::settings);
}

TEST_F(ViewStateTest, PopToJumpsToABreadcrumb) {
  for (V v : {V::settings, V::discovery, V::folders}) view().select(v);
  // history: clipboard, settings, discovery; view folders
  view().popTo(-1);
  // With three entries the valid indexes are 0 to 2; -1 and 3 are ignored rather than clamped.
  view().popTo(3);
  EXPECT_EQ(history().size(), 3);
  EXPECT_EQ(view().state(), V::folders);

  // Index 1 is settings. That entry and all after it leave the trail, so only clipboard stays
  // behind the new view.
  view().popTo(1);
  EXPECT_EQ(view().state(), V::settings);
  EXPECT_EQ(previous(), V::folders);
  EXPECT_EQ(history(), (ViewHistory{V::clipboard}));

  view().popTo(0);
  EXPECT_EQ(view().state(), V::clipboard);
  EXPECT_TRUE(history().isEmpty());
}

TEST_F(ViewStateTest, PopToAnEntryEqualToTheCurrentViewOnlyShortensTheHistory) {
  view().select(V::settings);   // history: clipboard
  view().select(V::folders);    // history: clipboard, settings
  view().setState(V::settings);
  view().popTo(1);
  EXPECT_EQ(history(), (ViewHistory{V::clipboard}));
  EXPECT_EQ(view().state(), V::settings);
}

TEST_F(ViewStateTest, HistoryOperations) {
  ViewHistoryNotifier& h = viewHistoryProvider(c);
  EXPECT_EQ(h.pop(), std::nullopt);
  h.push(V::settings);
  h.push(V::settings);
  EXPECT_EQ(h.state().size(), 1);
  h.push(V::folders);
  h.trimTo(10);
  EXPECT_EQ(h.state().size(), 2);
  // A length beyond the end keeps both entries, and a negative one counts as zero.
  h.trimTo(-3);
  EXPECT_TRUE(h.state().isEmpty());
  h.push(V::triage);
  h.clear();
  EXPECT_TRUE(h.state().isEmpty());
}

TEST_F(ViewStateTest, ForegroundPublishesOnlyChanges) {
  AppForegroundNotifier& fg = appForegroundProvider(c);
  QSignalSpy spy(&fg, &NotifierBase::changed);
  fg.setForeground(true);
  // The flag starts as true, so of the three calls this is the one that changes it.
  fg.setForeground(false);
  fg.setForeground(false);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_FALSE(fg.state());
}

TEST(PaneFlagsTest, StartFromTheirStartValuesAndStoreTheirToggles) {
  test::IsolatedEnvironment env;
  PreferenceStore::resetShared();
  {
    ProviderContainer c;
    c.overrideValue(initialOnboardingStateProvider, true);
    EXPECT_TRUE(isSidebarVisibleProvider(c).state());
    EXPECT_FALSE(isNavigationSidebarVisibleProvider(c).state());
    EXPECT_TRUE(isOnboardingProvider(c).state());

    isSidebarVisibleProvider(c).toggle();
    // Visible goes true, false, true. Only the second write is awaited, and the store must then
    // hold the second value.
    QFuture<void> last = isSidebarVisibleProvider(c).toggle();  // two quick toggles: two writes, last wins
    last.waitForFinished();
    EXPECT_TRUE(isSidebarVisibleProvider(c).state());
    EXPECT_EQ(PreferenceStore::shared().getBool("korvel_sidebar_visible"), true);

    isNavigationSidebarVisibleProvider(c).toggle().waitForFinished();
    EXPECT_EQ(PreferenceStore::shared().getBool("korvel_nav_sidebar_visible"), true);
    EXPECT_TRUE(areFoldersCollapsedProvider(c).toggle());
  }
  PreferenceStore::resetShared();
  // The next launch ignores the stored pane toggles.
  ProviderContainer next;
  // The store was given true above, yet the pane starts hidden. Onboarding is false too, as the
  // override belonged to the first container.
  EXPECT_FALSE(isNavigationSidebarVisibleProvider(next).state());
  EXPECT_FALSE(isOnboardingProvider(next).state());
  PreferenceStore::resetShared();
}

}  // namespace
}  // namespace korvel
