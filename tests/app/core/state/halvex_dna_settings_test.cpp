/*
 * Tests the notifier that holds the halvex settings: loading them from preferences and a word-list
 * asset, clamping, delayed saving, and passing exclusions on to the insight bus. A fixture
 * supplies a private preference store, a replaceable asset loader and a recorder for bus calls.
 * Most tests fill the store, build a notifier, change something, and then read the state, the
 * store or the recorded calls. Later parts cover parsing the asset, and a derived fixture adds an
 * undo stack for the lexicon edits.
 */
#include "core/state/halvex_dna_settings.h"

#include <gtest/gtest.h>

#include <QPromise>
#include <QThread>

#include <memory>

#include "support/app_test_environment.h"
#include "support/private_preferences.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using test::awaitFuture;
using test::waitUntil;

QString key(const char* name) { return QString::fromLatin1(name); }

// Waits `ms` while the event loop runs (timers fire, watchers deliver).
void spin(int ms) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) {
    // Sleeping alone would not do: the notifier's save timer fires only while this thread serves
    // its event loop.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
}

// The dependencies handed to a notifier capture this fixture, so a notifier must not outlive it.
// The tests keep theirs in local variables, which are gone before the fixture is.
class HalvexDnaSettingsTest : public ::testing::Test {
 protected:
  // The asset the notifier loads; `lexiconError` makes its load fail.
  HalvexExclusionLexiconAsset asset{3, {"the", "and", "porn"}};
  std::optional<QString> lexiconError;
  // When set, the load waits until the test finishes this promise.
  std::shared_ptr<QPromise<HalvexExclusionLexiconAsset>> heldLoad;
  // One entry for each call to the bus, in order: the excluded words and the nsfw flag.
  std::vector<std::pair<QStringList, bool>> busCalls;
  test::PrivatePreferences prefs;

  std::unique_ptr<HalvexDnaSettingsNotifier> make(bool waitForLoad = true) {
    HalvexDnaSettingsDependencies deps;
    deps.preferences = prefs.access();
    deps.loadStandardLexicon = [this]() -> QFuture<HalvexExclusionLexiconAsset> {
      // Both switches are read when the loader is called, not when the notifier is built, so a
      // test can change them in between. A held promise wins over an error.
      if (heldLoad) return heldLoad->future();
      if (lexiconError)
        return QtFuture::makeExceptionalFuture<HalvexExclusionLexiconAsset>(
            std::make_exception_ptr(HalvexLexiconFormatError(lexiconError->toStdString())));
      return QtFuture::makeReadyFuture(asset);
    };
    deps.setInsightExclusions = [this](const QStringList& words, bool nsfw) { busCalls.emplace_back(words, nsfw); };
    auto notifier = std::make_unique<HalvexDnaSettingsNotifier>(std::move(deps));
    // A test that holds the load must pass false, since waiting here would block before it could
    // finish the promise.
    if (waitForLoad) {
      try {
        awaitFuture(notifier->loading());
      } catch (const std::exception&) {
        // the failed-load cases read the state afterwards
      }
    }
    return notifier;
  }

  // Lets the writes issued so far reach the file, then reads it anew.
  void restartStore() {
    awaitFuture(prefs.store().flush());
    prefs.restart();
  }
  PreferenceStore& store() { return prefs.store(); }
  // A save writes all eleven keys, so a count of 11 tells that a full save has happened, and a
  // lower one that only the test's own values are there.
  int storedKeyCount() {
    int n = 0;
    for (const QString& k : store().keys()) n += k.startsWith("halvex_dna_") ? 1 : 0;
    return n;
  }
};

TEST_F(HalvexDnaSettingsTest, CopiesClampTheRangedFieldsEvenWhenKept) {
  HalvexDnaSettings stored;
  stored.zoom = 7.0;  // as loaded, out of range
  stored.nodeSpacing = 0.1;
  stored.triageSensitivity = 2.0;
  stored.minClusterSize = 0;
  // Only the nsfw flag is named, yet the kept fields are clamped as well: 7.0 becomes 3.0, 0.1
  // becomes 0.7, 2.0 becomes 0.9 and 0 becomes 1.
  const HalvexDnaSettings copy = stored.copyWith({.nsfwFilterEnabled = false});
  EXPECT_DOUBLE_EQ(copy.zoom, 3.0);
  EXPECT_DOUBLE_EQ(copy.nodeSpacing, 0.7);
  EXPECT_DOUBLE_EQ(copy.triageSensitivity, 0.9);
  EXPECT_EQ(copy.minClusterSize, 1);
  EXPECT_FALSE(copy.nsfwFilterEnabled);

  auto notifier = make();
  // The setter keeps zoom within 0.5 to 3.0 and leaves a value inside that range, such as 1.25, as
  // it is.
  for (const auto& [given, kept] : std::vector<std::pair<double, double>>{{0.1, 0.5}, {9, 3.0}, {1.25, 1.25}}) {
    notifier->setZoom(given);
    EXPECT_DOUBLE_EQ(notifier->state().zoom, kept) << given;
  }
}

TEST_F(HalvexDnaSettingsTest, DefaultsAndEqualityWithTheLexiconAsASet) {
  const HalvexDnaSettings defaults;
  EXPECT_EQ(defaults.wordTagMode, HalvexWordTagMode::filterLanguageAdaptors);
  EXPECT_EQ(defaults.graphScale, HalvexGraphScale::medium);
  EXPECT_DOUBLE_EQ(defaults.triageSensitivity, 0.25);
  EXPECT_EQ(defaults.minClusterSize, 2);
  EXPECT_TRUE(defaults.nsfwFilterEnabled && defaults.applyExclusionToInsights && defaults.enableBioglowMatrixEffect);

  const HalvexDnaSettings ab = defaults.copyWith({.exclusionLexicon = QStringList{"a", "b"}});
  // Word order does not count. The next two lines check a list of the same length with another
  // word, and a shorter one that is a subset.
  EXPECT_EQ(ab, defaults.copyWith({.exclusionLexicon = QStringList{"b", "a"}}));
  EXPECT_NE(ab, defaults.copyWith({.exclusionLexicon = QStringList{"a", "c"}}));
  EXPECT_NE(ab, defaults.copyWith({.exclusionLexicon = QStringList{"a"}}));
  EXPECT_NE(ab, ab.copyWith({.graphScale = HalvexGraphScale::large}));
}

TEST_F(HalvexDnaSettingsTest, AnEmptyStoreIsSeededWithTheAssetAndAllElevenKeysAreWritten) {
  auto notifier = make();
  // The state keeps the asset's own order, while the stored list further down is sorted: "and",
  // "porn", "the".
  EXPECT_EQ(notifier->state().exclusionLexicon, asset.words);
  ASSERT_TRUE(waitUntil([&] { return storedKeyCount() == 11; }));
  restartStore();
  EXPECT_EQ(store().getInt(key(halvex_dna_keys::exclusionLexiconVersion)), 3);
  EXPECT_EQ(store().getStringList(key(halvex_dna_keys::exclusionLexicon)), (QStringList{"and", "porn", "the"}));
  // Enums are stored by index: 1 is filterLanguageAdaptors here and medium on the next line.
  // Reordering the enumerators would change the meaning of stored settings.
  EXPECT_EQ(store().getInt(key(halvex_dna_keys::wordTagMode)), 1);
  EXPECT_EQ(store().getInt(key(halvex_dna_keys::graphScale)), 1);
  EXPECT_EQ(store().getDouble(key(halvex_dna_keys::nodeSpacing)), 1.0);
  EXPECT_EQ(store().getDouble(key(halvex_dna_keys::zoom)), 1.0);
  EXPECT_EQ(store().getDouble(key(halvex_dna_keys::triageSensitivity)), 0.25);
  EXPECT_EQ(store().getInt(key(halvex_dna_keys::minClusterSize)), 2);
  EXPECT_EQ(store().getBool(key(halvex_dna_keys::nsfwFilterEnabled)), true);
  EXPECT_EQ(store().getBool(key(halvex_dna_keys::applyExclusionToInsights)), true);
  EXPECT_EQ(store().getBool(key(halvex_dna_keys::enableBioglowMatrixEffect)), true);
  // The whole load makes one bus call, not one for each field.
  ASSERT_EQ(busCalls.size(), 1u);
  EXPECT_EQ(busCalls[0], std::make_pair(asset.words, true));
}

TEST_F(HalvexDnaSettingsTest, AStoredLexiconTakesTheAssetsWordsOnlyWhenItsVersionIsOlder) {
  struct Case {
    const char* name;
    std::optional<int> storedVersion;
    QStringList expected;
    bool savedAgain;
  };
  // The asset has version 3, so a missing version or 0 counts as older. "MINE", "The", "mine"
  // first reduce to mine, the; the merge then appends and, porn, the asset words not yet there.
  // With version 3 or 4 the user's list stays as it is, so standard words the user removed do not
  // come back.
  const std::vector<Case> cases{
      {"no version", std::nullopt, {"mine", "the", "and", "porn"}, true},
      {"version 0", 0, {"mine", "the", "and", "porn"}, true},
      {"same version", 3, {"mine", "the"}, false},
      {"newer version", 4, {"mine", "the"}, false},
  };
  for (const Case& c : cases) {
    // Each pass needs a store without the keys saved by the pass before, whose notifier is already
    // destroyed at this point.
    store().clear();
    // Stored words are lower-cased as they are, neither trimmed nor filtered.
    store().setStringList(key(halvex_dna_keys::exclusionLexicon), {"MINE", "The", "mine"});
    if (c.storedVersion) store().setInt(key(halvex_dna_keys::exclusionLexiconVersion), *c.storedVersion);
    auto notifier = make();
    EXPECT_EQ(notifier->state().exclusionLexicon, c.expected) << c.name;
    if (c.savedAgain) {
      EXPECT_TRUE(waitUntil([&] { return storedKeyCount() == 11; })) << c.name;
      EXPECT_EQ(store().getInt(key(halvex_dna_keys::exclusionLexiconVersion)), 3) << c.name;
      EXPECT_EQ(store().getStringList(key(halvex_dna_keys::exclusionLexicon)),
                (QStringList{"and", "mine", "porn", "the"}))
          << c.name;
    } else {
      spin(50);
      // The test did not store zoom itself, so finding the key would mean that a full save had
      // run.
      EXPECT_FALSE(store().containsKey(key(halvex_dna_keys::zoom))) << c.name << ": the load saved";
    }
  }
}

TEST_F(HalvexDnaSettingsTest, StoredValuesAreTakenUnclampedAndBadEnumIndexesAreIgnored) {
  // An empty list still counts as a stored lexicon. With a current version it stays empty and is
  // not seeded from the asset.
  store().setStringList(key(halvex_dna_keys::exclusionLexicon), {});
  store().setInt(key(halvex_dna_keys::exclusionLexiconVersion), 3);
  // Index 5 lies past the last mode and -1 below the first scale, so both fields fall back to
  // their defaults.
  store().setInt(key(halvex_dna_keys::wordTagMode), 5);
  store().setInt(key(halvex_dna_keys::graphScale), -1);
  store().setDouble(key(halvex_dna_keys::zoom), 7.0);
  store().setDouble(key(halvex_dna_keys::nodeSpacing), 1.3);
  store().setInt(key(halvex_dna_keys::minClusterSize), 0);
  store().setBool(key(halvex_dna_keys::enableBioglowMatrixEffect), false);
  auto notifier = make();
  const HalvexDnaSettings& s = notifier->state();
  EXPECT_EQ(s.wordTagMode, HalvexWordTagMode::filterLanguageAdaptors);
  EXPECT_EQ(s.graphScale, HalvexGraphScale::medium);
  // Loading does not clamp: 7.0 stays although the setter's limit is 3.0.
  EXPECT_DOUBLE_EQ(s.zoom, 7.0);
  EXPECT_DOUBLE_EQ(s.nodeSpacing, 1.3);
  EXPECT_EQ(s.minClusterSize, 0);
  EXPECT_FALSE(s.enableBioglowMatrixEffect);
  EXPECT_TRUE(s.exclusionLexicon.isEmpty());

  // The next copy repairs what is out of range.
  notifier->setZoom(1.0);
  EXPECT_DOUBLE_EQ(notifier->state().zoom, 1.0);
  // setZoom copies the whole settings object, and the copy clamps each ranged field, so the loaded
  // 0 becomes 1 although only zoom was set.
  EXPECT_EQ(notifier->state().minClusterSize, 1);
  store().setInt(key(halvex_dna_keys::graphScale), 2);
  store().setInt(key(halvex_dna_keys::wordTagMode), 0);
  // The first notifier's save is put off by 400 ms, so this one still reads the indexes written
  // just above.
  auto reloaded = make();
  EXPECT_EQ(reloaded->state().graphScale, HalvexGraphScale::large);
  EXPECT_EQ(reloaded->state().wordTagMode, HalvexWordTagMode::allWords);
}

TEST_F(HalvexDnaSettingsTest, TheBusGetsTheExclusionsOnlyWhileTheyApplyToInsights) {
  store().setStringList(key(halvex_dna_keys::exclusionLexicon), {"alpha"});
  store().setInt(key(halvex_dna_keys::exclusionLexiconVersion), 3);
  store().setBool(key(halvex_dna_keys::nsfwFilterEnabled), true);
  store().setBool(key(halvex_dna_keys::applyExclusionToInsights), false);
  auto off = make();
  ASSERT_EQ(busCalls.size(), 1u);
  // The stored nsfw flag is true and the lexicon holds a word, yet the bus gets neither while the
  // exclusions do not apply to insights.
  EXPECT_EQ(busCalls[0], std::make_pair(QStringList{}, false));

  busCalls.clear();
  store().setBool(key(halvex_dna_keys::applyExclusionToInsights), true);
  store().setBool(key(halvex_dna_keys::nsfwFilterEnabled), false);
  auto on = make();
  ASSERT_EQ(busCalls.size(), 1u);
  // Now the words go out, and the nsfw flag follows its own setting, which is off.
  EXPECT_EQ(busCalls[0], std::make_pair(QStringList{"alpha"}, false));
}

TEST_F(HalvexDnaSettingsTest, ABurstOfChangesIsSavedOnce400MsAfterTheLastAndAQuitSavesAtOnce) {
  store().setStringList(key(halvex_dna_keys::exclusionLexicon), {});
  store().setInt(key(halvex_dna_keys::exclusionLexiconVersion), 3);
  auto notifier = make();
  // The changes come 100 ms apart. A timer started by the first change and never restarted would
  // fire at 400 ms, before the check at about 500 ms, so that check proves that each change
  // restarts the wait.
  for (double zoom : {1.1, 1.2, 1.3}) {
    notifier->setZoom(zoom);
    spin(100);
  }
  spin(200);  // 300 ms after the last change
  EXPECT_FALSE(store().containsKey(key(halvex_dna_keys::zoom))) << "saved before the burst ended";
  ASSERT_TRUE(waitUntil([&] { return store().containsKey(key(halvex_dna_keys::zoom)); }, 2000));
  EXPECT_EQ(store().getDouble(key(halvex_dna_keys::zoom)), 1.3);
  EXPECT_FALSE(notifier->hasPendingSave());

  notifier->setZoom(2.5);
  spin(100);
  // Only 100 of the 400 ms have passed, so the timer cannot have saved 2.5. The destructor has to
  // write the pending change itself.
  notifier.reset();  // the quit
  restartStore();
  EXPECT_EQ(store().getDouble(key(halvex_dna_keys::zoom)), 2.5);
}

TEST_F(HalvexDnaSettingsTest, AChangeMadeWhileLoadingKeepsTheUsersValueAndIsSavedAfterTheLoad) {
  store().setStringList(key(halvex_dna_keys::exclusionLexicon), {"kept"});
  store().setInt(key(halvex_dna_keys::exclusionLexiconVersion), 3);
  store().setDouble(key(halvex_dna_keys::zoom), 1.5);
  store().setDouble(key(halvex_dna_keys::nodeSpacing), 1.4);
  heldLoad = std::make_shared<QPromise<HalvexExclusionLexiconAsset>>();
  // The load now stays open until finish() is called below, which lets the test act in the middle
  // of it.
  heldLoad->start();
  auto notifier = make(false);
  notifier->setZoom(2.0);
  spin(500);  // the save came due while loading: held
  // Saving now would write defaults over values not yet read, such as the node spacing of 1.4, so
  // the store must be untouched although the 400 ms are over.
  EXPECT_EQ(store().getDouble(key(halvex_dna_keys::zoom)), 1.5);
  EXPECT_FALSE(store().containsKey(key(halvex_dna_keys::wordTagMode)));

  heldLoad->addResult(asset);
  heldLoad->finish();
  awaitFuture(notifier->loading());
  // The load merges field by field: zoom keeps the user's 2.0 over the stored 1.5, while the
  // untouched node spacing takes the stored 1.4.
  EXPECT_DOUBLE_EQ(notifier->state().zoom, 2.0);
  EXPECT_DOUBLE_EQ(notifier->state().nodeSpacing, 1.4);
  EXPECT_EQ(notifier->state().exclusionLexicon, QStringList{"kept"});
  // This key was never stored by the test, so its appearance marks the held save. Zoom was there
  // from the start and could not serve as the sign.
  ASSERT_TRUE(waitUntil([&] { return store().containsKey(key(halvex_dna_keys::wordTagMode)); }));
  EXPECT_EQ(store().getDouble(key(halvex_dna_keys::zoom)), 2.0);
  EXPECT_EQ(store().getDouble(key(halvex_dna_keys::nodeSpacing)), 1.4);
}

TEST_F(HalvexDnaSettingsTest, AFailedLexiconLoadKeepsTheDefaultsAndNeverOverwritesTheStore) {
  store().setDouble(key(halvex_dna_keys::zoom), 1.5);
  lexiconError = "Halvex exclusion lexicon must be a JSON map.";
  auto notifier = make();
  // The stored zoom of 1.5 is not applied either: a failed load leaves the state wholly at its
  // defaults.
  EXPECT_EQ(notifier->state(), HalvexDnaSettings{});
  EXPECT_TRUE(busCalls.empty());
  notifier->setZoom(2.0);
  // The wait outlasts the 400 ms delay and reset() then runs the destructor, so both ways of
  // saving are tried. Neither may write, or defaults would replace settings that were never read.
  spin(500);
  notifier.reset();
  restartStore();
  EXPECT_EQ(store().getDouble(key(halvex_dna_keys::zoom)), 1.5);
  EXPECT_FALSE(store().containsKey(key(halvex_dna_keys::wordTagMode)));

  // The cache stays empty after a failure: the next request reads the asset again.
  lexiconError.reset();
  auto again = make();
  EXPECT_EQ(awaitFuture(again->loadStandardLexicon()), asset);
}

TEST(HalvexExclusionLexiconAsset, DecodesWordsAndVersionAndRefusesOtherShapes) {
  // The version "3" is a string and falls back to 1. Words are trimmed and lower-cased, so "
  // MiXed " and "mixed" become one entry; 7 and null are not strings, and "x" is too short.
  const auto parsed =
      HalvexExclusionLexiconAsset::parse(R"({"version":"3","words":["  MiXed ",7,"x",null,"mixed","Two"]})");
  EXPECT_EQ(parsed.version, 1);
  EXPECT_EQ(parsed.words, (QStringList{"mixed", "two"}));
  // A fractional version is not cut down to 3 but replaced by 1, as the string was.
  EXPECT_EQ(HalvexExclusionLexiconAsset::parse(R"({"version":3.5,"words":[]})").version, 1);
  EXPECT_EQ(HalvexExclusionLexiconAsset::parse(R"({"version":4,"words":[]})").version, 4);

  struct Case {
    const char* json;
    const char* error;
  };
  // Text that is not JSON gets the same message as JSON of the wrong top-level type. Likewise, a
  // missing words list and one of the wrong type share a message.
  for (const Case& c : std::vector<Case>{
           {R"(["the"])", "Halvex exclusion lexicon must be a JSON map."},
           {"not json", "Halvex exclusion lexicon must be a JSON map."},
           {R"({"version":2})", "Halvex exclusion lexicon needs a words list."},
           {R"({"words":"the"})", "Halvex exclusion lexicon needs a words list."},
       }) {
    try {
      HalvexExclusionLexiconAsset::parse(c.json);
      // Reached only if parse() returns. An exception of another type is not caught here and fails
      // the test as well.
      ADD_FAILURE() << c.json << " was accepted";
    } catch (const HalvexLexiconFormatError& e) {
      EXPECT_STREQ(e.what(), c.error) << c.json;
    }
  }
}

TEST(HalvexExclusionLexiconAsset, TheShippedLexiconHoldsCommonWordsAndSafetyTerms) {
  const HalvexExclusionLexiconAsset shipped = awaitFuture(HalvexExclusionLexiconAsset::load());
  EXPECT_GE(shipped.version, 1);
  EXPECT_GT(shipped.words.size(), 350);
  for (const char* word : {"the", "however", "porn", "nsfw"}) EXPECT_TRUE(shipped.words.contains(word)) << word;
  // Normalising a word a second time must change nothing, because the edits normalise their input
  // before they compare it with the list.
  for (const QString& word : shipped.words) EXPECT_EQ(normalizeExcludedWord(word), word);
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

// The setters, the lexicon edits with undo, equality and hash.
class HalvexDnaSettingsEditsTest : public HalvexDnaSettingsTest {
 protected:
  // Differs from make() in wiring up the undo stack and in dropping the bus call made by the load,
  // so that busCalls holds only what the edits cause.
  std::unique_ptr<HalvexDnaSettingsNotifier> makeWithUndo() {
    HalvexDnaSettingsDependencies deps;
    deps.preferences = prefs.access();
    deps.loadStandardLexicon = [this] { return QtFuture::makeReadyFuture(asset); };
    deps.setInsightExclusions = [this](const QStringList& words, bool nsfw) { busCalls.emplace_back(words, nsfw); };
    deps.pushUndo = [this](const UndoableCommand& command) { undo.push(command); };
    auto notifier = std::make_unique<HalvexDnaSettingsNotifier>(std::move(deps));
    awaitFuture(notifier->loading());
    busCalls.clear();
    return notifier;
  }
  UndoNotifier undo;
};

TEST_F(HalvexDnaSettingsEditsTest, FiveSettersMakeOneWriteOfAllElevenKeysAfterTheLast) {
  // A lexicon with the asset's own version keeps the load from saving. Otherwise all eleven keys
  // would be there before the first setter runs.
  store().setStringList(key(halvex_dna_keys::exclusionLexicon), {"kept"});
  store().setInt(key(halvex_dna_keys::exclusionLexiconVersion), 3);
  auto notifier = makeWithUndo();
  restartStore();  // the stored file as it is now: two keys
  ASSERT_EQ(storedKeyCount(), 2);
  // The five setters are spaced 100 ms apart, so the last one comes about 400 ms after the first.
  // The check 300 ms later still has to find nothing new.
  notifier->setWordTagMode(HalvexWordTagMode::allWords);
  spin(100);
  notifier->setNodeSpacing(1.3);
  spin(100);
  notifier->setGraphScale(HalvexGraphScale::large);
  spin(100);
  notifier->setMinClusterSize(0);
  spin(100);
  notifier->setTriageSensitivity(1.5);
  EXPECT_EQ(notifier->state().minClusterSize, 1);
  EXPECT_DOUBLE_EQ(notifier->state().triageSensitivity, 0.9);
  spin(300);
  EXPECT_FALSE(store().containsKey(key(halvex_dna_keys::wordTagMode))) << "written before the last change settled";
  ASSERT_TRUE(waitUntil([&] { return storedKeyCount() == 11; }, 2000));
  restartStore();  // read back from the file
  EXPECT_EQ(store().getInt(key(halvex_dna_keys::wordTagMode)), 0);
  EXPECT_EQ(store().getDouble(key(halvex_dna_keys::nodeSpacing)), 1.3);
  EXPECT_EQ(store().getInt(key(halvex_dna_keys::graphScale)), 2);
  // The clamped values are what gets stored: 1 for the given 0, and 0.9 for the given 1.5.
  EXPECT_EQ(store().getInt(key(halvex_dna_keys::minClusterSize)), 1);
  EXPECT_EQ(store().getDouble(key(halvex_dna_keys::triageSensitivity)), 0.9);
  // No setter touched the lexicon or its version. They are written along with the rest and must
  // come out unchanged.
  EXPECT_EQ(store().getStringList(key(halvex_dna_keys::exclusionLexicon)), QStringList{"kept"});
  EXPECT_EQ(store().getInt(key(halvex_dna_keys::exclusionLexiconVersion)), 3);
}

TEST_F(HalvexDnaSettingsEditsTest, LexiconEditsNormaliseAndAreUndoable) {
  store().setStringList(key(halvex_dna_keys::exclusionLexicon), {"alpha"});
  store().setInt(key(halvex_dna_keys::exclusionLexiconVersion), 3);
  auto notifier = makeWithUndo();
  // " x " is one character once trimmed, "ALPHA" is already there as alpha, and the last is empty.
  // An edit without effect must leave no undo step and send nothing to the bus.
  for (const char* ignored : {" x ", "ALPHA", ""}) notifier->addExcludedWord(ignored);
  notifier->removeExcludedWord("absent");
  EXPECT_TRUE(undo.state().undoStack.isEmpty());
  EXPECT_TRUE(busCalls.empty());

  notifier->addExcludedWord("  Beta ");
  EXPECT_EQ(notifier->state().exclusionLexicon, (QStringList{"alpha", "beta"}));
  ASSERT_EQ(undo.state().undoStack.size(), 1);
  EXPECT_EQ(undo.state().undoStack.back().label, "Add Excluded Word");
  EXPECT_EQ(busCalls.back(), std::make_pair(QStringList{"alpha", "beta"}, true));
  awaitFuture(undo.undo());
  EXPECT_EQ(notifier->state().exclusionLexicon, QStringList{"alpha"});
  awaitFuture(undo.redo());
  EXPECT_EQ(notifier->state().exclusionLexicon, (QStringList{"alpha", "beta"}));
  EXPECT_EQ(undo.state().undoStack.size(), 1);  // undo and redo record nothing new

  // The word is normalised before the lookup, so the capitals still find "alpha".
  notifier->removeExcludedWord("ALPHA");
  EXPECT_EQ(notifier->state().exclusionLexicon, QStringList{"beta"});
  EXPECT_EQ(undo.state().undoStack.back().label, "Remove Excluded Word");
  notifier->clearAllExcludedWords();
  EXPECT_TRUE(notifier->state().exclusionLexicon.isEmpty());
  EXPECT_EQ(undo.state().undoStack.back().label, "Clear Exclusion Lexicon");
  // Three commands are on the stack here: the add, the removal and the clearing.
  const int pushed = int(undo.state().undoStack.size());
  notifier->clearAllExcludedWords();  // already empty
  EXPECT_EQ(int(undo.state().undoStack.size()), pushed);
  awaitFuture(undo.undo());
  EXPECT_EQ(notifier->state().exclusionLexicon, QStringList{"beta"});

  // Reset takes the standard words and records nothing.
  awaitFuture(notifier->resetToStandardLexicon());
  EXPECT_EQ(notifier->state().exclusionLexicon, asset.words);
  // Undoing the clearing took one of the three off. The reset added none, so two remain.
  EXPECT_EQ(int(undo.state().undoStack.size()), pushed - 1);

  // With insights off the bus hears an empty set and false, whatever the lexicon holds.
  notifier->setApplyExclusionToInsights(false);
  EXPECT_EQ(busCalls.back(), std::make_pair(QStringList{}, false));
  notifier->addExcludedWord("gamma");
  EXPECT_TRUE(notifier->state().exclusionLexicon.contains("gamma"));
  EXPECT_EQ(busCalls.back(), std::make_pair(QStringList{}, false));
  // Changed while the exclusions are still off, so that turning them on must send the current flag
  // and also "gamma", which was added in the meantime.
  notifier->setNsfwFilterEnabled(false);
  notifier->setApplyExclusionToInsights(true);
  EXPECT_EQ(busCalls.back().second, false);
  EXPECT_TRUE(busCalls.back().first.contains("gamma"));
}

TEST_F(HalvexDnaSettingsEditsTest, EqualSettingsHashAlikeWhateverTheWordOrder) {
  const HalvexDnaSettings a = HalvexDnaSettings{}.copyWith({.exclusionLexicon = QStringList{"one", "two", "three"}});
  const HalvexDnaSettings b = HalvexDnaSettings{}.copyWith({.exclusionLexicon = QStringList{"three", "one", "two"}});
  EXPECT_EQ(a, b);
  // Equal settings must hash alike, or hashed containers would miss them. Since equality ignores
  // word order, the hash has to do so too.
  EXPECT_EQ(qHash(a), qHash(b));
  EXPECT_NE(qHash(a), qHash(a.copyWith({.zoom = 2.0})));
  // Both words also occur in the longer list, so the hash has to reflect the missing third one.
  EXPECT_NE(qHash(a), qHash(a.copyWith({.exclusionLexicon = QStringList{"one", "two"}})));
}

}  // namespace
}  // namespace korvel
