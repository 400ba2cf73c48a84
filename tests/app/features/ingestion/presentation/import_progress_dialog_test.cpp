#include <gtest/gtest.h>

#include <QApplication>
#include <QPromise>
#include <QPushButton>

#include <memory>
#include <stdexcept>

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
    deps.ingest = [this](const QString& content, std::optional<QString>) -> QFuture<std::optional<QString>> {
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
    deps.addToFolder = [](const QString&, qint64) { return QtFuture::makeReadyFuture(); };
    service_ = std::make_unique<ImportService>(deps);
  }
  void TearDown() override {
    delete dialog_;
    service_.reset();
  }
  // Lets every ingest that comes finish, until the run is over.
  void releaseAll() {
    ASSERT_TRUE(test::waitUntil([&] {
      while (!pending_.isEmpty()) pending_.takeFirst()();
      return !dialog_ || !dialog_->isRunning();
    }));
  }

  std::unique_ptr<ImportService> service_;
  QList<std::function<void()>> pending_;
  QPointer<ImportProgressDialog> dialog_;
};

TEST_F(ImportProgressDialogTest, ARunWithOneFailureEndsWithCountsAndClose) {
  dialog_ = new ImportProgressDialog(*service_, {{"/in/a.txt", std::nullopt}, {"/in/broken.txt", 2}, {"/in/c.txt", std::nullopt}},
                                     false, nullptr);
  dialog_->show();
  EXPECT_TRUE(dialog_->statusText().startsWith("Background is paused while files ingest."));
  EXPECT_EQ(dialog_->progressLine(), "0 of 3 complete");
  EXPECT_EQ(dialog_->buttonText(), "Processing...");
  ASSERT_TRUE(test::waitUntil([&] { return !pending_.isEmpty(); }));
  EXPECT_EQ(dialog_->activeRow(), 0);
  EXPECT_EQ(dialog_->trackedFiles()[0].stage, ImportProgressStage::ingesting);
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
  dialog_->onProgress({0, ImportProgressStage::failed, "Failed", {}, {}});
  dialog_->onProgress({4, ImportProgressStage::failed, "Failed", {}, {}});
  EXPECT_EQ(dialog_->failed(), before);

  QFuture<std::optional<ImportBatchResult>> result = dialog_->result();
  dialog_->findChild<QPushButton*>("monitorButton")->click();
  ASSERT_TRUE(result.isFinished());
  ASSERT_TRUE(result.result());
  EXPECT_EQ(result.result()->total, 3);
  EXPECT_EQ(result.result()->imported, 2);
  EXPECT_EQ(result.result()->failed, 1);
}

TEST_F(ImportProgressDialogTest, AutoCloseHandsBackTheResultAndNoJobsShowNothing) {
  QFuture<std::optional<ImportBatchResult>> none = ImportProgressDialog::show(nullptr, *service_, {});
  ASSERT_TRUE(none.isFinished());
  EXPECT_EQ(none.result()->total, 0);
  EXPECT_EQ(none.result()->imported + none.result()->failed, 0);
  EXPECT_FALSE(QApplication::activeModalWidget());

  QFuture<std::optional<ImportBatchResult>> future =
      ImportProgressDialog::show(nullptr, *service_, {{"/in/a.txt", std::nullopt}, {"/in/b.txt", std::nullopt}}, true);
  dialog_ = dynamic_cast<ImportProgressDialog*>(QApplication::activeModalWidget());
  ASSERT_TRUE(dialog_);
  EXPECT_EQ(dialog_->windowTitle(), "Ingestion Monitor");
  releaseAll();
  ASSERT_TRUE(test::waitUntil([&] { return future.isFinished() && !dialog_; }));
  ASSERT_TRUE(future.result());
  EXPECT_EQ(future.result()->imported, 2);
  EXPECT_EQ(future.result()->failed, 0);
}

}  // namespace
}  // namespace korvel
