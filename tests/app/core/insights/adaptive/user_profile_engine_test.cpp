/*
 * Checks how the engine turns four stored preference values into a user profile, and how it
 * forgets them. Each test writes raw values into a private preference store, builds an engine on
 * the same preferences and compares the profile it returns. Missing, mistyped and unreadable
 * values are covered as well, since they must fall back to zero or empty without hiding the values
 * that can be read.
 */
#include "core/insights/adaptive/user_profile_engine.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/app_test_environment.h"
#include "support/log_capture.h"
#include "support/private_preferences.h"

namespace korvel {
namespace {

using Counts = std::vector<std::pair<QString, int>>;

class UserProfileTest : public ::testing::Test {
 protected:
  // Waits until the write is done, so an engine built afterwards sees the value.
  void setString(const char* key, const QString& value) { test::awaitFuture(prefs.store().setString(key, value)); }
  void setList(const char* key, const QStringList& value) { test::awaitFuture(prefs.store().setStringList(key, value)); }
  test::PrivatePreferences prefs;
};

TEST_F(UserProfileTest, NothingStoredGivesAnEmptyProfile) {
  UserProfileEngine engine(prefs.access());
  const UserIntentProfile profile = engine.getUserProfile();
  // The three intents are present even at zero, and in this order, which the JSON below keeps.
  EXPECT_EQ(profile.intentCounts, (Counts{{"explorative", 0}, {"consolidative", 0}, {"maintenance", 0}}));
  EXPECT_TRUE(profile.topInterests.isEmpty());
  EXPECT_DOUBLE_EQ(profile.activeScore, 0.0);
  EXPECT_EQ(profile.toJson().dump(),
            R"({"intentCounts":{"explorative":0,"consolidative":0,"maintenance":0},"topInterests":[],"activeScore":0.0})");
}

TEST_F(UserProfileTest, StoredCountsOfTheThreeIntentsAreRead) {
  // Unknown names are ignored, fractions are cut off and text counts as 0, so this gives 4, 0 and
  // 2. Their sum of 6 divided by 10 is the active score of 0.6; a count of 40 would give 4.0 and
  // is capped at 1.0.
  setString("profile_intent_counts", R"({"explorative":4,"synthesizing":9,"maintenance":2.7,"consolidative":"x"})");
  UserProfileEngine engine(prefs.access());
  const UserIntentProfile profile = engine.getUserProfile();
  EXPECT_EQ(profile.intentCounts, (Counts{{"explorative", 4}, {"consolidative", 0}, {"maintenance", 2}}));
  EXPECT_DOUBLE_EQ(profile.activeScore, 0.6);

  setString("profile_intent_counts", R"({"explorative":40})");
  EXPECT_DOUBLE_EQ(UserProfileEngine(prefs.access()).getUserProfile().activeScore, 1.0);
}

TEST_F(UserProfileTest, InterestsFromWeightsOrTheTopList) {
  QStringList top;
  for (int i = 0; i < 25; ++i) top << QStringLiteral("Topic%1").arg(i);
  setList("profile_top_interests", top);
  const QStringList fromList = UserProfileEngine(prefs.access()).getUserProfile().topInterests;
  // The list is cut to its first 20 entries and put in lower case.
  ASSERT_EQ(fromList.size(), 20);
  EXPECT_EQ(fromList.first(), "topic0");
  EXPECT_EQ(fromList.last(), "topic19");

  // The top list is still stored, so this also proves that weights win over it. They are sorted
  // from the heaviest down, which makes the 20 kept entries W29 to W10. The entry whose weight is
  // text is dropped, and names keep their case.
  OrderedJson weights = OrderedJson::object();
  for (int i = 0; i < 30; ++i) weights["W" + std::to_string(i)] = double(i);
  weights["skipped"] = "heavy";
  setString("profile_interest_weights", dumpJson(weights));
  const QStringList fromWeights = UserProfileEngine(prefs.access()).getUserProfile().topInterests;
  ASSERT_EQ(fromWeights.size(), 20);
  EXPECT_EQ(fromWeights.first(), "W29");
  EXPECT_EQ(fromWeights.last(), "W10");
}

// A value that cannot be read is logged by its key and left at its start
// value; the values after it are still read.
TEST_F(UserProfileTest, AnUnreadableValueIsLeftOutAndLoggedAndTheOthersAreRead) {
  // Names the key to spoil and what the profile and history must then hold.
  struct Case {
    const char* unreadable;
    int explorative;
    QStringList interests;
    QStringList history;
  };
  const Case cases[] = {
      {"profile_intent_counts", 0, {"rust"}, {"explorative"}},
      {"profile_interest_weights", 3, {}, {"explorative"}},
      {"profile_intent_history", 3, {"rust"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unreadable);
    // Removes the value spoiled by the previous case, which would otherwise add a second warning.
    test::awaitFuture(prefs.store().clear());
    setString("profile_intent_counts", R"({"explorative":3})");
    setString("profile_interest_weights", R"({"rust":2})");
    setList("profile_intent_history", {"explorative"});
    // Text that is no JSON object, or text where a list belongs.
    setString(c.unreadable, "not json");
    // Begins after the values are stored and before the engine exists, so it records what reading
    // them logs.
    test::LogCapture log;
    UserProfileEngine engine(prefs.access());
    const UserIntentProfile profile = engine.getUserProfile();
    EXPECT_EQ(profile.intentCounts.front().second, c.explorative);
    EXPECT_EQ(profile.topInterests, c.interests);
    EXPECT_EQ(engine.intentHistory(), c.history);
    EXPECT_EQ(log.messages(LogLevel::warning),
              QStringList{
                  QStringLiteral("The stored profile value %1 could not be read; it is left out").arg(c.unreadable)});
  }
}

TEST_F(UserProfileTest, ResetRemovesTheFourKeysAndNeverWritesThem) {
  setString("profile_intent_counts", R"({"maintenance":5})");
  setString("profile_interest_weights", R"({"rust":2})");
  setList("profile_top_interests", {"go"});
  setList("profile_intent_history", {"maintenance"});
  UserProfileEngine engine(prefs.access());
  // Shows that the history was there before the reset, so its absence afterwards means something.
  EXPECT_EQ(engine.intentHistory(), QStringList{"maintenance"});
  test::awaitFuture(engine.resetLearningData());
  for (const char* key : {"profile_intent_counts", "profile_interest_weights", "profile_top_interests", "profile_intent_history"})
    EXPECT_FALSE(prefs.store().containsKey(key)) << key;
  const UserIntentProfile profile = engine.getUserProfile();
  EXPECT_DOUBLE_EQ(profile.activeScore, 0.0);
  EXPECT_TRUE(profile.topInterests.isEmpty());
  // Checked after the profile was read again: reading must not write default values back into the
  // store.
  EXPECT_TRUE(prefs.store().keys().isEmpty());
}

}  // namespace
}  // namespace korvel
