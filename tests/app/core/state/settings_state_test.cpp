/*
 * Checks how the app settings are read, bounded, published and stored, and how the launch-at-login
 * switch follows the host. Stored preferences become start values that are applied to a container;
 * from then on setters publish the new state at once and write it to the shared preference store
 * through a future. Tests therefore wait for that future, or flush the store, before they read a
 * key back. A second container stands for the next start of the app. The login tests put a fake
 * host behind a channel messenger, which must be in place before the notifier is first read.
 */
#include "core/state/settings_state.h"

#include <gtest/gtest.h>

#include <QVariantMap>

#include "core/platform/channel_providers.h"
#include "core/platform/preference_store.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

class SettingsStateTest : public ::testing::Test {
 protected:
  // The isolated environment is a member and so already exists here; the store opened after this
  // reset works in the fresh folders.
  void SetUp() override { PreferenceStore::resetShared(); }
  void TearDown() override {
    // The container goes first, while the store its notifiers write to is still there.
    container.dispose();
    PreferenceStore::resetShared();
  }
  PreferenceStore& prefs() { return PreferenceStore::shared(); }

  test::IsolatedEnvironment env;
  ProviderContainer container;
};

TEST_F(SettingsStateTest, EmptyStoreGivesTheDefaults) {
  const SettingsStartValues v = readSettingsStartValues(prefs());
  // Start values are applied before any of the providers is read.
  applySettingsStartValues(container, v);
  EXPECT_EQ(themeProvider(container).state(), ThemeModeSetting::system);
  EXPECT_EQ(themeVariantProvider(container).state(), ThemeVariant::astra);
  EXPECT_EQ(sidebarWidthProvider(container).state(), 300.0);
  EXPECT_EQ(externalDropBehaviorProvider(container).state(), ExternalDropBehavior::ask);
  EXPECT_TRUE(clipboardObserveProvider(container).state());
  EXPECT_EQ(triageConfigProvider(container).state(), TriageConfig(51200, 10485760, 0.92, 100));
  EXPECT_EQ(historyLayoutProvider(container).state(), HistoryLayoutMode::list);
}

TEST_F(SettingsStateTest, SanitizeAppliesTheBounds) {
  // The braces give the clipboard size limit, the file size limit, the similarity threshold and
  // the recent clip window, in this order.
  struct Case {
    TriageConfig in;
    TriageConfig out;
  };
  // The bounds are 4096 to 524288, 1048576 to 104857600, 0.7 to 0.99 and 10 to 500. A clipboard
  // limit of exactly 0 is let through, but -5 is not treated like it and becomes 4096.
  const Case cases[] = {
      {{0, 0, 0.5, 5}, {0, 1048576, 0.7, 10}},
      {{1, 209715200, 1.0, 1000}, {4096, 104857600, 0.99, 500}},
      {{600000, 2097152, 0.85, 250}, {524288, 2097152, 0.85, 250}},
      {{-5, -1, -1.0, -1}, {4096, 1048576, 0.7, 10}},
  };
  for (const Case& c : cases) EXPECT_EQ(TriageConfigNotifier::sanitize(c.in), c.out);
}

TEST_F(SettingsStateTest, TriageSettersPublishSanitizedAndStoreAllFourKeys) {
  TriageConfigNotifier& triage = triageConfigProvider(container);
  triage.setClipboardSizeLimit(1);
  EXPECT_EQ(triage.state().clipboardSizeLimit, 4096);  // published before the write finishes
  triage.setSimilarityThreshold(0.5);
  // The setters before this one were not waited for. Each builds on the published state, so the
  // last write holds all the changes: 0.5 has become 0.7 and 5 has become 10.
  triage.setRecentClipWindow(5).waitForFinished();
  EXPECT_EQ(triage.state(), TriageConfig(4096, 10485760, 0.7, 10));
  EXPECT_EQ(prefs().getInt("korvel_triage_clipboard_size_limit"), 4096);
  // No setter touched this limit, yet its key is there, because one change stores the whole
  // configuration.
  EXPECT_EQ(prefs().getInt("korvel_triage_file_size_limit"), 10485760);
  EXPECT_EQ(prefs().getDouble("korvel_triage_similarity_threshold"), 0.7);
  EXPECT_EQ(prefs().getInt("korvel_triage_recent_clip_window"), 10);

  // Zero must pass from setter to store without being raised to 4096.
  triage.setClipboardSizeLimit(0).waitForFinished();
  EXPECT_EQ(triage.state().clipboardSizeLimit, 0);
  EXPECT_EQ(prefs().getInt("korvel_triage_clipboard_size_limit"), 0);
}

TEST_F(SettingsStateTest, StoredTriageValuesOutOfBoundsAreClampedWhenReadButNotRewritten) {
  // Written straight to the store, past the notifier that would have clamped it.
  prefs().setInt("korvel_triage_recent_clip_window", 1000);
  prefs().setDouble("korvel_triage_similarity_threshold", 0.2).waitForFinished();
  const TriageConfig config = TriageConfigNotifier::fromPreferences(prefs());
  EXPECT_EQ(config.recentClipWindow, 500);
  EXPECT_EQ(config.similarityThreshold, 0.7);
  // Clamping applies to the returned configuration only; the stored 1000 stays.
  EXPECT_EQ(prefs().getInt("korvel_triage_recent_clip_window"), 1000);

  // A whole number where a real one belongs is that number, clamped; not dropped for the default.
  prefs().setInt("korvel_triage_similarity_threshold", 5).waitForFinished();
  // The integer 5 is read as 5.0 and clamped to 0.99. Had it been dropped, the default 0.92 would
  // appear.
  EXPECT_EQ(TriageConfigNotifier::fromPreferences(prefs()).similarityThreshold, 0.99);
}

TEST_F(SettingsStateTest, SidebarWidthIsClampedAndStoredAsADouble) {
  SidebarWidthNotifier& width = sidebarWidthProvider(container);
  width.setWidth(100).waitForFinished();
  // 100 is raised to the lower bound 240; further down 800 is cut to the upper bound 600.
  EXPECT_EQ(width.state(), 240.0);
  EXPECT_EQ(prefs().getDouble("korvel_sidebar_width"), 240.0);
  EXPECT_EQ(prefs().getInt("korvel_sidebar_width"), std::nullopt);  // a double, not an integer
  width.setWidth(800).waitForFinished();
  EXPECT_EQ(prefs().getDouble("korvel_sidebar_width"), 600.0);

  ProviderContainer next;
  next.overrideValue(initialSidebarWidthProvider, 900.0);  // stored by hand; start-up does not clamp
  // The notifier clamps its initial value by itself, so 900 becomes 600 without a call to
  // setWidth.
  EXPECT_EQ(sidebarWidthProvider(next).state(), 600.0);
}

TEST_F(SettingsStateTest, StoredEnumIndexOutOfRangeOrOfAnotherTypeFallsBackToTheDefault) {
  // Four kinds of unusable value: an index past the end, a negative one, a string where an index
  // belongs, and an integer where a bool belongs.
  prefs().setInt("korvel_theme_variant", 9);
  prefs().setInt("korvel_theme_mode", -1);
  prefs().setString("korvel_external_drop_behavior", "folder");
  prefs().setInt("korvel_clipboard_observe", 0).waitForFinished();
  const SettingsStartValues v = readSettingsStartValues(prefs());
  EXPECT_EQ(v.themeVariant, ThemeVariant::astra);
  EXPECT_EQ(v.themeMode, ThemeModeSetting::system);
  EXPECT_EQ(v.externalDropBehavior, ExternalDropBehavior::ask);
  // The stored 0 is not taken as false; being no bool, it leaves the default true.
  EXPECT_TRUE(v.clipboardObserve);

  prefs().setInt("korvel_theme_variant", 4).waitForFinished();
  // A valid index under the same key is used, so the fallback above came from the value 9 and not
  // from the key.
  EXPECT_EQ(readSettingsStartValues(prefs()).themeVariant, ThemeVariant::candy);
}

TEST_F(SettingsStateTest, SimpleSettersStoreTheirIndex) {
  themeProvider(container).setTheme(ThemeModeSetting::dark);
  themeVariantProvider(container).setVariant(ThemeVariant::cyber);
  externalDropBehaviorProvider(container).setBehavior(ExternalDropBehavior::folder);
  historyLayoutProvider(container).setLayout(HistoryLayoutMode::grid);
  ClipboardObserveNotifier& observe = clipboardObserveProvider(container);
  observe.toggle();
  EXPECT_FALSE(observe.state());
  // The setters' futures were not kept, so one flush waits for all their writes.
  prefs().flush().waitForFinished();
  EXPECT_EQ(prefs().getInt("korvel_theme_mode"), 2);
  EXPECT_EQ(prefs().getInt("korvel_theme_variant"), 2);
  EXPECT_EQ(prefs().getInt("korvel_external_drop_behavior"), 2);
  EXPECT_EQ(prefs().getInt("korvel_history_layout_mode"), 1);
  EXPECT_EQ(prefs().getBool("korvel_clipboard_observe"), false);

  // The history layout always starts as a list.
  ProviderContainer next;
  // Index 1, the grid, is in the store, but the start values do not bring it back. The variant
  // checked below does return, so the store was read.
  applySettingsStartValues(next, readSettingsStartValues(prefs()));
  EXPECT_EQ(historyLayoutProvider(next).state(), HistoryLayoutMode::list);
  EXPECT_EQ(themeVariantProvider(next).state(), ThemeVariant::cyber);
}

// A stand-in for the host's login-item service.
struct FakeLoginItems {
  bool enabled = false;
  // Makes a set request end in an error and leaves `enabled` as it was.
  bool failSet = false;
  // Counts refused requests too, as it goes up before `failSet` is looked at.
  int setCalls = 0;

  // The handler keeps a pointer to this object, which must stay in place while messages can still
  // arrive.
  void install(ChannelMessenger& messenger) {
    messenger.setHandler(kLaunchAtStartupChannel, [this](const MethodCall& call, std::shared_ptr<MethodResult> r) {
      if (call.method == "launchAtStartupIsEnabled") return r->success(enabled);
      if (call.method == "launchAtStartupSetEnabled") {
        ++setCalls;
        if (failSet) return r->error("ERROR", "login item service refused");
        enabled = call.arguments.toMap().value("setEnabledValue").toBool();
        return r->success();
      }
      // Other methods get an answer as well, so no caller is left waiting.
      r->notImplemented();
    });
  }
};

class LaunchAtLoginTest : public SettingsStateTest {
 protected:
  void SetUp() override {
    SettingsStateTest::SetUp();
    host.install(messenger);
    // Overridden before notifier() is first called, since the notifier asks the host through this
    // messenger.
    container.overrideValue(channelMessengerProvider, &messenger);
  }
  LaunchAtLoginNotifier& notifier() { return launchAtLoginProvider(container); }

  // Destroyed before the container of the base class, which holds a pointer to it; TearDown has
  // disposed of that container by then.
  ChannelMessenger messenger;
  FakeLoginItems host;
};

TEST_F(LaunchAtLoginTest, LoadsTheHostsAnswer) {
  // Set before the first notifier() call, which creates the notifier and starts the question to
  // the host.
  host.enabled = true;
  ASSERT_TRUE(test::waitUntil([&] { return !notifier().state().isLoading(); }));
  EXPECT_EQ(notifier().state().value(), true);
}

TEST_F(LaunchAtLoginTest, EnableWhenAlreadyOnSendsNoSetCall) {
  host.enabled = true;
  // Called without waiting for the first load: the host's own value has to be known before a set
  // request is sent.
  QFuture<void> done = notifier().setEnabled(true);
  ASSERT_TRUE(test::waitUntil([&] { return done.isFinished(); }));
  EXPECT_EQ(host.setCalls, 0);
  EXPECT_EQ(notifier().state().value(), true);
}

TEST_F(LaunchAtLoginTest, EnableAndDisableGoThroughTheHost) {
  QFuture<void> on = notifier().setEnabled(true);
  ASSERT_TRUE(test::waitUntil([&] { return on.isFinished(); }));
  EXPECT_TRUE(host.enabled);
  QFuture<void> off = notifier().setEnabled(false);
  ASSERT_TRUE(test::waitUntil([&] { return off.isFinished(); }));
  EXPECT_FALSE(host.enabled);
  // Both requests differ from the host's value at the time, so each one is sent.
  EXPECT_EQ(host.setCalls, 2);
  EXPECT_EQ(notifier().state().value(), false);
}

TEST_F(LaunchAtLoginTest, FailureShowsOptimisticValueThenErrorThenPreviousValue) {
  // Waits for the loaded value, false, so that there is a previous value to return to and no
  // loading state gets into `seen`.
  ASSERT_TRUE(test::waitUntil([&] { return notifier().state().hasData(); }));
  host.failSet = true;
  std::vector<AsyncValue<bool>> seen;
  notifier().listen(&notifier(), [&](const AsyncValue<bool>& v) { seen.push_back(v); });
  QFuture<void> done = notifier().setEnabled(true);
  ASSERT_TRUE(test::waitUntil([&] { return done.isFinished(); }));
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].value(), true);
  EXPECT_TRUE(seen[1].hasError());
  EXPECT_EQ(seen[2].value(), false);
  // The error is not only shown for a moment in the state; the caller's future carries it too, and
  // waiting on it throws.
  EXPECT_THROW(done.waitForFinished(), PlatformError);
}

TEST_F(LaunchAtLoginTest, NoHostHandlerIsAnError) {
  // Removed before the notifier exists, so its first question finds no handler and must end as an
  // error instead of loading forever.
  messenger.removeHandler(kLaunchAtStartupChannel);
  ASSERT_TRUE(test::waitUntil([&] { return !notifier().state().isLoading(); }));
  EXPECT_TRUE(notifier().state().hasError());
}

}  // namespace
}  // namespace korvel
