/*
 * Stores five clips with different tags, ages and archive states in a temporary database, then
 * lets resumePendingEnrichment put the unfinished ones on a WorkloadQueue. A recording handoff
 * stands in for the enrichment, so the test can compare which clips were run, with which payload
 * and in which order.
 */
#include "features/ingestion/domain/usecases/pending_enrichment_resumption.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/database/korvel_database.h"
#include "core/utils/workload_queue.h"
#include "features/ingestion/domain/usecases/clip_enrichment_handoff.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

using test::awaitFuture;
using test::waitUntil;

// Notes each run as "id|payload" and returns a finished future, so no run holds up the next.
struct RecordingHandoff : ClipEnrichmentHandoff {
  QFuture<void> runBackgroundEnrichment(const QString& clipId, const QString& payload) override {
    runs << clipId + "|" + payload;
    return QtFuture::makeReadyFuture();
  }
  QStringList runs;
};

TEST(PendingEnrichmentResumptionTest, EveryLiveClipLeftProcessingIsQueuedAgainOldestFirst) {
  QTemporaryDir dir;
  DatabaseOptions options;
  options.path = dir.filePath("clips.sqlite");
  KorvelDatabase db(options);
  const auto add = [&](const QString& id, qint64 seconds, std::optional<QString> tag, bool archived = false) {
    ClipEventsCompanion row = ClipEventsCompanion::insert(id, "created", "filePath", "/docs/" + id + ".docx", "h-" + id);
    row.timestamp = Value<QDateTime>(QDateTime::fromSecsSinceEpoch(seconds));
    row.tag = Value<QString>(std::move(tag));
    row.isArchived = Value<bool>(archived);
    awaitFuture(db.insert(row));
  };
  // Inserted before the older "early", so plain insertion order would give the wrong sequence.
  add("late", 300, QString("#Processing"));
  add("early", 100, QString("#Processing"));
  add("settled", 200, QString("#Document"));
  add("untagged", 250, std::nullopt);
  add("archived", 150, QString("#Processing"), true);

  WorkloadQueue queue;
  auto handoff = std::make_shared<RecordingHandoff>();
  EXPECT_EQ(awaitFuture(resumePendingEnrichment(db, queue, handoff)), 2);
  // The count tells what was queued; the runs may come later, so they are awaited before the
  // comparison.
  ASSERT_TRUE(waitUntil([&] { return handoff->runs.size() == 2; }));
  EXPECT_EQ(handoff->runs, (QStringList{"early|/docs/early.docx", "late|/docs/late.docx"}));
  db.close();
}

}  // namespace
}  // namespace korvel
