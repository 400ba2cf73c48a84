/*
 * Checks three parts of the start: reading the command line, carrying stored preferences into the
 * providers, and the first-run step that turns on launch at login. The last two work from a
 * PreferenceStore in a temporary folder. In the first-run tests the step reads its flag from the
 * store, talks to a faked platform channel through the container's messenger, and is expected to
 * leave the flag false whatever the outcome. The list of recorded calls lives as long as the
 * fixture, so it is cleared before each case that checks it again.
 */
#include <gtest/gtest.h>

#include <QFileInfo>

#include <QFile>

#include <QDir>

#include <QTemporaryDir>

#include <functional>
#include <vector>

#include "core/platform/channel_providers.h"
#include "core/platform/preference_set_aside.h"
#include "core/platform/preference_store.h"
#include "core/state/app_state.h"
#include "core/providers/provider_container.h"
#include "core/state/settings_state.h"
#include "startup.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

TEST(StartupArgumentsTest, MultiWindowOnlyAsFirstArgumentAndItsJsonMustBeAnObject) {
  EXPECT_FALSE(parseMultiWindowStart({}));
  EXPECT_FALSE(parseMultiWindowStart({"--testing-mode", "multi_window"}));

  // A missing or empty third argument means no arguments and no failure. JSON that is broken or is
  // an array still counts as a multi-window start, but carries a failure and leaves the arguments
  // empty.
  const struct {
    QStringList args;
    QVariantMap arguments;
    bool failure;
  } cases[] = {
      {{"multi_window"}, {}, false},
      {{"multi_window", "1"}, {}, false},
      {{"multi_window", "1", ""}, {}, false},
      {{"multi_window", "1", R"({"logs":"[]"})"}, {{"logs", "[]"}}, false},
      {{"multi_window", "1", "[1,2]"}, {}, true},
      {{"multi_window", "1", "{not json"}, {}, true},
  };
  for (const auto& c : cases) {
    const auto start = parseMultiWindowStart(c.args);
    ASSERT_TRUE(start) << c.args.join(' ').toStdString();
    EXPECT_EQ(start->arguments, c.arguments) << c.args.join(' ').toStdString();
    EXPECT_EQ(start->failure.has_value(), c.failure) << c.args.join(' ').toStdString();
    if (start->failure) {
      EXPECT_TRUE(start->failure->startsWith("Failed to parse multi_window arguments: "));
    }
  }

  // The flag counts at any position, but only as a whole argument.
  EXPECT_TRUE(hasTestingMode({"a", "--testing-mode", "b"}));
  EXPECT_TRUE(hasTestingMode({"--testing-mode"}));
  EXPECT_FALSE(hasTestingMode({"--testing-mode=1"}));
}

class StartValuesTest : public ::testing::Test {
 protected:
  // The folder is declared before the store, whose path needs it, and so is removed after the
  // store is destroyed.
  QTemporaryDir dir_;
  PreferenceStore store_{dir_.path() + "/preferences.json"};
  ProviderContainer container_;
};

TEST_F(StartValuesTest, StoredPaneTogglesAreIgnoredAndOnboardingShowsUntilCompleted) {
  // Both toggles are stored as the opposite of what is expected below, so taking over either one
  // would fail the test.
  store_.setBool("korvel_nav_sidebar_visible", true);
  store_.setBool("korvel_sidebar_visible", false);
  store_.setDouble("korvel_sidebar_width", 1000);
  store_.setInt("korvel_theme_variant", 9);  // not a variant: the default
  applyStartValues(container_, store_);
  EXPECT_FALSE(isNavigationSidebarVisibleProvider(container_).state());
  EXPECT_TRUE(isSidebarVisibleProvider(container_).state());
  EXPECT_TRUE(isOnboardingProvider(container_).state());
  // No clamping at start: that happens where the width is used.
  EXPECT_EQ(initialSidebarWidthProvider(container_), 1000);
  EXPECT_EQ(themeVariantProvider(container_).state(), ThemeVariant::astra);

  ProviderContainer completed;
  store_.setBool("korvel_onboarding_completed", true);
  applyStartValues(completed, store_);
  EXPECT_FALSE(isOnboardingProvider(completed).state());
}

// A host whose launch-at-login channel records its calls.
class FirstRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    container_.overrideValue(channelMessengerProvider, &messenger_);
    // Each call is recorded before it may fail. With failWith_ set, every method answers with an
    // error and enabled_ stays as it was.
    messenger_.setHandler("launch_at_startup", [this](const MethodCall& call, std::shared_ptr<MethodResult> result) {
      calls_ << call.method;
      if (failWith_) {
        result->error("ERROR", *failWith_);
        return;
      }
      if (call.method == "launchAtStartupIsEnabled")
        result->success(enabled_);
      else {
        enabled_ = call.arguments.toMap().value("setEnabledValue").toBool();
        result->success();
      }
    });
  }
  void run() {
    QFuture<void> f = enableLaunchAtLoginOnFirstRun(container_, store_, [this](const QString& m) { reports_ << m; });
    ASSERT_TRUE(test::waitUntil([&] { return f.isFinished(); }));
    // Writes pending changes out, so a second store opened on the same file sees them.
    store_.flush().waitForFinished();
  }

  QTemporaryDir dir_;
  PreferenceStore store_{dir_.path() + "/preferences.json"};
  // The container is given this object's address, so it is declared first and outlives the
  // container.
  ChannelMessenger messenger_;
  ProviderContainer container_;
  QStringList calls_, reports_;
  bool enabled_ = false;
  std::optional<QString> failWith_;
};

TEST_F(FirstRunTest, AbsentOrTrueFlagEnablesOnceAndTheFlagEndsFalse) {
  for (const std::optional<bool> flag : {std::optional<bool>(), std::optional<bool>(true), std::optional<bool>(false)}) {
    calls_.clear();
    enabled_ = false;
    // Tests whether there is a value, not what it is: a flag of false is stored here too.
    if (flag)
      store_.setBool("korvel_first_run_boot", *flag);
    else
      store_.remove("korvel_first_run_boot");
    run();
    if (!flag || *flag) {
      EXPECT_EQ(calls_, (QStringList{"launchAtStartupIsEnabled", "launchAtStartupSetEnabled"}));
      EXPECT_TRUE(enabled_);
    } else {
      EXPECT_TRUE(calls_.isEmpty());
    }
    EXPECT_EQ(store_.getBool("korvel_first_run_boot"), false);
  }
  // Already enabled: only asked.
  calls_.clear();
  enabled_ = true;
  store_.remove("korvel_first_run_boot");
  run();
  EXPECT_EQ(calls_, QStringList{"launchAtStartupIsEnabled"});
}

TEST_F(FirstRunTest, AFailureIsReportedAndTheFlagIsStillCleared) {
  failWith_ = "autostart folder is read-only";
  run();
  ASSERT_EQ(reports_.size(), 1);
  EXPECT_TRUE(reports_[0].startsWith("Failed to enable launch at startup: ")) << reports_[0].toStdString();
  EXPECT_EQ(store_.getBool("korvel_first_run_boot"), false);
  // The reloaded file holds it too.
  PreferenceStore reloaded(store_.filePath());
  EXPECT_EQ(reloaded.getBool("korvel_first_run_boot"), false);
}

TEST_F(FirstRunTest, ADamagedOrUnreadableFileIsNotAFirstRunAndLeavesLaunchAtLoginAlone) {
  struct Case {
    const char* name;
    std::function<void(const QString& path)> make;
  };
  const std::vector<Case> cases{
      {"damaged",
       [](const QString& path) {
         QFile damaged(path);
         ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
         // Cut off in the middle of false, so the file is not valid JSON. The QFile closes when
         // the lambda ends, before the store is opened.
         damaged.write("{\"korvel_first_run_boot\": fal");
       }},
      // Root reads any file whatever its mode: a folder in the file's place is
      // unreadable for every user.
      {"unreadable", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls_.clear();
    // Each case has a folder of its own, so the damaged file and the folder in a file's place do
    // not collide.
    const QString path = dir_.path() + "/" + c.name + "/preferences.json";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    c.make(path);
    // Opened only after the bad file is in place. The fixture's store_ has another path and is not
    // used here.
    PreferenceStore store(path);
    ASSERT_TRUE(preferenceFileSetAside(store) || preferenceFileUnreadable(store));
    QFuture<void> f = enableLaunchAtLoginOnFirstRun(container_, store, [this](const QString& m) { reports_ << m; });
    ASSERT_TRUE(test::waitUntil([&] { return f.isFinished(); }));
    EXPECT_TRUE(calls_.isEmpty()) << "the user switched it off before: it stays off";
    EXPECT_FALSE(enabled_);
    EXPECT_EQ(store.getBool("korvel_first_run_boot"), false);

    // The welcome screens are for new users only.
    ProviderContainer started;
    applyStartValues(started, store);
    // Onboarding is expected for the damaged file and not for the unreadable one. The name is
    // wrapped in std::string because comparing two char pointers would compare addresses.
    EXPECT_EQ(isOnboardingProvider(started).state(), std::string(c.name) == "damaged");
  }
}

TEST_F(FirstRunTest, WithoutAHostChannelTheFlagIsStillCleared) {
  // No messenger is set in this container, so the step has no channel to ask. That is reported
  // once, like a failed call.
  ProviderContainer bare;
  QFuture<void> f = enableLaunchAtLoginOnFirstRun(bare, store_, [this](const QString& m) { reports_ << m; });
  ASSERT_TRUE(test::waitUntil([&] { return f.isFinished(); }));
  EXPECT_EQ(reports_.size(), 1);
  EXPECT_EQ(store_.getBool("korvel_first_run_boot"), false);
}

}  // namespace
}  // namespace korvel
