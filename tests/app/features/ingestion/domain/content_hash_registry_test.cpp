#include "features/ingestion/domain/services/content_hash_registry.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "core/platform/preference_store.h"
#include "core/utils/json.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using test::drainEvents;
using test::waitUntil;

QString fingerprintOf(int i) { return QStringLiteral("fp%1").arg(i, 4, 10, QLatin1Char('0')); }
QString clipOf(int i) { return QStringLiteral("clip-%1").arg(i); }

class ContentHashRegistryTest : public ::testing::Test {
 protected:
  QString storePath() const { return dir_.path() + "/preferences.json"; }
  QTemporaryDir dir_;
};

TEST_F(ContentHashRegistryTest, KeepsTheNewest4000EntriesAcrossARestart) {
  {
    PreferenceStore store(storePath());
    ContentHashRegistry registry(store, {}, 20ms);
    for (int i = 0; i < 4001; ++i) registry.upsert(clipOf(i), fingerprintOf(i));
    // Updating the oldest entry does not protect it from the next eviction.
    registry.upsert("clip-new", fingerprintOf(1));
    registry.upsert(clipOf(4001), fingerprintOf(4001));
    registry.upsert(clipOf(0), "");
    EXPECT_EQ(registry.size(), 4000);
    ASSERT_TRUE(waitUntil([&] { return store.containsKey(ContentHashRegistry::kPreferenceKey); }));
    store.flush().waitForFinished();
  }
  PreferenceStore reopened(storePath());
  ContentHashRegistry registry(reopened);
  EXPECT_EQ(registry.findClipId(fingerprintOf(0)), std::nullopt);
  EXPECT_EQ(registry.findClipId(fingerprintOf(1)), std::nullopt);
  EXPECT_EQ(registry.findClipId(fingerprintOf(2)), clipOf(2));
  EXPECT_EQ(registry.findClipId(fingerprintOf(4001)), clipOf(4001));
  EXPECT_EQ(registry.findClipId(""), std::nullopt);
  EXPECT_EQ(registry.size(), 4000);
  // Stored in order of first insertion.
  const OrderedJson stored = parseJson(*reopened.getString(ContentHashRegistry::kPreferenceKey));
  EXPECT_EQ(stored.begin().key(), fingerprintOf(2).toStdString());
}

TEST_F(ContentHashRegistryTest, ABurstOfUpdatesIsWrittenOnceAfterTheLast) {
  PreferenceStore store(storePath());
  QStringList writes;
  QElapsedTimer clock;
  clock.start();
  qint64 lastUpdate = 0;
  ContentHashRegistry registry(
      store,
      [&](const QString& json) {
        // A write never comes while updates still follow each other closely.
        EXPECT_GE(clock.elapsed() - lastUpdate, test::earliestTimeout(100))
            << "written " << writes.size() + 1 << " times";
        writes << json;
      },
      100ms);
  // Updates 20 ms apart; a busy machine may leave a longer gap, and a write then.
  for (int i = 0; i < 10; ++i) {
    lastUpdate = clock.elapsed();  // the update's timer starts after this
    registry.upsert(clipOf(i), fingerprintOf(i));
    QTest::qWait(20);
  }
  ASSERT_TRUE(waitUntil([&] { return !writes.isEmpty(); }));
  QTest::qWait(150);  // past a second write's time
  ASSERT_TRUE(drainEvents());
  EXPECT_EQ(parseJson(writes.last()).size(), 10u);
  if (writes.size() > 1) {
    // Only a gap of the machine's own (no write came early) explains a second write.
    EXPECT_LT(parseJson(writes.first()).size(), 10u);
  }
}

TEST_F(ContentHashRegistryTest, LoadsWhatItCanOfADamagedStoredValue) {
  const struct {
    const char* stored;
    int entries;
  } cases[] = {
      {"not json", 0},
      {"[\"fp\", \"clip\"]", 0},
      {"{\"a\": \"clip-a\", \"b\": 7, \"c\": null, \"d\": \"clip-d\"}", 2},
  };
  for (const auto& c : cases) {
    PreferenceStore store(storePath());
    store.setString(ContentHashRegistry::kPreferenceKey, c.stored).waitForFinished();
    ContentHashRegistry registry(store);
    EXPECT_EQ(registry.findClipId("b"), std::nullopt) << c.stored;
    EXPECT_EQ(registry.size(), c.entries) << c.stored;
  }
  PreferenceStore store(storePath());
  ContentHashRegistry registry(store);
  EXPECT_EQ(registry.findClipId("d"), QString("clip-d"));
}

}  // namespace
}  // namespace korvel
