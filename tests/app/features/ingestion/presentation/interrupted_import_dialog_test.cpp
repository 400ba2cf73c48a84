#include "features/ingestion/presentation/widgets/interrupted_import_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "core/database/korvel_database.h"
#include "core/platform/desktop_notifications.h"
#include "core/platform/user_notices.h"
#include "core/providers/provider_container.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

struct SilentDesktop : DesktopNotifier {
  void notify(const QString&, const QString&, const QString&) override {}
};

const QList<ImportJob> kBatch{{"/home/me/Bücher/Ilias.epub", std::nullopt},
                              {"/home/me/Reports/שנתי.docx", 4},
                              {"/home/me/Reports/会議.pptx", 4}};

// A batch of three whose first file was brought in before the application
// ended, left in `folder` as a killed run leaves it.
void leaveInterruptedBatch(const QString& folder) {
  ImportJournal journal(folder);
  journal.begin(kBatch);
  journal.markDone(0);
}

QString noticeKeyFor(const QString& folder) {
  const std::vector<InterruptedImport> left = ImportJournal::interrupted(folder);
  return left.empty() ? QString() : QStringLiteral("interrupted-import:") + left.front().journalPath;
}

InterruptedImportDialog* openDialog() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<InterruptedImportDialog*>(w); dialog && dialog->isVisible()) return dialog;
  return nullptr;
}

class InterruptedImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    container_.overrideValue(desktopNotifierProvider, std::shared_ptr<DesktopNotifier>(std::make_shared<SilentDesktop>()));
  }
  void TearDown() override {
    while (InterruptedImportDialog* dialog = openDialog()) delete dialog;
  }
  QString folder() const { return dir_.filePath("imports"); }

  QTemporaryDir dir_;
  ProviderContainer container_;
};

// At the next start the cut batch is told as an ongoing notice naming how
// many files it left; its action lists those files, and "Forget" drops the
// record so that the next start says nothing.
TEST_F(InterruptedImportTest, ABatchCutShortIsToldAtStartAndCanBeForgotten) {
  leaveInterruptedBatch(folder());
  const QString key = noticeKeyFor(folder());
  ASSERT_FALSE(key.isEmpty());

  reportInterruptedImports(container_, folder());
  ASSERT_TRUE(test::waitUntil([&] { return userNoticesProvider(container_).ongoingNotice(key).has_value(); }));
  const std::optional<UserNotice> notice = userNoticesProvider(container_).ongoingNotice(key);
  ASSERT_TRUE(notice.has_value());
  EXPECT_TRUE(notice->text.startsWith("Korvel stopped during an import on ")) << notice->text.toStdString();
  EXPECT_TRUE(notice->text.contains(": 2 of 3 files were not brought in.")) << notice->text.toStdString();
  EXPECT_EQ(notice->actionLabel, "Review Files");
  ASSERT_TRUE(notice->action);

  notice->action();
  InterruptedImportDialog* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  QStringList listed;
  for (int i = 0; i < dialog->fileList()->count(); ++i) listed << dialog->fileList()->item(i)->text();
  EXPECT_EQ(listed, (QStringList{kBatch[1].path, kBatch[2].path}));

  // "Later" keeps the record and the notice.
  QPointer<InterruptedImportDialog> later = dialog;
  QTest::mouseClick(dialog->findChild<QPushButton*>("interruptedImportLater"), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return !later || !later->isVisible(); }));
  EXPECT_EQ(ImportJournal::interrupted(folder()).size(), 1u);
  EXPECT_TRUE(userNoticesProvider(container_).ongoingNotice(key).has_value());

  notice->action();
  dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(dialog->findChild<QPushButton*>("interruptedImportForget"), Qt::LeftButton);
  EXPECT_TRUE(ImportJournal::interrupted(folder()).empty());
  EXPECT_FALSE(userNoticesProvider(container_).ongoingNotice(key).has_value());
  // Nothing is said at the next start.
  reportInterruptedImports(container_, folder());
  EXPECT_FALSE(userNoticesProvider(container_).ongoingNotice(key).has_value());
}

// The file a batch was bringing in as the application ended may be stored
// already: the library tells, so it is neither counted nor listed as left.
// A file stored before the batch began, or stored but not yet put in the
// folder it was meant for, is still left.
TEST_F(InterruptedImportTest, AFileStoredAsTheApplicationEndedIsNotCountedAsLeft) {
  KorvelDatabase& db = dbProvider(container_);
  test::awaitFuture(db.deleteWhere(db.clipEvents(), QString()));
  const qint64 folderId = test::awaitFuture(db.createCollection("Reports", 0xFF336699));
  const QList<ImportJob> batch{{"/home/me/a.txt", std::nullopt},
                               {"/home/me/stored as it ended.txt", std::nullopt},
                               {"/home/me/Reports/not yet filed.pdf", folderId},
                               {"/home/me/stored long before.txt", std::nullopt}};
  {
    ImportJournal journal(folder());
    journal.begin(batch);
    journal.markDone(0);
  }
  auto store = [&](const QString& id, const QString& path, const QDateTime& at) {
    ClipEventsCompanion row = ClipEventsCompanion::insert(id, "created", "filePath", path, "hash-" + id);
    row.timestamp = at;
    test::awaitFuture(db.insert(row));
  };
  store("a", batch[0].path, currentTime());
  store("b", batch[1].path, currentTime());
  store("c", batch[2].path, currentTime());
  store("d", batch[3].path, timeFromSeconds(1'600'000'000));

  const QString key = noticeKeyFor(folder());
  reportInterruptedImports(container_, folder());
  ASSERT_TRUE(test::waitUntil([&] { return userNoticesProvider(container_).ongoingNotice(key).has_value(); }));
  const UserNotice notice = *userNoticesProvider(container_).ongoingNotice(key);
  EXPECT_TRUE(notice.text.contains(": 2 of 4 files were not brought in.")) << notice.text.toStdString();
  notice.action();
  InterruptedImportDialog* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  QStringList listed;
  for (int i = 0; i < dialog->fileList()->count(); ++i) listed << dialog->fileList()->item(i)->text();
  EXPECT_EQ(listed, (QStringList{batch[2].path, batch[3].path}));

  // Once every file left is in the library (the last one filed too), the
  // record goes without a word.
  while (InterruptedImportDialog* open = openDialog()) delete open;
  userNoticesProvider(container_).resolve(key);
  test::awaitFuture(db.addClipToCollection("c", folderId));
  test::awaitFuture(db.update(ClipEventsCompanion{.timestamp = currentTime()}, "id = ?", {QString("d")}));
  reportInterruptedImports(container_, folder());
  EXPECT_TRUE(test::waitUntil([&] { return ImportJournal::interrupted(folder()).empty(); }));
  EXPECT_FALSE(userNoticesProvider(container_).ongoingNotice(key).has_value());
  test::awaitFuture(db.deleteWhere(db.collectionItems(), "collection_id = ?", {folderId}));
  test::awaitFuture(db.deleteWhere(db.collections(), "id = ?", {folderId}));
  test::awaitFuture(db.deleteWhere(db.clipEvents(), QString()));
}

// "Bring Them In" hands over exactly the files left, each with the folder it
// was meant for, in their order.
TEST_F(InterruptedImportTest, BringThemInImportsTheFilesLeftIntoTheirFolders) {
  leaveInterruptedBatch(folder());
  const std::vector<InterruptedImport> left = ImportJournal::interrupted(folder());
  ASSERT_EQ(left.size(), 1u);
  QList<ImportJob> brought;
  bool forgotten = false;
  InterruptedImportDialog dialog(
      left.front(), [&](const QList<ImportJob>& jobs) { brought = jobs; }, [&] { forgotten = true; });
  dialog.show();
  // Return brings them in.
  EXPECT_TRUE(dialog.findChild<QPushButton*>("interruptedImportBringIn")->isDefault());
  QTest::mouseClick(dialog.findChild<QPushButton*>("interruptedImportBringIn"), Qt::LeftButton);
  EXPECT_EQ(brought, (QList<ImportJob>{kBatch[1], kBatch[2]}));
  EXPECT_FALSE(forgotten);
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(InterruptedImportTest, TheSummaryCountsOneFileInTheSingular) {
  InterruptedImport one;
  one.total = 40;
  one.remaining = {kBatch[0]};
  EXPECT_EQ(InterruptedImportDialog::summary(one), "Korvel stopped during an import: 1 of 40 files was not brought in.");
  one.remaining << kBatch[1];
  EXPECT_EQ(InterruptedImportDialog::summary(one), "Korvel stopped during an import: 2 of 40 files were not brought in.");
}

}  // namespace
}  // namespace korvel
