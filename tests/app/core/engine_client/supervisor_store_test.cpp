#include "core/engine_client/supervisor_store.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "support/app_test_environment.h"

namespace korvel {
namespace {

using test::awaitFuture;

class SupervisorStoreTest : public ::testing::Test {
 protected:
  QString path() const { return dir_.filePath("store/korvel_gravelock_supervisor.sqlite"); }
  QTemporaryDir dir_;
};

TEST_F(SupervisorStoreTest, DoesNothingUntilOpened) {
  SupervisorStore store(path());
  awaitFuture(store.markPending("id", "/a", "pdf"));
  awaitFuture(store.logLocalError(std::nullopt, std::nullopt, "lost"));
  EXPECT_FALSE(awaitFuture(store.isQuarantined("id")));
  EXPECT_TRUE(awaitFuture(store.pendingRows()).empty());
  EXPECT_FALSE(QFile::exists(path()));
  awaitFuture(store.open());
  EXPECT_TRUE(QFile::exists(path()));
  EXPECT_EQ(QFileInfo(path()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
  EXPECT_TRUE(awaitFuture(store.errorLogRows(10)).empty());
}

TEST_F(SupervisorStoreTest, QuarantinesWhatAnEarlierRunLeftPending) {
  {
    SupervisorStore earlier(path());
    awaitFuture(earlier.open());
    awaitFuture(earlier.markPending("a1", "/docs/a.pdf", "pdf"));
    awaitFuture(earlier.markPending("b2", "/docs/b.docx", "docx"));
    awaitFuture(earlier.clearPending("b2"));
  }
  SupervisorStore store(path());
  awaitFuture(store.open());
  EXPECT_TRUE(awaitFuture(store.pendingRows()).empty());
  const auto quarantined = awaitFuture(store.quarantineRows());
  ASSERT_EQ(quarantined.size(), 1u);
  EXPECT_EQ(quarantined[0].fileId, "a1");
  EXPECT_EQ(quarantined[0].path, "/docs/a.pdf");
  EXPECT_EQ(quarantined[0].format, QString("pdf"));
  EXPECT_EQ(quarantined[0].reason, "App restarted while this file was pending parse.");
  EXPECT_TRUE(awaitFuture(store.isQuarantined("a1")));
  EXPECT_FALSE(awaitFuture(store.isQuarantined("b2")));
  const auto errors = awaitFuture(store.errorLogRows(10));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].fileId, QString("a1"));
  EXPECT_EQ(errors[0].source, "gravelock_supervisor");
  EXPECT_EQ(errors[0].message, "Quarantined after engine failure: App restarted while this file was pending parse.");
  EXPECT_EQ(errors[0].mime, std::nullopt);
  // Opening again in the same run changes nothing.
  awaitFuture(store.markPending("c3", "/c", "txt"));
  awaitFuture(store.open());
  EXPECT_EQ(awaitFuture(store.pendingRows()).size(), 1u);
}

TEST_F(SupervisorStoreTest, ErrorLogComesNewestFirstAndClearAllEmptiesEverything) {
  SupervisorStore store(path());
  awaitFuture(store.open());
  for (int i = 0; i < 5; ++i) awaitFuture(store.logLocalError("f", "text/plain", QString("error %1").arg(i), "stack"));
  const auto newest = awaitFuture(store.errorLogRows(2));
  ASSERT_EQ(newest.size(), 2u);
  EXPECT_EQ(newest[0].message, "error 4");
  EXPECT_EQ(newest[1].message, "error 3");
  EXPECT_EQ(newest[0].mime, QString("text/plain"));
  EXPECT_EQ(newest[0].stack, QString("stack"));
  awaitFuture(store.markPending("p", "/p", "pdf"));
  awaitFuture(store.quarantinePending("boom"));
  EXPECT_EQ(awaitFuture(store.quarantineRows()).at(0).reason, "boom");
  awaitFuture(store.clearAll());
  EXPECT_TRUE(awaitFuture(store.pendingRows()).empty());
  EXPECT_TRUE(awaitFuture(store.quarantineRows()).empty());
  EXPECT_TRUE(awaitFuture(store.errorLogRows(10)).empty());
}

}  // namespace
}  // namespace korvel
