/*
 * Drives ImportProgressDialog through whole import runs without real ingestion. The fixture's
 * ImportService is given an ingest function that parks a closure in pending_ and returns an
 * unfinished future; running the closure completes that file, and the service moves on. Tests can
 * therefore stop a run at a chosen file, look at the dialog's rows, counts and buttons, and then
 * let the rest through with releaseAll. Some tests also call onProgress directly, where files are
 * numbered from 1 while rows count from 0. The last test needs no dialog and checks only the
 * wording of a row's stage line.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPromise>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <stdexcept>

#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/busy_spinner.h"
#include "features/ingestion/presentation/widgets/import_file_row_delegate.h"
#include "features/ingestion/presentation/widgets/import_progress_dialog.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

// An import service whose ingests finish when the test says so; paths that
// contain "broken" fail.
class ImportProgressDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ImportService::Dependencies deps;
    // The future stays open until the test runs the closure stored in pending_, which is what
    // holds a file in the ingesting stage.
    deps.ingest = [this](const QString& content, std::optional<QString>) -> QFuture<std::optional<QString>> {
      // QPromise can only be moved, while std::function needs a copyable closure, so the promise
      // is shared. The closure also keeps it alive until the ingest is finished.
      auto promise = std::make_shared<QPromise<std::optional<QString>>>();
      promise->start();
      pending_ << [promise, content] {
        if (content.contains("broken"))
          promise->setException(std::make_exception_ptr(std::runtime_error("unreadable file")));
        else
          promise->addResult(std::optional<QString>("clip"));
        promise->finish();
      };
      return promise->future();
    };
    // Folder assignment is ready at once, so ingestion is the one step that a test has to release.
    deps.addToFolder = [](const QString&, qint64) { return QtFuture::makeReadyFuture(); };
    service_ = std::make_unique<ImportService>(deps);
  }
  void TearDown() override {
    // The dialog was built on a reference to the service and has to go first. If it has already
    // deleted itself, the QPointer is null and the delete does nothing.
    delete dialog_;
    service_.reset();
  }
  // Lets every ingest that comes finish, until the run is over (200 files
  // take some 5 s here, longer on a busy machine: the limit is only a guard).
  void releaseAll() {
    // Finishing one ingest lets the service queue the next, possibly only after the event loop has
    // turned, so the list is drained again on each poll. A dialog that closed itself counts as a
    // finished run.
    ASSERT_TRUE(test::waitUntil(
        [&] {
          while (!pending_.isEmpty()) pending_.takeFirst()();
          return !dialog_ || !dialog_->isRunning();
        },
        60000));
  }

  std::unique_ptr<ImportService> service_;
  QList<std::function<void()>> pending_;
  QPointer<ImportProgressDialog> dialog_;
};

// Three files, the second failing: a failure does not stop the run and still counts as complete,
// so 2 succeeded and 1 failed give "3 of 3 complete".
TEST_F(ImportProgressDialogTest, ARunWithOneFailureEndsWithCountsAndClose) {
  dialog_ = new ImportProgressDialog(*service_, {{"/in/a.txt", std::nullopt}, {"/in/broken.txt", 2}, {"/in/c.txt", std::nullopt}},
                                     false, nullptr);
  dialog_->show();
  EXPECT_TRUE(dialog_->statusText().startsWith("Background is paused while files ingest."));
  EXPECT_EQ(dialog_->progressLine(), "0 of 3 complete");
  EXPECT_EQ(dialog_->buttonText(), "Processing...");
  // The first ingest arrives through the event loop; until then no row can be expected to be in
  // the ingesting stage.
  ASSERT_TRUE(test::waitUntil([&] { return !pending_.isEmpty(); }));
  EXPECT_EQ(dialog_->activeRow(), 0);
  EXPECT_EQ(dialog_->trackedFiles()[0].stage, ImportProgressStage::ingesting);
  // The first file has moved on to ingesting but still counts for preparing: a bar includes the
  // files that have passed its stage.
  EXPECT_EQ(dialog_->stageCount(ImportProgressStage::preparing), 1);

  // The system's close action waits for the run.
  dialog_->reject();
  EXPECT_TRUE(dialog_->isVisible());

  releaseAll();
  EXPECT_EQ(dialog_->statusText(), "Ingestion run complete");
  EXPECT_EQ(dialog_->progressLine(), "3 of 3 complete");
  EXPECT_EQ(dialog_->succeeded(), 2);
  EXPECT_EQ(dialog_->failed(), 1);
  EXPECT_EQ(dialog_->buttonText(), "Close");
  EXPECT_EQ(dialog_->activeRow(), -1);
  EXPECT_EQ(dialog_->trackedFiles()[1].error, "unreadable file");
  for (ImportProgressStage stage :
       {ImportProgressStage::preparing, ImportProgressStage::ingesting, ImportProgressStage::assigning})
    EXPECT_EQ(dialog_->stageCount(stage), 3) << "done files count in every bar";

  // Events outside the list change nothing.
  const auto before = dialog_->failed();
  // File numbers run from 1 to 3 here, so 0 and 4 are the nearest values outside on either side.
  dialog_->onProgress({0, ImportProgressStage::failed, "Failed", {}, {}});
  dialog_->onProgress({4, ImportProgressStage::failed, "Failed", {}, {}});
  EXPECT_EQ(dialog_->failed(), before);

  // The future is taken before the click, so the result can be read without touching the dialog
  // after it closes.
  QFuture<std::optional<ImportBatchResult>> result = dialog_->result();
  dialog_->findChild<QPushButton*>("monitorButton")->click();
  ASSERT_TRUE(result.isFinished());
  ASSERT_TRUE(result.result());
  EXPECT_EQ(result.result()->total, 3);
  EXPECT_EQ(result.result()->imported, 2);
  EXPECT_EQ(result.result()->failed, 1);
}

// Qt's warnings while `run` runs.
QStringList qtWarningsDuring(const std::function<void()>& run) {
  // A Qt message handler is a plain function pointer, so the lambda can capture nothing and
  // reaches the list through a static pointer. Messages are not passed on to the previous handler
  // while `run` runs.
  static QStringList* sink = nullptr;
  QStringList warnings;
  sink = &warnings;
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
    if (type == QtWarningMsg && sink) *sink << m;
  });
  run();
  qInstallMessageHandler(previous);
  sink = nullptr;
  return warnings;
}

TEST_F(ImportProgressDialogTest, ThemesSizedInPixelsScaleTheTitleAndRowGlyphsWithoutWarnings) {
  const QFont before = QApplication::font();
  // A font sized in pixels reports a point size of -1; code that scaled the point size would make
  // QFont warn about a size that is not positive.
  QFont themed = before;
  themed.setPixelSize(14);  // as the themes size their type
  QApplication::setFont(themed);
  const QStringList warnings = qtWarningsDuring([&] {
    dialog_ = new ImportProgressDialog(*service_, {{"/in/a.txt", std::nullopt}, {"/in/b.txt", std::nullopt}}, false,
                                       nullptr);
    dialog_->show();
    dialog_->grab();  // paints the title and every row
  });
  // The font belongs to the whole application, so it is put back before any check can leave the
  // test early. The title keeps the size it was given while the themed font was set.
  QApplication::setFont(before);
  EXPECT_TRUE(warnings.filter("QFont").isEmpty()) << warnings.join('\n').toStdString();
  const auto* title = dialog_->findChild<QLabel*>("monitorTitle");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->font().pixelSize(), 18);  // 14 × 1.3, rounded
  releaseAll();
}

TEST_F(ImportProgressDialogTest, AutoCloseHandsBackTheResultAndNoJobsShowNothing) {
  QFuture<std::optional<ImportBatchResult>> none = ImportProgressDialog::show(nullptr, *service_, {});
  ASSERT_TRUE(none.isFinished());
  EXPECT_EQ(none.result()->total, 0);
  EXPECT_EQ(none.result()->imported + none.result()->failed, 0);
  EXPECT_FALSE(QApplication::activeModalWidget());

  QFuture<std::optional<ImportBatchResult>> future =
      ImportProgressDialog::show(nullptr, *service_, {{"/in/a.txt", std::nullopt}, {"/in/b.txt", std::nullopt}}, true);
  // show() hands back only the future, so the dialog is found as the active modal widget.
  dialog_ = dynamic_cast<ImportProgressDialog*>(QApplication::activeModalWidget());
  ASSERT_TRUE(dialog_);
  EXPECT_EQ(dialog_->windowTitle(), "Ingestion Monitor");
  releaseAll();
  // Both conditions matter: the result has to arrive, and the dialog has to delete itself, which
  // clears the QPointer.
  ASSERT_TRUE(test::waitUntil([&] { return future.isFinished() && !dialog_; }));
  ASSERT_TRUE(future.result());
  EXPECT_EQ(future.result()->imported, 2);
  EXPECT_EQ(future.result()->failed, 0);
}

TEST_F(ImportProgressDialogTest, AProgressEventRepaintsOnlyItsRowsHoweverLongTheList) {
  QList<ImportJob> jobs;
  for (int i = 0; i < 10000; ++i) jobs << ImportJob{QStringLiteral("/in/file-%1.txt").arg(i), std::nullopt};
  dialog_ = new ImportProgressDialog(*service_, jobs, false, nullptr);
  dialog_->show();
  // With the first file's ingest parked, the service has nothing further to report, so the row
  // changes recorded below come from the direct onProgress calls.
  ASSERT_TRUE(test::waitUntil([&] { return !pending_.isEmpty(); }));
  // One list view over a model: no widget per file.
  EXPECT_LT(dialog_->findChildren<QLabel*>().size(), 20);
  QAbstractItemModel* model = dialog_->fileList()->model();
  QList<int> changedRows;
  QObject::connect(model, &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex& to) {
    for (int r = from.row(); r <= to.row(); ++r) changedRows << r;
  });
  // A file moves on, then the next one starts: its row and the row it takes over from.
  dialog_->onProgress({1, ImportProgressStage::completed, "Completed", {}, {}});
  EXPECT_EQ(changedRows, (QList<int>{0}));
  changedRows.clear();
  // Row 0 is not repainted again: its completion was already shown by the event before.
  dialog_->onProgress({2, ImportProgressStage::preparing, "Preparing", {}, {}});
  EXPECT_EQ(changedRows, (QList<int>{1}));
  EXPECT_EQ(dialog_->activeRow(), 1);
  changedRows.clear();
  dialog_->onProgress({9000, ImportProgressStage::ingesting, "Ingesting", {}, {}});
  // File 9000 is row 8999. Row 1 follows because it was active until now and has to lose its
  // highlight.
  EXPECT_EQ(changedRows, (QList<int>{8999, 1}));
  // Row 0 is completed and counts in each bar. Preparing therefore has rows 0, 1 and 8999, while
  // ingesting has only rows 0 and 8999.
  EXPECT_EQ(dialog_->stageCount(ImportProgressStage::preparing), 3);
  EXPECT_EQ(dialog_->stageCount(ImportProgressStage::ingesting), 2);
  EXPECT_EQ(dialog_->succeeded(), 1);
  EXPECT_EQ(dialog_->progressLine(), "1 of 10000 complete");
}

TEST_F(ImportProgressDialogTest, ScreenshotOfTwoHundredFilesMidImport) {
  // Themed like the main window, whose theme reaches its dialogs.
  QWidget window;
  auto* host = new KorvelThemeHost(&window, true);
  host->setTheme(KorvelTheme::darkThemeForVariant(ThemeVariant::astra), false);
  window.resize(900, 700);
  window.show();
  QList<ImportJob> jobs;
  const QStringList names{"Quarterly report.pdf", "holiday-photo.jpg", "notes.md", "broken-archive.zip",
                          "meeting recording with a rather long name that does not fit.m4a", "data.csv"};
  // The six names repeat, so the broken archive is file 4, then file 10: exactly one failure falls
  // within the first seven. Every fifth job also names a folder.
  for (int i = 0; i < 200; ++i)
    jobs << ImportJob{QStringLiteral("/home/me/Inbox/%1-%2").arg(i + 1).arg(names[i % names.size()]),
                      i % 5 == 0 ? std::optional<qint64>(3) : std::nullopt};
  // The window is the parent and leaves scope before TearDown, taking the dialog with it; dialog_
  // is null by then.
  dialog_ = new ImportProgressDialog(*service_, jobs, false, &window);
  dialog_->show();
  // Files 1 to 7 done (the broken one failed), file 8 in flight.
  for (int done = 0; done < 7; ++done) {
    ASSERT_TRUE(test::waitUntil([&] { return !pending_.isEmpty(); }));
    pending_.takeFirst()();
  }
  ASSERT_TRUE(test::waitUntil([&] { return !pending_.isEmpty(); }));
  // A parked ingest alone does not prove that the dialog has shown the file, so the active row is
  // awaited too: file 8 is row 7.
  ASSERT_TRUE(test::waitUntil([&] { return dialog_->activeRow() == 7; }));
  QTest::qWait(50);
  EXPECT_EQ(dialog_->progressLine(), "7 of 200 complete");
  EXPECT_EQ(dialog_->failed(), 1);
  EXPECT_TRUE(dialog_->findChild<BusySpinner*>("monitorSpinner")->isRunning());
  const QString dir = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/ingestion";
  ASSERT_TRUE(QDir().mkpath(dir));
  ASSERT_TRUE(dialog_->grab().toImage().save(dir + "/ingestion-monitor-200-files.png"));
  releaseAll();
  EXPECT_FALSE(dialog_->findChild<BusySpinner*>("monitorSpinner")->isRunning());
}

TEST_F(ImportProgressDialogTest, CancelStopsAfterTheFileInHandAndKeepsWhatWasImported) {
  QList<ImportJob> jobs;
  for (int i = 0; i < 2000; ++i) jobs << ImportJob{QString("/in/file-%1.txt").arg(i), std::nullopt};
  // Automatic closing, as for a paste of files: a cancelled run stays to say what was left.
  dialog_ = new ImportProgressDialog(*service_, jobs, true, nullptr);
  QFuture<std::optional<ImportBatchResult>> result = dialog_->result();
  dialog_->show();
  auto* cancel = dialog_->cancelButton();
  ASSERT_TRUE(cancel->isVisible());

  // Five files in, the sixth in hand when the user cancels.
  for (int done = 0; done < 5; ++done) {
    ASSERT_TRUE(test::waitUntil([&] { return !pending_.isEmpty(); }));
    pending_.takeFirst()();
  }
  // The sixth ingest has to be parked before the click, otherwise the number of imported files
  // would depend on timing.
  ASSERT_TRUE(test::waitUntil([&] { return !pending_.isEmpty(); }));
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_TRUE(dialog_->isCancelling());
  EXPECT_EQ(dialog_->buttonText(), "Cancelling...");
  EXPECT_FALSE(cancel->isEnabled());
  // Cancelling does not abort the sixth file. It finishes here and counts as imported, which makes
  // 5 + 1 = 6 and leaves 2000 - 6 = 1994.
  releaseAll();

  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_EQ(dialog_->statusText(), "Ingestion cancelled");
  EXPECT_EQ(dialog_->succeeded(), 6);
  EXPECT_EQ(dialog_->progressLine(), "6 of 2000 complete, 1994 not imported");
  // Row 6 is the seventh file, the first that was not started: it stays queued and only its
  // message changes.
  EXPECT_EQ(dialog_->trackedFiles()[6].stage, ImportProgressStage::queued);
  EXPECT_EQ(dialog_->trackedFiles()[6].message, "Cancelled");
  EXPECT_FALSE(cancel->isVisible());
  EXPECT_EQ(dialog_->buttonText(), "Done");
  QTest::mouseClick(dialog_->findChild<QPushButton*>("monitorButton"), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return result.isFinished(); }));
  ASSERT_TRUE(result.result().has_value());
  EXPECT_EQ(result.result()->imported, 6);
  EXPECT_EQ(result.result()->left, 1994);
  EXPECT_EQ(result.result()->total, 2000);
}

// The message is dropped when it is empty or equals the label apart from case and outer spaces, as
// "completed " does; otherwise a bullet joins the two.
TEST(ImportStageLineTest, AMessageThatRepeatsTheStageIsNotSaidTwice) {
  const struct {
    const char* label;
    const char* message;
    const char* line;
  } cases[] = {
      {"Completed", "Completed", "Completed"},
      {"Completed", "completed ", "Completed"},
      {"Completed", "", "Completed"},
      {"Ingesting", "Reading text", "Ingesting \u2022 Reading text"},
      {"Failed", "Permission denied", "Failed \u2022 Permission denied"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(importStageLine(QString::fromUtf8(c.label), QString::fromUtf8(c.message)), QString::fromUtf8(c.line))
        << c.label << " / " << c.message;
}

}  // namespace
}  // namespace korvel
