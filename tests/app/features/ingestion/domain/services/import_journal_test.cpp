#include "features/ingestion/domain/services/import_journal.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPromise>
#include <QTemporaryDir>

#include "features/ingestion/domain/services/import_service.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

using test::awaitFuture;
using test::waitUntil;

QList<ImportJob> jobs(int count) {
  QList<ImportJob> out;
  for (int i = 0; i < count; ++i)
    out << ImportJob{QStringLiteral("/home/me/Bücher/%1 \"quoted\"\nline.epub").arg(i),
                     i % 2 ? std::optional<qint64>(7) : std::nullopt};
  return out;
}

TEST(ImportJournalTest, ABatchCutShortLeavesTheJobsNotBroughtIn) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("imports");
  {
    ImportJournal journal(folder);
    journal.begin(jobs(5));
    journal.markDone(0);
    journal.markDone(2);
    // The application is killed here: the record stays as written.
  }
  // A crash in the middle of a line leaves a line that is no JSON.
  const QStringList names = QDir(folder).entryList(QDir::Files);
  ASSERT_EQ(names.size(), 1);
  QFile record(QDir(folder).filePath(names[0]));
  ASSERT_TRUE(record.open(QIODevice::Append));
  record.write("{\"do");
  record.close();
  EXPECT_EQ(QFile::permissions(record.fileName()) & (QFile::ReadGroup | QFile::ReadOther), 0);

  const std::vector<InterruptedImport> found = ImportJournal::interrupted(folder);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].total, 5);
  EXPECT_TRUE(found[0].startedAt.isValid());
  const QList<ImportJob> all = jobs(5);
  EXPECT_EQ(found[0].remaining, (QList<ImportJob>{all[1], all[3], all[4]}));
  ImportJournal::forget(found[0]);
  EXPECT_TRUE(ImportJournal::interrupted(folder).empty());

  // A batch that ran to its end leaves nothing.
  ImportJournal finished(folder);
  finished.begin(jobs(2));
  finished.markDone(0);
  finished.markDone(1);
  finished.finish();
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

// The service keeps the record while its batch runs: a run that never gets
// past its third file (the application is killed then) leaves the rest.
TEST(ImportJournalTest, TheImportServiceRecordsEachJobAsItEnds) {
  QTemporaryDir dir;
  ImportService::Dependencies deps;
  deps.journalFolder = dir.filePath("imports");
  auto stuck = std::make_shared<QPromise<std::optional<QString>>>();
  stuck->start();
  int ingested = 0;
  deps.ingest = [&](const QString& path, std::optional<QString>) {
    ++ingested;
    if (path.endsWith("c.txt")) return stuck->future();
    if (path.endsWith("b.txt"))
      return QtFuture::makeExceptionalFuture<std::optional<QString>>(std::make_exception_ptr(std::runtime_error("no")));
    return QtFuture::makeReadyFuture(std::optional<QString>("clip"));
  };
  deps.addToFolder = [](const QString&, qint64) { return QtFuture::makeReadyFuture(); };
  auto service = std::make_unique<ImportService>(deps);
  const QList<ImportJob> batch{{"/f/a.txt", std::nullopt}, {"/f/b.txt", std::nullopt}, {"/f/c.txt", 3},
                               {"/f/d.txt", 3}};
  QFuture<ImportBatchResult> run = service->importJobsWithProgress(batch);
  ASSERT_TRUE(waitUntil([&] { return ingested == 3; }));
  const std::vector<InterruptedImport> found = ImportJournal::interrupted(deps.journalFolder);
  ASSERT_EQ(found.size(), 1u);
  // The file that failed was tried and reported; the one in hand and the one after are left.
  EXPECT_EQ(found[0].remaining, (QList<ImportJob>{batch[2], batch[3]}));

  stuck->addResult(std::optional<QString>("clip"));
  stuck->finish();
  const ImportBatchResult result = awaitFuture(run);
  EXPECT_EQ(result.imported, 3);
  EXPECT_EQ(result.failed, 1);
  EXPECT_TRUE(ImportJournal::interrupted(deps.journalFolder).empty());
}

}  // namespace
}  // namespace korvel
