#include "features/ingestion/domain/services/content_hash_registry.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include "core/platform/preference_store.h"
#include "core/utils/json.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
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
  ContentHashRegistry registry(store, [&](const QString& json) { writes << json; }, 100ms);
  for (int i = 0; i < 10; ++i) {
    registry.upsert(clipOf(i), fingerprintOf(i));
    QThread::msleep(20);
    QCoreApplication::processEvents();
  }
  EXPECT_TRUE(writes.isEmpty());
  ASSERT_TRUE(waitUntil([&] { return !writes.isEmpty(); }));
  QThread::msleep(150);
  QCoreApplication::processEvents();
  ASSERT_EQ(writes.size(), 1);
  EXPECT_EQ(parseJson(writes.first()).size(), 10u);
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
